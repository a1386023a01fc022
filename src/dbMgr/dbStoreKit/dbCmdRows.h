// dbCmdRows: the value records of the command-record family that the
// account, contact and dictionary stores read and write (own profile,
// buddy, dictionary entry). The stores name them through the namespace
// dbrow; each name is the command record itself, so a row read from a store
// is handed on to the caches and the host without conversion. The stores
// neither read nor set the records' presence flags.
#ifndef IMSDK_DBMGR_DBSTOREKIT_DBCMDROWS_H
#define IMSDK_DBMGR_DBSTOREKIT_DBCMDROWS_H

#include "cmd/recBuddy.h"
#include "cmd/recEntValue.h"
#include "cmd/recUser.h"

namespace imsdk {
namespace dbrow {

using ::imsdk::st_buddyBean;
using ::imsdk::st_enterpriseDictionary;
using ::imsdk::st_tinyUserBean;
using ::imsdk::st_userBean;

}  // namespace dbrow
}  // namespace imsdk

#endif
