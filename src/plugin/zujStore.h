// zujStore: base of the plug-in's table stores in "zuj.db", over the
// engine's table-store kit. A store is built on the stack inside a
// zujDbScope, creates its table when missing and reports 0 for success and
// -1 for failure. It adds what the plug-in's stores share: the look-up of a
// row by the store's key column, dropping the table, and the
// insert-or-update of a list in which a key given twice counts once (its
// last record).
#ifndef IMSDK_PLUGIN_ZUJSTORE_H
#define IMSDK_PLUGIN_ZUJSTORE_H

#include <map>
#include <string>
#include <vector>

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdkzuj {

using imsdk::dbCommand;
using imsdk::dbDataReader;
using imsdk::dbUtils;
using imsdk::eKeyType;

class zujStore : public imsdk::dbRowStore {
 public:
  ~zujStore() override;

  // Whether a row holds id in the key column; false without a connection.
  bool isFindDb(int64 id);
  // Drops the table; false without a connection. A later store of the
  // same table creates it again, empty.
  bool drop();
  // The key column's name for the key kind of this store.
  std::string getColName(eKeyType type) override;

 protected:
  // key: the key kind and its column; index: columns to index, ':'
  // separated ("" for none).
  zujStore(dbUtils* db, const char* table, const char* createSql, eKeyType keyType,
           const char* keyColumn, const char* index);

  // 0 when ok (runOne, runBatch give 1), -1 otherwise.
  static int result(int kitResult) { return kitResult == 1 ? 0 : -1; }

  // The insert-or-update of recs by key(record): each key's last record
  // only, those whose key is stored go to update(list), the others to
  // insert(list), inserts first. 0 when both ran without failure, -1 when
  // one failed or without a connection.
  template <class Rec, class Key, class Insert, class Update>
  int setUnique(const std::vector<Rec>& recs, Key key, Insert insert, Update update) {
    if (!hasDb()) return -1;
    std::map<int64, size_t> last;
    for (size_t i = 0; i < recs.size(); ++i) last[key(recs[i])] = i;
    std::vector<Rec> fresh, stored;
    for (size_t i = 0; i < recs.size(); ++i) {
      if (last[key(recs[i])] != i) continue;
      (isFindDb(key(recs[i])) ? stored : fresh).push_back(recs[i]);
    }
    bool ok = fresh.empty() || insert(fresh) == 0;
    ok = (stored.empty() || update(stored) == 0) && ok;
    return ok ? 0 : -1;
  }

 private:
  eKeyType m_keyType;
  std::string m_keyColumn;
};

}  // namespace imsdkzuj

#endif
