// dbSdk: reads of the host's user and message files.
#include "plugin/dbSdk.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "common/tools.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbDataReader.h"

namespace imsdkzuj {

using imsdk::dbCommand;
using imsdk::dbDataReader;
using imsdk::tools;

namespace {

// Answers questions about the host's files without changing them. Message tables are found by
// name: getMsgCountTopN lists the tables, messageTableId turns a name into a conversation id, and
// countRows counts the rows. The id and count methods give -1 for an unreadable file, which keeps
// that case apart from a true 0.
const char kMsgPrefix[] = "im_msg_";
const size_t kMsgPrefixLen = sizeof(kMsgPrefix) - 1;
// The largest 64-bit id, 9223372036854775807, has 19 digits. Longer texts are refused here, and a
// too large 19-digit one by the ERANGE test.
const size_t kMaxIdDigits = 19;

// The values are those of the type argument of getMsgCountTopN.
enum countType { count_groups = 1, count_others = 2, count_groupsRelated = 3 };

}  // namespace

dbSdk::dbSdk(dbUtils* db) : m_db(db) {}

bool dbSdk::isOpen() { return m_db != nullptr && m_db->isOpen(); }

// "im_msg_42" gives 42, while "im_msg_" and "im_msg_4a" are refused and leave id as it was. The
// digit test also keeps out signs and blanks, which strtoll would accept.
bool dbSdk::messageTableId(const std::string& name, int64& id) {
  if (name.compare(0, kMsgPrefixLen, kMsgPrefix) != 0) return false;
  std::string digits = name.substr(kMsgPrefixLen);
  if (digits.empty() || digits.size() > kMaxIdDigits) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  // strtoll sets errno on overflow but does not reset it, so an old ERANGE would otherwise reject
  // a good id.
  errno = 0;
  long long value = strtoll(digits.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  id = value;
  return true;
}

int64 dbSdk::getMyselfId() {
  if (!isOpen()) return -1;
  int64 id = 0;
  dbDataReader r = m_db->excuteQuery("select userID from im_user");
  if (r.read()) r.getColumnValue(0, id);
  return r.ok() ? id : -1;
}

// A table name cannot be a bound parameter, so it is quoted into the text. A non-empty arg needs
// one question mark in where, an empty one none.
int dbSdk::countRows(const std::string& table, const char* where, const std::string& arg) {
  std::string sql = "select count(*) from \"" + table + "\"" + where;
  dbCommand cmd(m_db, sql.c_str());
  if (!arg.empty() && !cmd.bindParam(1, arg)) return -1;
  dbDataReader r = cmd.excuteReader();
  int32 n = 0;
  if (r.read()) r.getColumnValue(0, n);
  return r.ok() ? n : -1;
}

int dbSdk::getTotalMsgCount(int64 targetID) {
  if (!isOpen()) return -1;
  std::string table = kMsgPrefix + tools::int64_To_Str(targetID);
  // Tested first because a count on a missing table would fail and look like an unreadable file
  // instead of 0.
  int has = m_db->hasTable(table);
  if (has < 0) return -1;
  return has == 1 ? countRows(table, "", "") : 0;
}

int dbSdk::getMsgCountTopN(int64 myID, int topN, int8 type, std::vector<int64>& ids,
                           std::vector<int32>& counts) {
  if (!isOpen()) return -1;
  std::vector<std::string> names;
  {
    dbDataReader r =
        m_db->excuteQuery("select name from sqlite_master where type='table'  order by name");
    while (r.read()) {
      std::string name;
      r.getColumnValue(0, name);
      names.push_back(name);
    }
    if (!r.ok()) return -1;
  }
  // The related-users list with a ";" on either side holds ";id;".
  std::string related = ";" + tools::int64_To_Str(myID) + ";";
  std::vector<std::pair<int32, int64>> found;  // count, id; in name order
  for (const std::string& name : names) {
    int64 id = 0;
    if (!messageTableId(name, id)) continue;
    bool group = tools::isGroup(id);
    // Stays 0 for a table of the other kind, which is then left out. For type 3 and myID 42, the
    // list "7;42" becomes ";7;42;" and matches ";42;", while "142" does not.
    int n = 0;
    if ((type == count_groups && group) || (type == count_others && !group))
      n = countRows(name, "", "");
    else if (type == count_groupsRelated && group)
      n = countRows(name, " where instr(';' || relatedUsers || ';', ?) > 0", related);
    if (n < 0) return -1;
    if (n > 0) found.emplace_back(n, id);
  }
  // Ascending and stable, then read backwards: counts a=5, b=9, c=5 sort to a, c, b and come out
  // as b, c, a.
  std::stable_sort(found.begin(), found.end(),
                   [](const std::pair<int32, int64>& a, const std::pair<int32, int64>& b) {
                     return a.first < b.first;
                   });
  int taken = 0;
  for (auto it = found.rbegin(); it != found.rend() && taken < topN; ++it, ++taken) {
    counts.push_back(it->first);
    ids.push_back(it->second);
  }
  return 0;
}

bool dbSdk::isExistTable(const std::string& name) {
  return isOpen() && m_db->hasTable(name) == 1;
}

int dbSdk::getTimestamps(int type, std::map<std::string, int64>& out) {
  if (!isOpen()) return 0;
  dbCommand cmd(m_db, "select * from im_gtimestamp where type = ?");
  // A failed bind gives 0 too, so the caller sees it as no timestamps.
  if (!cmd.bindParam(1, static_cast<int32>(type))) return 0;
  dbDataReader r = cmd.excuteReader();
  while (r.read()) {
    std::string name;
    int64 stamp = 0;
    r.getColumnValue(2, name);
    r.getColumnValue(3, stamp);
    out.insert(std::make_pair(name, stamp));
  }
  return 0;
}

}  // namespace imsdkzuj
