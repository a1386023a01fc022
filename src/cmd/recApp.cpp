// Application and emoticon records.
#include "cmd/recApp.h"

namespace imsdk {

IM_DEFINE_VAL(st_tinyAppInfo, IM_FIELDS_st_tinyAppInfo, INIT_NONE, DUMP_OWN)

IM_DEFINE_REQ(req_queryMarketApplication,
              IM_FIELDS_req_queryMarketApplication, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_RESP(resp_queryMarketApplication,
               IM_FIELDS_resp_queryMarketApplication, INIT_CUSTOM, DUMP_BASE,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_addOrDeleteApplication,
              IM_FIELDS_req_addOrDeleteApplication, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_REQ(req_getInstalledApplication,
              IM_FIELDS_req_getInstalledApplication, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_RESP(resp_getInstalledApplication,
               IM_FIELDS_resp_getInstalledApplication, INIT_OWN, DUMP_BASE,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getAppinfo, IM_FIELDS_req_getAppinfo, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_getAppInfo, IM_FIELDS_resp_getAppInfo, INIT_CUSTOM,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_queryEmoticon, IM_FIELDS_req_queryEmoticon, INIT_BASE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_queryEmoticon, IM_FIELDS_resp_queryEmoticon, INIT_OWN,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_singleQueryEmoticonPackage,
              IM_FIELDS_req_singleQueryEmoticonPackage, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_RESP(resp_singleQueryEmoticonPackage,
               IM_FIELDS_resp_singleQueryEmoticonPackage, INIT_BASE,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_pageQueryEmoticon, IM_FIELDS_req_pageQueryEmoticon,
              INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_pageQueryEmoticon, IM_FIELDS_resp_pageQueryEmoticon,
               INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_addOrDeleteCustomEmoticon,
              IM_FIELDS_req_addOrDeleteCustomEmoticon, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_RESP(resp_addOrDeleteCustomEmoticon,
               IM_FIELDS_resp_addOrDeleteCustomEmoticon, INIT_OWN, DUMP_BASE,
               SIZE_OWN, COPY_FULL)

void resp_queryMarketApplication::init() {
  _sdkrespcmd_base::init();
  marketApp.appInfoList.clear();
}

void resp_getAppInfo::init() {
  _sdkrespcmd_base::init();
  info.configKey.clear();
  info.configVal.clear();
}

}  // namespace imsdk
