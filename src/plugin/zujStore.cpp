// zujStore: what the plug-in's table stores share.
#include "plugin/zujStore.h"

namespace imsdkzuj {

zujStore::zujStore(dbUtils* db, const char* table, const char* createSql, eKeyType keyType,
                   const char* keyColumn, const char* index)
    : dbRowStore(db, table, createSql, index), m_keyType(keyType), m_keyColumn(keyColumn) {}

zujStore::~zujStore() {}

// A count of one or more sends the record to setUnique's update list, zero to its insert list.
bool zujStore::isFindDb(int64 id) { return count(m_keyType, id, 0) >= 1; }

bool zujStore::drop() { return delAll(); }

std::string zujStore::getColName(eKeyType type) {
  // A key kind other than the constructor's gets an empty name.
  return type == m_keyType ? m_keyColumn : std::string();
}

}  // namespace imsdkzuj
