// userLogic: the extended-field dictionary (refreshed at login when its
// stamp changed, answered from the local store), market applications (one
// platform call told apart by a type byte) and emoticons (one emoticon
// call likewise). Their failure lines are trace-level.
#include <string>
#include <vector>

#include "cacheMgr/cacheMgr.h"
#include "cmd/recApp.h"
#include "cmd/recEntValue.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "core/IClient.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "logic/DataMgr.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"
#include "userLogic/userCalls.h"
#include "userLogic/userLogic.h"

namespace imsdk {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

// The response copies the server's code, which the operations return (-1
// when a call did not complete); market and emoticon calls log at trace.
const remoteOp kQueryFields = copyCodeOp(net_cmd_queryExtendedField, LogTagUser,
                                         "net_cmd_queryExtendedField conmunication fail!");
// Used by the page query, the add or delete call and the installed list. The type byte in the
// parameter tells the server which one is meant.
const remoteOp kMarket = copyCodeOp(net_cmd_marketApplication, LogTagUser,
                                    "net_cmd_marketApplication conmunication fail!")
                             .loggedAt(enlog_trace);
const remoteOp kEmoticon =
    copyCodeOp(net_cmd_emoticon, LogTagUser, "net_cmd_emoticon conmunication fail!")
        .loggedAt(enlog_trace);

// Platform-call types of the market.
const int8 kMarketPage = 1;
// The add or delete call has no constant here, since it forwards the type given by the host.
const int8 kMarketInstalled = 3;
// Emoticon-call types of their own operations.
const int8 kEmoticonPackage = 2;
// Only the package and page queries fix their type. queryEmoticon and addOrDeleteCustomEmoticon
// pass on the host's value.
const int8 kEmoticonPage = 3;

// ---- wire to record and back, every field by name ------------------------------

void toRecord(st_enterpriseDictionary& to, const svc::EnterpriseDictionary& from) {
  // The macro is given only the record name and reaches both objects through the parameter names,
  // so to and from must not be renamed in these functions.
  IM_USERCALLS_COPY_RECORD(st_enterpriseDictionary)
}
void toRecord(st_smallMarketAppInfo& to, const svc::SmallMarketAppInfo& from) {
  IM_USERCALLS_COPY_RECORD(st_smallMarketAppInfo)
}
void toRecord(st_emoticon& to, const svc::Emoticon& from) {
  IM_USERCALLS_COPY_RECORD(st_emoticon)
}
void toRecord(st_emoticonPackage& to, const svc::EmoticonPackage& from) {
  IM_USERCALLS_COPY_RECORD(st_emoticonPackage)
}
// The one conversion towards the server, needed when the host sends a custom emoticon in
// addOrDeleteCustomEmoticon.
void toWire(svc::Emoticon& to, const st_emoticon& from){IM_USERCALLS_SET_WIRE(st_emoticon)}

// The server's dictionary without its entries of an empty key.
std::vector<st_enterpriseDictionary> keyedEntries(
    const std::vector<svc::EnterpriseDictionary>& in) {
  std::vector<st_enterpriseDictionary> rows;
  for (const svc::EnterpriseDictionary& entry : in) {
    // The key is what queryExtendedField looks an entry up by, and in the older core an empty key
    // asks for the whole dictionary. Entries with the keys "a", "" and "b" give two rows, "a" and
    // "b", in the server's order.
    if (entry.dickey.empty()) continue;
    st_enterpriseDictionary row;
    toRecord(row, entry);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

// ---- extended fields ---------------------------------------------------------------

int userLogic::updateExtendedField(int64 timestamp) {
  featureLog(_plogic, enlog_trace, LogTagUser, "enter updateExtendedField!");
  std::string name = ExtendedField;
  // The read has three outcomes: no store, which ends in -1; done, which means the stamp matches
  // and nothing is fetched; and otherwise a stamp that is missing or different, which leads to the
  // refresh below.
  const cacheMgr::storeRead same = _cache->readStore(eTimestamp, 0, [&](DataStore& stamps) {
    return stamps.request(eCmpTimestamp, &name, &timestamp);
  });
  // Checked before the server is asked, because without the timestamp store the refresh could not
  // be recorded.
  if (same == cacheMgr::storeRead::noStore) {
    featureLog(_plogic, enlog_warn, LogTagUser, "initialize db fail!");
    return -1;
  }
  if (same == cacheMgr::storeRead::done) {
    featureLog(_plogic, enlog_warn, LogTagUser, "did not need update extendedField!");
    return 0;
  }
  st_enDParam param;
  param.cp.__set_type(1);
  param.cp.__set_wheremap({});
  ap::EnDRet result;
  // A failed call and a refusal both return before the rows and the stamp are touched. The old
  // stamp stays, so the next call with this timestamp tries again.
  if (!runRemote(_plogic, kQueryFields, param, result, nullptr).done) return -1;
  if (result.code != 0) return -1;
  std::vector<st_enterpriseDictionary> rows = keyedEntries(result.listEnDic);
  _cache->withStore(eExtendedField, 0, [&](DataStore& fields) {
    return fields.request(eSetDatas, &rows, nullptr);
  });
  // Comes last, since a matching stamp makes later calls skip the fetch. Moved ahead of the server
  // call, it would mark the dictionary as current even when that call fails.
  _cache->updateTimestamp(STAMP_TYPE_EXTENDEDFIELD, ExtendedField, timestamp);
  featureLog(_plogic, enlog_trace, LogTagUser, "exit updateExtendField!");
  return 0;
}

namespace {

// Whether the query asks for one entry: by its flag, or in the older core,
// whose key has none, by a non-empty key.
bool asksOneEntry(const req_queryExtendedField& req) {
#ifdef IM_LEGACY
  return !req.dicKey.empty();
#else
  // A raised flag with an empty key still asks for one entry. The refresh above drops such
  // entries, so the lookup finds none of its rows and the query does not turn into a full listing.
  return req.isSet_dicKey;
#endif
}

}  // namespace

// Answers from the local store without a server call, so the result is as fresh as the last
// updateExtendedField.
int userLogic::queryExtendedField(void* request, void* response) {
  auto& req = *static_cast<req_queryExtendedField*>(request);
  auto& resp = *static_cast<resp_queryExtendedField*>(response);
  // Starts as not found and becomes 0 only after a successful read. A missing store, an unknown
  // key and a failed listing therefore all report the same code.
  int32 code = err_sdk_rcNoexsit;
  _cache->withStore(eExtendedField, 0, [&](DataStore& store) {
    if (asksOneEntry(req)) {
      st_enterpriseDictionary row;
      if (store.request(eGetData, &row, &req.dicKey)) {
        resp.listEnDic.push_back(row);
        code = 0;
      }
    } else {
      std::vector<st_enterpriseDictionary> rows;
      if (store.request(eGetAllDatas, &rows, nullptr)) {
        // The full listing replaces listEnDic, while the single lookup above appends to it.
        resp.listEnDic = std::move(rows);
        code = 0;
      }
    }
    // The lambda returns true whatever the read gave. The real outcome leaves through code, which
    // is captured by reference.
    return true;
  });
  setRespCode(&resp, code);
  return code;
}

// ---- market applications ------------------------------------------------------------

int userLogic::queryMarketApplication(void* request, void* response) {
  auto& req = *static_cast<req_queryMarketApplication*>(request);
  auto& resp = *static_cast<resp_queryMarketApplication*>(response);
  st_pltFParam param;
  param.cp.__set_type(kMarketPage);
  svc::SmallMarketAppQueryParam query;
  query.__set_pageNum(req.pageNum);
  query.__set_pageSize(req.pageSize);
  query.__set_deviceType(req.deviceType);
  query.__set_userID(req.userID);
  // The name filter is sent only when the host raised it; the page, device and user fields always
  // go out.
  if (req.isSet_appName) query.__set_appName(req.appName);
  // The setter copies query into the parameter, so every field has to be set before this line.
  param.cp.__set_query(query);
  ap::PltFRet result;
  int code = runRemote(_plogic, kMarket, param, result, &resp).code;
  if (code != 0) return code;
  st_smallMarketAppPage& page = resp.marketApp;
  // Set even when it is 0, so the host can recognise an empty page while the other page fields
  // keep their values.
  page.count = result.page.count;
  // An empty page leaves the page numbers as they were.
  if (page.count == 0) return 0;
  page.pageNum = result.page.pageNum;
  page.pageSize = result.page.pageSize;
  page.totalPage = result.page.totalPage;
  // toRecord is a set of overloads. The element types of the two lists select the one for market
  // applications.
  appendConverted(page.appInfoList, result.page.marketAppInfos, &toRecord);
  return 0;
}

// The host's type decides between adding and deleting, and appID travels in a general 64-bit slot.
// The answer has no data to copy, so the outcome's code is returned directly.
int userLogic::addOrDeleteApplication(void* request, void* response) {
  auto& req = *static_cast<req_addOrDeleteApplication*>(request);
  st_pltFParam param;
  param.cp.__set_type(req.type);
  param.cp.__set_value64_1(req.appID);
  ap::PltFRet result;
  return runRemote(_plogic, kMarket, param, result, static_cast<resp_commonResult*>(response))
      .code;
}

int userLogic::getInstalledApplication(void* request, void* response) {
  auto& req = *static_cast<req_getInstalledApplication*>(request);
  auto& resp = *static_cast<resp_getInstalledApplication*>(response);
  st_pltFParam param;
  param.cp.__set_type(kMarketInstalled);
  // The device type goes into a general 32-bit slot, unlike the page query, which has a named
  // field for it.
  param.cp.__set_value32_1(req.deviceType);
  ap::PltFRet result;
  int code = runRemote(_plogic, kMarket, param, result, &resp).code;
  if (code != 0) return code;
  appendConverted(resp.appInfoList, result.listSMAppInfo, &toRecord);
  return 0;
}

// ---- emoticons ------------------------------------------------------------------------

int userLogic::queryEmoticon(void* request, void* response) {
  auto& req = *static_cast<req_queryEmoticon*>(request);
  auto& resp = *static_cast<resp_queryEmoticon*>(response);
  st_EmotParam param;
  param.cp.__set_type(req.type);
  // The md5 code is optional here, whereas singleQueryEmoticonPackage always sends it.
  if (req.isSet_md5Code) param.cp.__set_value_str_1(req.md5Code);
  ap::EmotRet result;
  int code = runRemote(_plogic, kEmoticon, param, result, &resp).code;
  if (code != 0) return code;
  appendConverted(resp.emotlist, result.listEmotion, &toRecord);
  return 0;
}

int userLogic::singleQueryEmoticonPackage(void* request, void* response) {
  auto& req = *static_cast<req_singleQueryEmoticonPackage*>(request);
  auto& resp = *static_cast<resp_singleQueryEmoticonPackage*>(response);
  st_EmotParam param;
  param.cp.__set_type(kEmoticonPackage);
  param.cp.__set_value_str_1(req.md5Code);
  ap::EmotRet result;
  int code = runRemote(_plogic, kEmoticon, param, result, &resp).code;
  if (code != 0) return code;
  // The package counts only when the answer names exactly one emoticon.
  if (result.listEmotion.size() == 1) toRecord(resp.emotPackage, result.emotPkg);
  // Also reached when the answer named no emoticon or several. The return value is 0 then too, and
  // resp.emotPackage stays as the host passed it in.
  return 0;
}

int userLogic::pageQueryEmoticon(void* request, void* response) {
  auto& req = *static_cast<req_pageQueryEmoticon*>(request);
  auto& resp = *static_cast<resp_pageQueryEmoticon*>(response);
  st_EmotParam param;
  param.cp.__set_type(kEmoticonPage);
  svc::EmoticonPackagePage page;
  page.__set_pageNum(req.pageNum);
  // The wire field is 16 bits wide, so the host's page size has to stay within 32767 to arrive
  // unchanged.
  page.__set_pageSize(static_cast<int16>(req.pageSize));
  param.cp.__set_page(page);
  ap::EmotRet result;
  int code = runRemote(_plogic, kEmoticon, param, result, &resp).code;
  if (code != 0) return code;
  // The page numbers are copied for an empty page too, unlike in queryMarketApplication, which
  // stops at a count of 0.
  resp.pageNum = result.page.pageNum;
  resp.pageSize = result.page.pageSize;
  resp.totalPage = result.page.totalPage;
  resp.totalItems = result.page.totalItems;
  appendConverted(resp.emotItem, result.page.items, &toRecord);
  return 0;
}

int userLogic::addOrDeleteCustomEmoticon(void* request, void* response) {
  auto& req = *static_cast<req_addOrDeleteCustomEmoticon*>(request);
  auto& resp = *static_cast<resp_addOrDeleteCustomEmoticon*>(response);
  st_EmotParam param;
  param.cp.__set_type(req.type);
  svc::Emoticon emoticon;
  // The host's record is converted first and then copied into the parameter by __set_emoticon, so
  // changes made to emoticon after that call would not be sent.
  toWire(emoticon, req.emot);
  param.cp.__set_emoticon(emoticon);
  ap::EmotRet result;
  int code = runRemote(_plogic, kEmoticon, param, result, &resp).code;
  if (code != 0) return code;
  // The answer carries a second result inside the first, with its own code, text and lists. The
  // method returns 0 whatever resultCode holds, so the host has to read it separately.
  resp.resultCode = result.result.resultCode;
  resp.resultMessage = result.result.resultMessage;
  // result is local and its lists are not read again, so they can be moved instead of copied.
  resp.successList = std::move(result.result.successList);
  resp.failList = std::move(result.result.failList);
  return 0;
}

}  // namespace imsdk
