// User value records: generated resets, dumps and comparisons.
#include "cmd/recUser.h"

namespace imsdk {

IM_DEFINE(st_tinyUserBean)
IM_DEFINE_EQ(st_tinyUserBean)
IM_DEFINE(st_userBean)
IM_DEFINE_EQ(st_userBean)
IM_DEFINE(st_smallUserBean)
IM_DEFINE(st_onlineState)
IM_DEFINE(st_personalData)
IM_DEFINE(st_localSetting)
IM_DEFINE(st_hiddenAccountInfo)

}  // namespace imsdk
