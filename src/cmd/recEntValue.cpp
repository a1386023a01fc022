// Enterprise value records: generated dumps.
#include "cmd/recEntValue.h"

namespace imsdk {

IM_DEFINE_VAL(st_entpriseInfo, IM_FIELDS_st_entpriseInfo, INIT_NONE, DUMP_OWN)
IM_DEFINE_VAL(st_orGroupinfo, IM_FIELDS_st_orGroupinfo, INIT_NONE, DUMP_OWN)
IM_DEFINE_VAL(st_orgUserinfo, IM_FIELDS_st_orgUserinfo, INIT_NONE, DUMP_OWN)
IM_DEFINE_VAL(st_entAppinfo, IM_FIELDS_st_entAppinfo, INIT_NONE, DUMP_OWN)

}  // namespace imsdk
