// Account, login and registration records.
#include "cmd/recAccount.h"

namespace imsdk {

IM_DEFINE(req_LoginParamBean)
IM_DEFINE(resp_LoginResultBean)
IM_DEFINE(req_verifyImg)
IM_DEFINE(resp_verifyImg)
IM_DEFINE(req_offlineLogin)
IM_DEFINE(req_regParam1)
IM_DEFINE(resp_regResult1)
IM_DEFINE(req_regParam2)
IM_DEFINE(resp_regResult2)
IM_DEFINE(req_Changepw)
IM_DEFINE(resp_pwRuleResult)
IM_DEFINE(req_authenticationParam)
IM_DEFINE(resp_authenticationResult)
IM_DEFINE(req_authenticationServerCode)
IM_DEFINE(req_MultiOpSTParam)
IM_DEFINE(resp_upgrade)
IM_DEFINE(resp_netNotifyer)

// Two lines labelled "code": the base result code, then the record's own.
std::string resp_pwRuleResult::output_parameter() const {
  rec::dumper d("resp_pwRuleResult");
  d.field("localID", localID);
  d.field("code", _sdkrespcmd_base::code);
  d.field("code", code);
  d.field("what", what);
  d.field("stipulate", stipulate);
  return d.str();
}

}  // namespace imsdk
