// dbEntUser: the store of enterprise users, table im_entuser of "zuj.db",
// keyed by userID and indexed by orgID (index index_im_entuser). Used
// inside a zujDbScope of the plug-in connection.
#ifndef IMSDK_PLUGIN_DBENTUSER_H
#define IMSDK_PLUGIN_DBENTUSER_H

#include <string>
#include <vector>

#include "plugin/recEnt.h"
#include "plugin/zujStore.h"

namespace imsdkzuj {

class dbEntUser : public zujStore {
 public:
  explicit dbEntUser(dbUtils* db);

  // 0 and the record filled when the user is stored; -1 otherwise.
  int getEntUser(int64 userID, st_entpriseUserInfo& record);
  // The user whose enName is exactly name (compared as a value).
  int getEntUserByName(const std::string& name, st_entpriseUserInfo& record);
  // Append rows in the table's order; 0 (-1 without a connection).
  int getDbAllEntUser(std::vector<st_entpriseUserInfo>& list);
  int getDbSonEntUser(int64 orgID, std::vector<st_entpriseUserInfo>& list);
  int deleteDbEntUserByOgrID(int64 orgID);
  int deleteDbEntUser(int64 enterpriseID);
  // Batches in one transaction each, stopping at the first failure (the
  // rows before it stay): 0 when all ran, -1 otherwise.
  int updateDbEntUser(const std::vector<st_entpriseUserInfo>& list);
  int addDbEntUser(const std::vector<st_entpriseUserInfo>& list);
  // Inserts the users not stored and updates the others (a key given
  // twice: its last record); -1 when a batch failed.
  int setDbEntUser(const std::vector<st_entpriseUserInfo>& list);

 private:
  // Creates the orgID index when it is missing.
  void ensureIndex();
  // Reads the first row of text with arg bound; 0 when there was one.
  template <class Arg>
  int readUser(const char* text, const Arg& arg, st_entpriseUserInfo& record);
  template <class Arg>
  int readUsers(const char* text, const Arg* arg, std::vector<st_entpriseUserInfo>& list);
};

}  // namespace imsdkzuj

#endif
