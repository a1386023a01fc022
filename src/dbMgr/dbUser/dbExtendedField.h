// dbExtendedField: the enterprise's extended-field dictionary, table
// "im_dbExtendedField" of the user's main file, one entry per unique key
// (dickey). Updates change the value only; id, parent and extend keep what
// the first insert wrote.
#ifndef IMSDK_DBMGR_DBUSER_DBEXTENDEDFIELD_H
#define IMSDK_DBMGR_DBUSER_DBEXTENDEDFIELD_H

#include <string>
#include <vector>

#include "cmd/recEntValue.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

class dbExtendedField : public dbRowStore {
 public:
  typedef st_enterpriseDictionary Entry;

  explicit dbExtendedField(dbUtils* db);

  // eGetData (extra: the key, std::string), eGetAllDatas,
  // eUpdateData(s), eInsertData(s), eSetData(s); the plural forms take a
  // std::vector<Entry>.
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyMainName: "dickey".
  std::string getColName(eKeyType type) override;

  // 1 when the key was found (entry filled), 0 otherwise.
  int getData(const std::string& key, Entry& entry);
  // Appends every entry; 1 when at least one was read, 0 for none.
  int getAllDatas(std::vector<Entry>& entries);
  int updateData(const Entry& entry);
  int insertData(const Entry& entry);
  int setData(const Entry& entry);
  // Batches: one transaction each; stop at the first failing entry with 0,
  // the entries before it stay written.
  int updateDatas(const std::vector<Entry>& entries);
  int insertDatas(const std::vector<Entry>& entries);
  // New keys inserted, stored ones updated; 1.
  int setDatas(const std::vector<Entry>& entries);
};

}  // namespace imsdk

#endif
