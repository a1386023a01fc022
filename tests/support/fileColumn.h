// fileColumn: what a test reads of one of a user's files on a connection of
// its own, beside (or after) the engine that writes it.
#ifndef IMTEST_SUPPORT_FILECOLUMN_H
#define IMTEST_SUPPORT_FILECOLUMN_H

#include <string>
#include <vector>

#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbUtils.h"

namespace imtest {

// The first column of every row sql yields on db, as text.
inline std::vector<std::string> column(imsdk::dbUtils& db, const std::string& sql) {
  std::vector<std::string> out;
  imsdk::dbDataReader r = db.excuteQuery(sql.c_str());
  while (r.read()) {
    std::string v;
    r.getColumnValue(0, v);
    out.push_back(v);
  }
  return out;
}

// The same of the file at path, opened with key; none when it cannot be
// opened.
inline std::vector<std::string> fileColumn(const std::string& path, const std::string& key,
                                           const std::string& sql) {
  imsdk::dbUtils db;
  if (!db.open(path.c_str(), key.c_str())) return {};
  return column(db, sql);
}

}  // namespace imtest

#endif  // IMTEST_SUPPORT_FILECOLUMN_H
