// Account, login and registration records.
#include "cmd/recAccount.h"

namespace imsdk {

IM_DEFINE_REQ(req_LoginParamBean, IM_FIELDS_req_LoginParamBean, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_LoginResultBean, IM_FIELDS_resp_LoginResultBean,
               INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_verifyImg, IM_FIELDS_req_verifyImg, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_verifyImg, IM_FIELDS_resp_verifyImg, INIT_BASE, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_offlineLogin, IM_FIELDS_req_offlineLogin, INIT_NONE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_regParam1, IM_FIELDS_req_regParam1, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_regResult1, IM_FIELDS_resp_regResult1, INIT_BASE,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_regParam2, IM_FIELDS_req_regParam2, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_regResult2, IM_FIELDS_resp_regResult2, INIT_BASE,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_Changepw, IM_FIELDS_req_Changepw, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_pwRuleResult, IM_FIELDS_resp_pwRuleResult, INIT_BASE,
               DUMP_CUSTOM, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_authenticationParam, IM_FIELDS_req_authenticationParam,
              INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_authenticationResult,
               IM_FIELDS_resp_authenticationResult, INIT_BASE, DUMP_BASE,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_authenticationServerCode,
              IM_FIELDS_req_authenticationServerCode, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_REQ(req_MultiOpSTParam, IM_FIELDS_req_MultiOpSTParam, INIT_BASE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_upgrade, IM_FIELDS_resp_upgrade, INIT_BASE, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_netNotifyer, IM_FIELDS_resp_netNotifyer, INIT_BASE,
               DUMP_OWN, SIZE_OWN, COPY_FULL)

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
