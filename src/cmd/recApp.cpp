// Application and emoticon records.
#include "cmd/recApp.h"

namespace imsdk {

// Expands IM_DEFINE for the records that need it here, and hand-writes init() for the two
// INIT_CUSTOM responses, whose lists sit inside a nested record.
IM_DEFINE(st_tinyAppInfo)

IM_DEFINE(req_queryMarketApplication)
IM_DEFINE(resp_queryMarketApplication)
IM_DEFINE(req_addOrDeleteApplication)
IM_DEFINE(req_getInstalledApplication)
IM_DEFINE(resp_getInstalledApplication)
IM_DEFINE(req_getAppinfo)
IM_DEFINE(resp_getAppInfo)
IM_DEFINE(req_queryEmoticon)
IM_DEFINE(resp_queryEmoticon)
IM_DEFINE(req_singleQueryEmoticonPackage)
IM_DEFINE(resp_singleQueryEmoticonPackage)
IM_DEFINE(req_pageQueryEmoticon)
IM_DEFINE(resp_pageQueryEmoticon)
IM_DEFINE(req_addOrDeleteCustomEmoticon)
IM_DEFINE(resp_addOrDeleteCustomEmoticon)

void resp_queryMarketApplication::init() {
  _sdkrespcmd_base::init();
  // marketApp itself is marked KEEP, so the list inside it must be emptied by name.
  marketApp.appInfoList.clear();
}

void resp_getAppInfo::init() {
  _sdkrespcmd_base::init();
  // Both lists go together: key and value pair by position, so a leftover entry in one would shift
  // the pairs.
  info.configKey.clear();
  info.configVal.clear();
}

}  // namespace imsdk
