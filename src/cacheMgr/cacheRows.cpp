// cacheRows: presence flags raised from the records' own field lists, so a
// field added to a list is covered without a change here.
#include "cacheMgr/cacheRows.h"

// One field row of a record list: raises rec's flag of the field if the
// field has one.
#define CACHEROW_RAISE(type, name, def, flag, dump, reset) CACHEROW_RAISE_##flag(name)
#define CACHEROW_RAISE_PLAIN(name)
#define CACHEROW_RAISE_FLAG(name) rec.isSet_##name = true;
#define CACHEROW_RAISE_SETTER(name) rec.isSet_##name = true;

namespace imsdk {
namespace cacherow {

void raiseFlags(st_tinyUserBean& rec) { IM_FIELDS_st_tinyUserBean(CACHEROW_RAISE) }

void raiseFlags(st_userBean& rec) {
  IM_FIELDS_st_userBean(CACHEROW_RAISE) raiseFlags(rec.info);
}

void raiseFlags(st_buddyBean& rec) {
  IM_FIELDS_st_buddyBean(CACHEROW_RAISE) raiseFlags(rec.info);
}

}  // namespace cacherow
}  // namespace imsdk
