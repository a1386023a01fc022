// cacheRows: the presence flags of the user records the caches load from
// their table stores. The stores read and write the command records
// themselves but neither store nor set the flags, so a record loaded into a
// cache has every flag raised: all of its values are known.
#ifndef IMSDK_CACHEMGR_CACHEROWS_H
#define IMSDK_CACHEMGR_CACHEROWS_H

#include "cmd/recBuddy.h"
#include "cmd/recUser.h"

namespace imsdk {
namespace cacherow {

// Raises every presence flag of the record, the nested user info included.
void raiseFlags(st_tinyUserBean& rec);
void raiseFlags(st_userBean& rec);
void raiseFlags(st_buddyBean& rec);

}  // namespace cacherow
}  // namespace imsdk

#endif
