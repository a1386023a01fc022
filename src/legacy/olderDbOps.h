// olderDbOps: two operations only the older core has, both inert: the
// database-update check that always agrees and the patch-update object
// that holds a never-opened connection.
#ifndef IMSDK_LEGACY_OLDERDBOPS_H
#define IMSDK_LEGACY_OLDERDBOPS_H

#include <memory>
#include <string>

namespace imsdk {

class dbUtils;
class IlogicMgr;

// Database kinds of checkDbUpdate.
enum endbType { db_Sys = 0, db_User = 1, db_groupMbr = 2, db_msg = 3 };

// Always true; reads and changes nothing.
bool checkDbUpdate(endbType type, std::string& first, std::string& second);

// Holds a connection object it never opens and the logic manager it was
// built for (borrowed); no operations. Its construction also forms the
// name of the user's version database, which nothing uses.
class dbPatchUpdate {
 public:
  explicit dbPatchUpdate(IlogicMgr* logic);
  virtual ~dbPatchUpdate();

  dbPatchUpdate(const dbPatchUpdate&) = delete;
  dbPatchUpdate& operator=(const dbPatchUpdate&) = delete;

 private:
  std::unique_ptr<dbUtils> m_db;
  IlogicMgr* m_pLogic;
};

}  // namespace imsdk

#endif
