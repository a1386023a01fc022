// User value records: generated resets, dumps and comparisons.
#include "cmd/recUser.h"

namespace imsdk {

IM_DEFINE_VAL(st_tinyUserBean, IM_FIELDS_st_tinyUserBean, INIT_OWN, DUMP_OWN)
IM_DEFINE_EQ(st_tinyUserBean, IM_FIELDS_st_tinyUserBean)
IM_DEFINE_VAL(st_userBean, IM_FIELDS_st_userBean, INIT_OWN, DUMP_OWN)
IM_DEFINE_EQ(st_userBean, IM_FIELDS_st_userBean)
IM_DEFINE_VAL(st_smallUserBean, IM_FIELDS_st_smallUserBean, INIT_NONE,
              DUMP_OWN)
IM_DEFINE_VAL(st_onlineState, IM_FIELDS_st_onlineState, INIT_NONE, DUMP_OWN)
IM_DEFINE_VAL(st_personalData, IM_FIELDS_st_personalData, INIT_NONE,
              DUMP_OWN)
IM_DEFINE_VAL(st_localSetting, IM_FIELDS_st_localSetting, INIT_NONE,
              DUMP_OWN)
IM_DEFINE_VAL(st_hiddenAccountInfo, IM_FIELDS_st_hiddenAccountInfo,
              INIT_NONE, DUMP_OWN)

}  // namespace imsdk
