// The plug-in's directory records.
#include "plugin/recEnt.h"

namespace imsdkzuj {

// Expands the field lists of recEnt.h into the definitions behind its request and response
// classes. The header expands the same lists to declare the members, so a field is added in one
// place. The INIT, DUMP, SIZE and COPY arguments repeat those in each class's IM_REQ_OPS or
// IM_RESP_OPS and must change together with them.
IM_DEFINE_RESP(resp_getEnterpriseListByUser, IM_FIELDS_resp_getEnterpriseListByUser, INIT_BASE,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getVisibleOrgUsers, IM_FIELDS_req_getVisibleOrgUsers, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_RESP(resp_getOrgUserAndChildNodes, IM_FIELDS_resp_getOrgUserAndChildNodes, INIT_BASE,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_queryEnterpriseUserlist, IM_FIELDS_req_queryEnterpriseUserlist, INIT_BASE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_queryEnterpriseUserlist, IM_FIELDS_resp_queryEnterpriseUserlist, INIT_BASE,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_qEnUS, IM_FIELDS_req_qEnUS, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_qEnUS, IM_FIELDS_resp_qEnUS, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getOrgInfo, IM_FIELDS_req_getOrgInfo, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_getOrgInfo, IM_FIELDS_resp_getOrgInfo, INIT_BASE, DUMP_BASE, SIZE_OWN,
               COPY_FULL)

}  // namespace imsdkzuj
