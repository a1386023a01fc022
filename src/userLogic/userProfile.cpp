// userLogic: the own record - its login-time refresh, the client key, the
// profile change and the cached copy for the host.
#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "logic/DataMgr.h"
#include "logic/featureFrame.h"
#include "logic/logicConfig.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"
#include "userLogic/userLogic.h"

namespace imsdk {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

const remoteOp kSetMyself{net_cmd_setMyself, LogTagUser,
                          "net_cmd_setMyself conmunication fail!", "code = %ld"};
// The line is formatted with a single code, so a wrong number of conversions stops the build. The
// check has its own copy of the text: a change to the one in kSetMyself must be repeated here.
static_assert(validCodeLine("code = %ld"), "one conversion");
// A refusal of these two ends the step quietly.
const remoteOp kGetMyself{net_cmd_getMyself, LogTagUser, "get myself error!", ""};
const remoteOp kGetClientKey{net_cmd_getClientKey, LogTagUser,
                             "get_ClientKey conmunication fail!", ""};

// The server's own record as the cache keeps it (avatars as full URLs,
// presence flags as constructed).
st_userBean myselfFromWire(const svc::UserBean& ub) {
  st_userBean me;
  me.info.userid = ub.userID;
  me.info.name = ub.name;
  me.info.sex = ub.sex;
  svc::YMD birthday = ub.birthday;
  me.info.birthday = YMD_TimeT(birthday);
  me.info.emails = ub.emails;
  me.info.phones = ub.phoneNums;
  me.info.avatar = ub.portraitURL;
  me.info.sign = ub.sign;
  me.info.timezone = ub.timeZone;
  // set_My_Self relies on this field: an empty nickID in the cached record is what allows an
  // account name to be sent.
  me.info.nickID = ub.accountName;
  me.info.srcAvatar = ub.oriPortraitURL;
  me.info.area = ub.area;
  me.entExtend = ub.entExtend;
  me.extend = ub.extend;
  return me;
}

// The raised fields of the host's profile into the wire record.
void raisedFields(const st_userBean& user, svc::UserBean& ub) {
  const st_tinyUserBean& info = user.info;
  // The name needs a raised flag and a non-empty text. The other text fields need the flag alone,
  // so a raised empty sign is sent as empty while a raised empty name is left out.
  if (info.isSet_name && !info.name.empty()) ub.__set_name(info.name);
  if (info.isSet_sex) ub.__set_sex(static_cast<int8>(info.sex));
  if (info.isSet_area) ub.__set_area(info.area);
  // The reverse of YMD_TimeT in myselfFromWire: the host works with a time value, the server with
  // year, month and day.
  if (info.isSet_birthday) ub.__set_birthday(TimeT_YMD(info.birthday));
  if (info.isSet_avatar) ub.__set_portraitURL(info.avatar);
  if (info.isSet_sign) ub.__set_sign(info.sign);
  if (info.isSet_timezone) ub.__set_timeZone(static_cast<int8>(info.timezone));
  if (info.isSet_phones) ub.__set_phoneNums(info.phones);
  if (info.isSet_emails) ub.__set_emails(info.emails);
  if (info.isSet_srcAvatar) ub.__set_oriPortraitURL(info.srcAvatar);
  // The flag and the value of extend sit on the user itself and not in info. entExtend is read
  // from the server but not sent back from here.
  if (user.isSet_extend) ub.__set_extend(user.extend);
}

}  // namespace

int userLogic::updateMyself(int64 timestamp) {
  featureLog(_plogic, enlog_trace, LogTagUser, "enter updateMyself!");
  std::string name = MyselfTs;
  const cacheMgr::storeRead same = _cache->readStore(eTimestamp, 0, [&](DataStore& stamps) {
    // The row count is tested first, so a missing stamp row skips the comparison and leads to a
    // refresh. This covers a store that has no own record stamp yet.
    return stamps.count(eKeyMainName, name, 0) > 0 &&
           stamps.request(eCmpTimestamp, &name, &timestamp);
  });
  if (same == cacheMgr::storeRead::noStore) {
    featureLog(_plogic, enlog_warn, LogTagUser, "initialize db fail!");
    return -1;
  }
  if (same == cacheMgr::storeRead::done) {
    featureLog(_plogic, enlog_trace, LogTagUser, "did not need update myself!");
    return 0;
  }
  ap::SessionTicket ticket;
  ap::GetMyselfResult result;
  // Tests the whole outcome, so a refusal ends here as well. The cached record and its stamp then
  // stay as they were.
  if (!runRemote(_plogic, kGetMyself, ticket, result, nullptr)) return -1;
  st_userBean me = myselfFromWire(result.ub);
  // The cache is filled before the notification, because sendMySelftoUI is given no record and
  // depends on what the cache holds.
  _cache->setMyself(me, timestamp);
  _cache->sendMySelftoUI(cacheMgr::to_callback);
  featureLog(_plogic, enlog_trace, LogTagUser, "exit updateMyself!");
  return 0;
}

// Returns -1 only when the call did not complete. A refusal returns 0 but leaves the stored client
// key unchanged, so 0 does not prove that a new key arrived.
int userLogic::get_ClientKey() {
  ap::SessionTicket ticket;
  ap::CommonDataResult result;
  remoteOutcome call = runRemote(_plogic, kGetClientKey, ticket, result, nullptr);
  if (!call.done) return -1;
  if (call) _plogic->getIClient()->getLData()->setLocalData(ld_clientKey, result.value_str);
  return 0;
}

int userLogic::set_My_Self(void* request, void* response) {
  auto& req = *static_cast<req_setMySelf*>(request);
  // Must not be null, since its code becomes the return value when the call fails.
  auto* resp = static_cast<resp_commonResult*>(response);
  st_setMyselfParam param;
  // The ID comes from the cached own record and not from the request, so the host cannot name
  // another user here.
  param.ub.__set_userID(_cache->getMyselfID());
  raisedFields(req.user, param.ub);
  // The account name can be given once, while the own record has none.
  if (_cache->getMyself().info.nickID.empty() && !req.user.info.nickID.empty())
    param.ub.__set_accountName(req.user.info.nickID);
  ap::CommonDataResult result;
  // A refusal returns the server's code, a transport failure -1.
  return runRemote(_plogic, kSetMyself, param, result, resp) ? 0 : resp->code;
}

int userLogic::get_userself_info(void* response) {
  // A copy from the cache without a server call. It shows the state of the last setMyself, not a
  // change that has only been sent.
  static_cast<resp_getMyself*>(response)->user = _cache->getMyself();
  return 0;
}

}  // namespace imsdk
