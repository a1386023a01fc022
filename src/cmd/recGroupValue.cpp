// Group value records: generated resets and dumps.
#include "cmd/recGroupValue.h"

namespace imsdk {

IM_DEFINE(st_tinyGroupBean)
IM_DEFINE(st_groupBean)

}  // namespace imsdk
