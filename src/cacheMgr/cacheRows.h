// cacheRows: conversions between the command records the caches hold (own
// user, buddy) and the row records of their table stores. The field lists
// are the same; records read from a store carry every presence flag.
#ifndef IMSDK_CACHEMGR_CACHEROWS_H
#define IMSDK_CACHEMGR_CACHEROWS_H

#include <map>
#include <vector>

#include "cmd/recBuddy.h"
#include "cmd/recUser.h"
#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbCmdRows.h"

namespace imsdk {
namespace cacherow {

dbrow::st_userBean toRow(const st_userBean& in);
st_userBean fromRow(const dbrow::st_userBean& in);
dbrow::st_buddyBean toRow(const st_buddyBean& in);
st_buddyBean fromRow(const dbrow::st_buddyBean& in);
std::vector<dbrow::st_buddyBean> toRows(const std::vector<st_buddyBean>& in);

}  // namespace cacherow
}  // namespace imsdk

#endif
