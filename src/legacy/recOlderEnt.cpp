// The older core's enterprise-directory records: generated operations and
// the three written by hand (the page's and the query's dumps, the reset of
// the paged answer).
#include "legacy/recOlderEnt.h"

namespace imsdk {

IM_DEFINE(st_organizationInfo)
IM_DEFINE(st_entpriseUserInfo)
IM_DEFINE(st_enterpriseUserQueryInfo)
IM_DEFINE(st_enUserStruct)
IM_DEFINE(req_getOrgInfo)
IM_DEFINE(req_getVisibleOrgUsers)
IM_DEFINE(req_queryEnterpriseUserlist)
IM_DEFINE(req_qEnUS)
IM_DEFINE(resp_getEnterpriseListByUser)
IM_DEFINE(resp_getOrgInfo)
IM_DEFINE(resp_getOrgUserAndChildNodes)
IM_DEFINE(resp_queryEnterpriseUserlist)
IM_DEFINE(resp_qEnUS)

// The user lines carry the element's class name, not the page's.
std::string st_enUserStruct::output_parameter() const {
  rec::dumper d("st_enUserStruct");
  d.field("total", total);
  d.field("totalPage", totalPage);
  d.count("vtEnter", vtEnter.size());
  rec::dumper users("st_entpriseUserInfo");
  for (size_t i = 0; i < vtEnter.size(); i++)
    users.item("vtEnter", i) << vtEnter[i].output_parameter() << '\n';
  return d.str() + users.str();
}

std::string req_queryEnterpriseUserlist::output_parameter() const {
  rec::dumper d("req_queryEnterpriseUserlist");
  d.base(*this);
  d.field("info", enterpriseUserQueryInfo);
  return d.str();
}

void resp_queryEnterpriseUserlist::init() { enUserStruct.vtEnter.clear(); }

}  // namespace imsdk
