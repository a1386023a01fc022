// userLogic: personal settings - the local key/value settings, and the
// server-side switches, user settings, do-not-disturb period, per-contact
// switches, sharing options and personal definitions. Nothing received
// from the server is kept.
#include <vector>

#include "cacheMgr/cacheMgr.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "core/IClient.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbUser/dbLocalSetting.h"
#include "logic/DataMgr.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"
#include "userLogic/userCalls.h"
#include "userLogic/userLogic.h"

namespace imsdk {

namespace ap = com::yox::im::ap;

namespace {

// One row per single call: command, failure line, code line.
#define IM_SETTING_OP(cmd, failName) \
  remoteOp { cmd, LogTagUser, failName " conmunication fail!", failName " code = %ld" }

// The macro joins the name to the rest of each log text as adjacent string literals, so the second
// argument has to be a literal and not a variable.
const remoteOp kSetUserSetting =
    IM_SETTING_OP(net_cmd_setUserSetting, "net_cmd_setUserSetting");
const remoteOp kGetUserSetting =
    IM_SETTING_OP(net_cmd_getUserSetting, "net_cmd_getUserSetting");
const remoteOp kSetNoDisturb =
    IM_SETTING_OP(net_cmd_setNoDisturbMode, "net_cmd_setNoDisturbMode");
const remoteOp kGetNoDisturb =
    IM_SETTING_OP(net_cmd_getNoDisturbMode, "net_cmd_getNoDisturbMode");
const remoteOp kSetSwitch =
    IM_SETTING_OP(net_cmd_setUserToTargetSwitch, "net_cmd_setUserToTargetSwitch");
// Its code is read per target; a refusal is not logged.
const remoteOp kGetSwitch = copyCodeOp(net_cmd_getUserToTargetSwitch, LogTagUser,
                                       "net_cmd_getUserToTargetSwitch conmunication fail!");
const remoteOp kUpdateShare =
    IM_SETTING_OP(net_cmd_updateShareOption, "net_cmd_updateShareOption");
const remoteOp kGetShare = IM_SETTING_OP(net_cmd_getShareOptions, "net_cmd_getShareOption");
const remoteOp kSetPersonDef =
    IM_SETTING_OP(net_cmd_setPersonDefinition, "net_cmd_setPersonDefinition");
const remoteOp kGetPersonDef =
    IM_SETTING_OP(net_cmd_getPersonDefinition, "net_cmd_getPersonDefinition");

#undef IM_SETTING_OP

// Reading and deleting go by key alone, so the items' values are ignored there. Order and
// duplicates are kept: items a, b, a give the keys a, b, a.
std::vector<std::string> keysOf(const std::vector<st_localSetting>& items) {
  std::vector<std::string> keys;
  keys.reserve(items.size());
  for (const st_localSetting& item : items) keys.push_back(item.key);
  return keys;
}

// On the store sequence, with the local settings' store: insert
// (eInsertDatas) or update (eUpdateDatas) one row per item.
bool writeSettings(DataStore& store, eFunctType how,
                   const std::vector<st_localSetting>& items) {
  // The row's type column holds the setting's key. It has nothing to do with the request type that
  // localSetting switches on.
  std::vector<st_dbLocalSettingBean> rows;
  for (const st_localSetting& item : items) {
    st_dbLocalSettingBean row;
    row.type = item.key;
    row.val = item.val;
    rows.push_back(row);
  }
  // All rows go to the store in one request, so the single bool stands for the whole batch and
  // does not tell which item failed.
  return store.request(how, &rows, nullptr);
}

// Appends one item for each row the store hands back and adds nothing for a key without a row. The
// host therefore has to match the answers by key, not by their position in the request.
bool readSettings(DataStore& store, const std::vector<st_localSetting>& items,
                  std::vector<st_localSetting>& out) {
  std::vector<std::string> keys = keysOf(items);
  std::vector<st_dbLocalSettingBean> rows;
  // The request's own result is dropped on purpose: whatever rows came back are the answer, and
  // the function reports true even when there are none.
  store.request(eGetDatas, &rows, &keys);
  for (const st_dbLocalSettingBean& row : rows) {
    st_localSetting item;
    item.key = row.type;
    item.val = row.val;
    out.push_back(item);
  }
  return true;
}

bool deleteSettings(DataStore& store, const std::vector<st_localSetting>& items) {
  std::vector<std::string> keys = keysOf(items);
  return store.delDatas(eKeyMainName, keys);
}

// The per-item switch calls: no line of their own, the code read per item.
const remoteOp kSetDataSwitch{net_cmd_setPersonDataSwitch, LogTagUser, "", ""};
const remoteOp kGetDataSwitch{net_cmd_getPersonDataSwitch, LogTagUser, "", ""};

// The person-definition parameter: the user id only while its flag is
// raised, so that the server takes the signed-in user otherwise.
template <class Request>
void fillPersonDefUser(ap::PersonDefinitionParam& param, const Request& req) {
  // In Thrift's C++ structs an optional field is sent only when its __isset mark is raised. The
  // generated setter raises that mark and a plain assignment does not, so the setter has to stay
  // here.
  if (req.isSet_userID) param.__set_userID(req.userID);
}

}  // namespace

// Works on the local store alone: type 0 inserts, 1 reads, 2 updates and 3 deletes. The return
// value is 0 in every case, so the outcome has to be read from the response's code.
int userLogic::localSetting(void* request, void* response) {
  auto& req = *static_cast<req_localSetting*>(request);
  auto& resp = *static_cast<resp_localSetting*>(response);
  resp.type = req.type;
  setRespCode(&resp, 0);
  // A response object may be reused by its caller. Clearing the list first keeps old items out of
  // the answer, and leaves it empty for everything but a read.
  resp.items.clear();
  // A type outside 0 to 3 opens no store. Because ok starts as true, type 7, for example, answers
  // code 0 with an empty list.
  bool ok = true;
  if (req.type >= 0 && req.type <= 3) {
    ok = _cache->withStore(eLocalSetting, 0, [&](DataStore& store) {
      switch (req.type) {
        case 0: return writeSettings(store, eInsertDatas, req.items);
        case 1: return readSettings(store, req.items, resp.items);
        case 2: return writeSettings(store, eUpdateDatas, req.items);
        // The range check above lets only 3 reach this branch. Widening that range without adding
        // a case here would turn the new type into a delete.
        default: return deleteSettings(store, req.items);
      }
    });
    // A read finds what it finds; only a write reports its failure.
    if (req.type == 1) ok = true;
  }
  if (!ok) setRespCode(&resp, err_sdk_param);
  return 0;
}

// Sends one call per item, in order, and undoes nothing when a later one fails. With five items of
// which the second is refused and the fourth does not complete, value_i16 ends at 2, the code is
// -1 and the fifth is never sent.
int userLogic::set_personalData(void* request, void* response) {
  auto& req = *static_cast<req_PersonalData*>(request);
  auto& resp = *static_cast<resp_commonResult*>(response);
  resp.value_i16 = 0;
  setRespCode(&resp, 0);
  // One parameter serves the whole loop. The SDK id is the same for each item, while type and
  // value are both overwritten every round, so nothing of the previous item is sent again.
  st_setPersonDataSwitch param;
  param.personalDataSwitch.__set_SDKID(_cache->getSdkID());
  for (const st_personalData& item : req.items) {
    // Type and value travel as int8, so only numbers from -128 to 127 arrive unchanged.
    param.personalDataSwitch.switchType = static_cast<int8>(item.type);
    param.personalDataSwitch.__set_value(static_cast<int8>(item.val));
    ap::CommonDataResult result;
    // No response is handed to runRemote here, because one item's code must not become the code of
    // the whole batch. The handler sets the response itself.
    if (!runRemote(_plogic, kSetDataSwitch, param, result, nullptr).done) {
      setRespCode(&resp, -1);
      break;
    }
    // A refused item is only skipped: value_i16 counts the accepted ones.
    if (result.code == 0) resp.value_i16++;
  }
  return 1;
}

// Collects the answers of all calls in one list. The list is only appended to and the code is
// written only for a call that did not complete, so the caller should pass in a fresh response.
int userLogic::get_personalData(void* request, void* response) {
  auto& req = *static_cast<req_PersonalData*>(request);
  auto& resp = *static_cast<resp_PersonalData*>(response);
  // Works on a copy so that a default item can be added without touching the request: an empty
  // list still makes one call, with the default item's type.
  std::vector<st_personalData> items = req.items;
  if (items.empty()) items.push_back(st_personalData());
  st_getPersonDataSwitch param;
  param.param.__set_userID(_cache->getMyselfID());
  for (const st_personalData& item : items) {
    param.param.switchType = static_cast<int8>(item.type);
    ap::CommonSettingServerResult result;
    if (!runRemote(_plogic, kGetDataSwitch, param, result, nullptr).done) {
      setRespCode(&resp, -1);
      // Unlike set_personalData, a failed call does not end the loop. The response can therefore
      // carry code -1 together with the switches the other calls returned.
      continue;
    }
    // One reply may list several switches or none, so the answer's length need not match the
    // number of items asked for.
    for (const auto& sw : result.dataSw_) {
      st_personalData got;
      got.type = sw.switchType;
      got.val = sw.value;
      resp.vt.push_back(got);
    }
  }
  return 1;
}

int userLogic::setUserSetting(void* request, void* response) {
  auto& req = *static_cast<req_setUserSetting*>(request);
  st_setUserSetting param;
  param.digits = req.type;
  param.value = req.flag;
  ap::CommonDataResult result;
  return okOrFail(runRemote(_plogic, kSetUserSetting, param, result,
                            static_cast<resp_commonResult*>(response))
                      .code);
}

int userLogic::getUserSetting(void* request, void* response) {
  auto& req = *static_cast<req_getUserSetting*>(request);
  auto& resp = *static_cast<resp_commonResult*>(response);
  // The query uses the same parameter type as setUserSetting. Only digits is filled in, and value
  // keeps its default.
  st_setUserSetting param;
  param.digits = req.type;
  ap::CommonDataResult result;
  // The result holds a server answer only after a completed call, so value_i64 stays untouched
  // otherwise. A refusal is a completed call and still has its value copied.
  if (!runRemote(_plogic, kGetUserSetting, param, result, &resp).done) return -1;
  resp.value_i64 = result.value_i64;
  return okOrFail(result.code);
}

// Start, end and flag go out together in one call, so a host that wants to change one of them has
// to fill in the other two as well.
int userLogic::setNoDisturbMode(void* request, void* response) {
  auto& req = *static_cast<req_setNoDisturbMode*>(request);
  st_setNoDisturbMode param;
  param.noDisturbMode.__set_startTimer(req.startTime);
  param.noDisturbMode.__set_endTimer(req.endTime);
  param.noDisturbMode.__set_value(req.flag);
  ap::CommonDataResult result;
  return okOrFail(runRemote(_plogic, kSetNoDisturb, param, result,
                            static_cast<resp_commonResult*>(response))
                      .code);
}

// The request is never read and may be null; the call's parameter is a bare session ticket.
int userLogic::getNoDisturbMode(void*, void* response) {
  auto& resp = *static_cast<resp_getNoDisturbMode*>(response);
  ap::SessionTicket param;
  ap::CommonSettingServerResult result;
  if (!runRemote(_plogic, kGetNoDisturb, param, result, &resp).done) return -1;
  resp.startTime = result.mode_.startTimer;
  resp.endTime = result.mode_.endTimer;
  resp.flag = result.mode_.value;
  return okOrFail(result.code);
}

int userLogic::setUserToTargetSwitch(void* request, void* response) {
  auto& req = *static_cast<req_setUserToTargetSwitch*>(request);
  st_setUserToTargetSwitch param;
  param.userToTargetSwitch.__set_targetUserId(req.targetId);
  param.userToTargetSwitch.modeType = req.type;
  param.userToTargetSwitch.__set_typeValue(req.value);
  ap::CommonDataResult result;
  return okOrFail(
      runRemote(_plogic, kSetSwitch, param, result, static_cast<resp_commonResult*>(response))
          .code);
}

// Type 0 asks for both switches with two calls, any other type for that one switch. The return
// value is the server's code as it stands, without okOrFail, and for type 0 it is the code of the
// second call.
int userLogic::getUserToTargetSitch(void* request, void* response) {
  auto& req = *static_cast<req_getUserToTargetSwitch*>(request);
  auto& resp = *static_cast<resp_getUserToTargetSwitch*>(response);
  st_getUserToTargetSwitch param;
  param.targetUserId = req.targetId;
  ap::CommonSettingServerResult result;
  // One call for one switch (mode 1 fills value1, 2 value2); the code of a
  // completed call does not stop the next.
  auto ask = [&](int8 mode) {
    param.modeType = mode;
    // A Thrift read leaves fields that are absent from a reply as they were. Without this reset
    // the second call could show the first switch's value as its own.
    result = ap::CommonSettingServerResult();
    if (!runRemote(_plogic, kGetSwitch, param, result, &resp).done) return false;
    (mode == 1 ? resp.value1 : resp.value2) = result.sw_.typeValue;
    return true;
  };
  if (req.type == 0) {
    // The second call is made only when the first completed. If the second then fails, value1 is
    // already filled while type and targetId are not.
    if (!ask(1) || !ask(2)) return -1;
    resp.type = 0;
  } else {
    // Only mode 1 fills value1; every other mode lands in value2.
    if (!ask(req.type)) return -1;
    // The type reported is the one in the server's reply, not the one requested.
    resp.type = result.sw_.modeType;
  }
  resp.targetId = result.sw_.targetUserId;
  return result.code;
}

// The whole list travels in one call with one code, unlike the per-item personal data switches. An
// empty list is sent too.
int userLogic::updateShareOption(void* request, void* response) {
  auto& req = *static_cast<req_shareOption*>(request);
  st_updateShareOption param;
  for (const st_shareOptionBean& item : req.shareOpt) {
    com::yox::im::service::ShareOption option;
    option.shareType = item.shareType;
    option.targetUserID = item.targetUserID;
    param.shareOptionList.push_back(option);
  }
  ap::CommonDataResult result;
  return okOrFail(runRemote(_plogic, kUpdateShare, param, result,
                            static_cast<resp_commonResult*>(response))
                      .code);
}

int userLogic::getShareOptions(void* request, void* response) {
  auto& req = *static_cast<req_sharedType*>(request);
  auto& resp = *static_cast<resp_commonListResult*>(response);
  st_getShareOptions param;
  param.shareType = req.sharedType;
  ap::CommonListResult result;
  int code = runRemote(_plogic, kGetShare, param, result, &resp).code;
  // The list is moved only on code 0, so memList keeps its earlier content after a refusal. This
  // relies on runRemote giving a nonzero code for a call that did not complete.
  if (code == 0) resp.memList = std::move(result.list_i64);
  return okOrFail(code);
}

int userLogic::setPersonDefinition(void* request, void* response) {
  auto& req = *static_cast<req_personDefinitionParam*>(request);
  st_setPersonDefinition param;
  fillPersonDefUser(param.param, req);
  param.param.info.defType = req.personDef.defType;
  param.param.info.__set_value(req.personDef.value);
  ap::CommonDataResult result;
  return okOrFail(runRemote(_plogic, kSetPersonDef, param, result,
                            static_cast<resp_commonResult*>(response))
                      .code);
}

// Definitions are appended only on code 0. Any other code leaves before the loop, with personDef
// as the caller passed it in.
int userLogic::getPersonDefinition(void* request, void* response) {
  auto& req = *static_cast<req_getPersonDef*>(request);
  auto& resp = *static_cast<resp_getPersonDefinitionResult*>(response);
  st_getPersonDefinition param;
  fillPersonDefUser(param.param, req);
  param.param.info.defType = req.defType;
  ap::GetPersonDefinitionResult result;
  int code = runRemote(_plogic, kGetPersonDef, param, result, &resp).code;
  if (code != 0) return okOrFail(code);
  for (const auto& info : result.infos) {
    st_personDefinition def;
    def.defType = info.defType;
    def.value = info.value;
    resp.personDef.push_back(def);
  }
  return 0;
}

}  // namespace imsdk
