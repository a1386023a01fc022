// dbUser: the signed-in user's own profile, table "im_user" of the user's
// main file. The file belongs to one user, so the table holds that user's
// row; reads take the first row without filtering by id.
#ifndef IMSDK_DBMGR_DBUSER_DBUSER_H
#define IMSDK_DBMGR_DBUSER_DBUSER_H

#include "cmd/recUser.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

class dbUser : public dbRowStore {
 public:
  explicit dbUser(dbUtils* db);

  // eGetData, eUpdateData, eInsertData, eSetData on a st_userBean.
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyUserId: "userID".
  std::string getColName(eKeyType type) override;

  // 1 whether or not a row was found (the record is then unchanged).
  int getUser(st_userBean& user);
  int updateUser(const st_userBean& user);
  int insertUser(const st_userBean& user);
  // Insert when no row has the record's user id, else update.
  int setUser(const st_userBean& user);
};

}  // namespace imsdk

#endif
