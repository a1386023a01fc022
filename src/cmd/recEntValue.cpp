// Enterprise value records: generated dumps.
#include "cmd/recEntValue.h"

namespace imsdk {

IM_DEFINE(st_entpriseInfo)
IM_DEFINE(st_orGroupinfo)
IM_DEFINE(st_orgUserinfo)
IM_DEFINE(st_entAppinfo)

}  // namespace imsdk
