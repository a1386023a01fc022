// Group value records: generated resets and dumps.
#include "cmd/recGroupValue.h"

namespace imsdk {

IM_DEFINE_VAL(st_tinyGroupBean, IM_FIELDS_st_tinyGroupBean, INIT_OWN,
              DUMP_OWN)
IM_DEFINE_VAL(st_groupBean, IM_FIELDS_st_groupBean, INIT_OWN, DUMP_OWN)

}  // namespace imsdk
