// dbSysConfig: the process-wide settings file and its sys_config rows.
#include "dbMgr/dbSysConfig/dbSysConfig.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "common/durableFile.h"
#include "common/lockLedger.h"
#include "common/ownerOnly.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

const char* const kCreate =
    "create table sys_config(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,userID BIGINT, type INTEGER ,value VARCHAR(1024));";
// Default pass phrase of the settings file (33 printable characters); a
// deployment gives its own in the key file (dbSysConfig::kKeyFile).
const char* const kDefaultPhrase = "Qx7$kLm2#Rv9!Tz4&Wp8*Nc3@Hd6^Jb5%";
const char* const kMask = "******";

const std::vector<int64>* pairArg(void* extra) {
  const std::vector<int64>* v = static_cast<const std::vector<int64>*>(extra);
  return v != nullptr && v->size() == 2 ? v : nullptr;
}

}  // namespace

std::string dbSysConfig::builtInPassPhrase() { return kDefaultPhrase; }

namespace {

// Whether the phrase holds a byte below 0x20 or DEL (NUL among them).
bool hasControl(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// The first line of text, without its trailing CR, spaces and tabs.
std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  return line;
}

}  // namespace

dbSysConfig::enKeyFile dbSysConfig::readKeyFile(const std::string& rootPath,
                                                std::string& phrase, std::string& why) {
  const std::string path = rootPath + kKeyFile;
  // Non-blocking and only a regular file of the user's (ownerOnly).
  int fd = ownerOnly::open(path, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT && ownerOnly::lastRefusal().empty()) return key_none;
    why = ownerOnly::lastRefusal().empty() ? std::string("cannot be read: ") + strerror(errno)
                                           : "not a regular file of the user's";
    return key_refused;
  }
  // A phrase of kMaxPhrase bytes may be followed by any number of blanks
  // (taken off before its length is judged) and CR LF: a first line is
  // read whole up to kKeyFileRead bytes.
  const size_t kKeyFileRead = 64 * 1024;
  std::string text(kKeyFileRead, '\0');
  const int64 got = tools::readUpTo(fd, &text[0], text.size());
  ::close(fd);
  if (got < 0) {
    why = "cannot be read";
    return key_refused;
  }
  const bool filled = static_cast<size_t>(got) == text.size();  // more may follow
  text.resize(static_cast<size_t>(got));
  const bool lineEnds = text.find('\n') != std::string::npos;
  phrase = firstLine(text);
  if (phrase.empty())
    why = "its first line is empty";
  else if (phrase.size() > kMaxPhrase || (!lineEnds && filled))
    why = "its first line is longer than " + std::to_string(kMaxPhrase) + " bytes";
  else if (hasControl(phrase))
    why = "its first line holds a NUL or another control character";
  if (why.empty()) return key_taken;
  phrase.clear();
  return key_refused;
}

std::string dbSysConfig::passPhrase(const std::string& rootPath) {
  std::string phrase, why;
  switch (readKeyFile(rootPath, phrase, why)) {
    case key_taken: return phrase;
    case key_none: return kDefaultPhrase;
    default: return std::string();
  }
}

bool dbSysConfig::isSecretType(int type) {
  return type == 1 || type == 2 || type == cfg_lastTicket || type == cfg_localUserToken ||
         type == cfg_p1ForofflineLogin;
}

namespace {

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// When the calling thread's wait for the settings file ends (0: no wait).
thread_local long long t_deadline = 0;

// Over its scope the calling thread's settings connections wait until
// deadline; scopes nest.
class waitUntil {
 public:
  explicit waitUntil(long long deadline) : m_outer(t_deadline) { t_deadline = deadline; }
  ~waitUntil() { t_deadline = m_outer; }
  waitUntil(const waitUntil&) = delete;
  waitUntil& operator=(const waitUntil&) = delete;

 private:
  long long m_outer;
};

// The busy handler of the settings connections: short sleeps, so that a
// file another process lets go between its spells is taken soon, until
// the thread's deadline. The thread holds no engine lock (onFile).
int waitForFile(void*, int count) {
  static const int kSteps[] = {1, 2, 5, 10, 10, 20};
  const int kLast = static_cast<int>(sizeof kSteps / sizeof kSteps[0]) - 1;
  const long long left = t_deadline - nowMs();
  if (left <= 0) return 0;
  lockLedger::waiting("dbSysConfig: another process holds the settings file");
  sqlite3_sleep(static_cast<int>(std::min<long long>(kSteps[std::min(count, kLast)], left)));
  return 1;
}

// Whether the connection's last statement failed because another
// connection held the file.
bool heldNow(dbUtils& db) {
  const int rc = sqlite3_errcode(db.handle()) & 0xff;
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// The identity of the file at path now; {0, 0} when there is none.
std::pair<dev_t, ino_t> fileAt(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::make_pair(dev_t(0), ino_t(0));
  return std::make_pair(st.st_dev, st.st_ino);
}

// The re-key's turn among the processes of a root, without waiting:
// held() while this process has it; refused() when the lock file is not
// one the engine uses (ownerOnly: a link, a FIFO, another account's file).
class rekeyTurn {
 public:
  explicit rekeyTurn(const std::string& path) : m_fd(ownerOnly::open(path, O_RDWR | O_CREAT)) {
    m_held = m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) == 0;
  }
  ~rekeyTurn() {
    if (m_fd >= 0) ::close(m_fd);  // lets the lock go
  }
  rekeyTurn(const rekeyTurn&) = delete;
  rekeyTurn& operator=(const rekeyTurn&) = delete;
  bool held() const { return m_held; }
  bool refused() const { return m_fd < 0; }

 private:
  int m_fd;
  bool m_held;
};

const char* const kNewest =
    "select userID, type, value from sys_config where userID = ? and type = ? "
    "order by _id desc limit 1";
const char* const kAllNewest =
    "select userID, type, value from sys_config where _id in "
    "(select max(_id) from sys_config group by userID, type) order by _id";
const char* const kIndexes[] = {"create index index_userID on sys_config(userID)",
                                "create index index_type on sys_config(type)"};

bool removeRows(dbUtils& db, int64 userID, int8 type) {
  dbCommand cmd(&db, "delete from sys_config where userID = ? and type = ?");
  return dbfields::bindAll(cmd, userID, type) && cmd.excute();
}

// The newest row's id of the pair (0: none); false when it cannot be read.
bool newestId(dbUtils& db, int64 userID, int8 type, int64& id) {
  dbCommand cmd(&db, "select max(_id) from sys_config where userID = ? and type = ?");
  if (!dbfields::bindAll(cmd, userID, type)) return false;
  dbDataReader reader = cmd.excuteReader();
  id = 0;
  if (reader.read()) reader.getColumnValue(0, id);
  return reader.ok();
}

// The pair, whose newest row is newest (0: none), holds row.value in one
// row: its newest row updated and the older ones removed, or a row
// inserted.
bool putRow(dbUtils& db, const st_dbSysConfigBean& row, int64 newest) {
  if (newest == 0) {
    dbCommand insert(&db, "insert into sys_config(userID,type,value) values(?,?,?)");
    return dbfields::bindAll(insert, row.userID, row.type, row.value) && insert.excute();
  }
  dbCommand update(&db, "update sys_config set value = ? where _id = ?");
  dbCommand older(&db, "delete from sys_config where userID = ? and type = ? and _id < ?");
  return dbfields::bindAll(update, row.value, newest) && update.excute() &&
         dbfields::bindAll(older, row.userID, row.type, newest) && older.excute();
}

bool setRow(dbUtils& db, const st_dbSysConfigBean& row) {
  int64 id = 0;
  return newestId(db, row.userID, row.type, id) && putRow(db, row, id);
}

}  // namespace

dbSysConfig::dbSysConfig(const std::string& rootPath)
    : dbRowStore(nullptr, "sys_config", kCreate, "userID:type"), m_root(rootPath) {}

dbSysConfig::~dbSysConfig() {
  settleOwed(kLastTriesMs, "as the settings store closes");
  std::vector<std::unique_ptr<link>> idle;
  {
    CLockHelper guard(&m_state, true);
    idle.swap(m_idle);
  }
}

// ---- connections -------------------------------------------------------------------

dbSysConfig::enTry dbSysConfig::openUnder(link& c, const std::string& phrase) {
  const fileId before = fileAt(path());
  if (!c.db.open(path().c_str(), phrase.c_str())) return try_failed;
  sqlite3_busy_handler(c.db.handle(), &waitForFile, nullptr);
  // A wrong phrase or a damaged file shows on the first read.
  if (!c.db.excuteNonQuery("select count(*) from sqlite_master")) {
    const bool held = heldNow(c.db);
    c.db.close();
    return held ? try_held : try_failed;
  }
  c.file = fileAt(path());
  // Replaced as it opened: the connection may be on either file.
  if (c.file != before) {
    c.db.close();
    return try_replaced;
  }
  return try_done;
}

dbSysConfig::enTry dbSysConfig::open(std::unique_ptr<link>& out) {
  std::string phrase, why;
  switch (readKeyFile(m_root, phrase, why)) {
    case key_taken: ownerOnly::note(false, m_root + kKeyFile, "settings phrase taken"); break;
    case key_none:
      phrase = kDefaultPhrase;
      ownerOnly::note(false, m_root + kKeyFile, "none: the built-in settings phrase is used");
      break;
    default:
      // Neither opened nor re-keyed under a phrase the deployment did not
      // mean: the settings stay as they are until the key file is mended.
      ownerOnly::note(true, m_root + kKeyFile, why + "; the settings file is not opened");
      return try_failed;
  }
  std::unique_ptr<link> c(new link());
  enTry got = openUnder(*c, phrase);
  // Written under the built-in phrase before the deployment gave its own.
  if (got == try_failed && phrase != kDefaultPhrase) got = rekeyed(*c, phrase);
  if (got == try_done) got = makeTable(*c);
  if (got == try_done) out = std::move(c);
  return got;
}

dbSysConfig::enTry dbSysConfig::rekeyed(link& c, const std::string& phrase) {
  rekeyTurn turn(path() + "-rekeying");
  if (turn.refused()) {
    // No re-key this time: the settings work on under the built-in phrase.
    ownerOnly::note(true, path() + "-rekeying",
                    "not usable: the settings file is not re-keyed this time");
    return openUnder(c, kDefaultPhrase);
  }
  // Another process re-keys now: the file is held.
  if (!turn.held()) return try_held;
  const enTry meanwhile = openUnder(c, phrase);
  if (meanwhile != try_failed) return meanwhile;
  link old;
  const enTry opened = openUnder(old, kDefaultPhrase);
  if (opened != try_done) return opened;
  const enTry copied = copyUnder(old, phrase);
  old.db.close();
  return copied == try_done ? openUnder(c, phrase) : copied;
}

dbSysConfig::enTry dbSysConfig::copyUnder(link& old, const std::string& phrase) {
  // The old file's read lock, from before the copy until the copy has
  // replaced it: no other connection commits to the old file meanwhile
  // (a writer holds the exclusive lock before it checks its file).
  if (!old.db.excuteNonQuery("BEGIN;") ||
      !old.db.excuteNonQuery("select count(*) from sqlite_master"))
    return heldNow(old.db) ? try_held : try_failed;
  const std::string copy = path() + "-new";
  enTry got = fileAt(path()) == old.file ? try_failed : try_replaced;
  if (got == try_failed) {
    unlink(copy.c_str());  // a copy an interrupted re-key left
    int rc = SQLITE_ERROR;
    {
      dbUtils fresh;
      if (fresh.open(copy.c_str(), phrase.c_str())) {
        sqlite3_backup* b =
            sqlite3_backup_init(fresh.handle(), "main", old.db.handle(), "main");
        if (b != nullptr) {
          rc = sqlite3_backup_step(b, -1);
          const int finished = sqlite3_backup_finish(b);
          rc = rc == SQLITE_DONE ? finished : rc;
        }
      }
    }
    if (rc == SQLITE_OK && durableFile::replace(copy, path())) {
      got = try_done;
    } else {
      unlink(copy.c_str());
      ownerOnly::note(true, path(), "not re-keyed: the copy under the new phrase failed");
    }
  }
  old.db.excuteNonQuery("ROLLBACK;");
  return got;
}

dbSysConfig::enTry dbSysConfig::makeTable(link& c) {
  const int known = c.db.hasTable(m_tablename);
  if (known == 1) return try_done;
  if (known < 0 || !c.db.excuteNonQuery("BEGIN EXCLUSIVE;"))
    return heldNow(c.db) ? try_held : try_failed;
  bool made = c.db.hasTable(m_tablename) == 1;
  if (!made) {
    made = c.db.excuteNonQuery(kCreate);
    for (const char* index : kIndexes) made = made && c.db.excuteNonQuery(index);
  }
  if (made && c.db.excuteNonQuery("COMMIT;")) return try_done;
  c.db.excuteNonQuery("ROLLBACK;");
  return try_failed;
}

std::unique_ptr<dbSysConfig::link> dbSysConfig::take(enTry& opened) {
  std::unique_ptr<link> c;
  {
    CLockHelper guard(&m_state, true);
    if (!m_idle.empty()) {
      c = std::move(m_idle.back());
      m_idle.pop_back();
    }
  }
  opened = try_done;
  if (c == nullptr) opened = open(c);
  return c;
}

void dbSysConfig::give(std::unique_ptr<link> c) {
  if (c == nullptr) return;
  CLockHelper guard(&m_state, true);
  if (m_idle.size() < kKeptConnections) m_idle.push_back(std::move(c));
  // else closed as c goes, after the lock
}

template <class Op>
dbSysConfig::enFile dbSysConfig::onFile(Op op, int ms) {
  // The settings file is shared with other processes: its caller holds no
  // engine lock, whether or not it comes to wait.
  lockLedger::waiting("dbSysConfig: the settings file");
  const long long deadline = nowMs() + ms;
  waitUntil bound(deadline);
  for (;;) {
    enTry got;
    std::unique_ptr<link> c = take(got);
    if (c != nullptr) got = op(*c);
    switch (got) {
      case try_done: give(std::move(c)); return file_done;
      case try_failed: return file_failed;
      case try_replaced: break;  // the file at the path is another: open it
      case try_held: give(std::move(c)); break;
    }
    const long long left = deadline - nowMs();
    if (left <= 0) return file_held;
    if (got == try_replaced) continue;
    // SQLite gives up at once where waiting could not help (two
    // connections each waiting for the other): a short pause, then again.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 5)));
  }
}

// ---- transactions --------------------------------------------------------------------

bool dbSysConfig::owes(const pairKey* key) {
  CLockHelper guard(&m_state, true);
  return key != nullptr ? m_owed.count(*key) != 0 : !m_owed.empty();
}

std::vector<dbSysConfig::pairKey> dbSysConfig::owedBut(const pairKey* skip) {
  CLockHelper guard(&m_state, true);
  std::vector<pairKey> owed;
  for (const pairKey& k : m_owed)
    if (skip == nullptr || k != *skip) owed.push_back(k);
  return owed;
}

template <class Body>
dbSysConfig::enTry dbSysConfig::writeOn(link& c, const pairKey* skip, Body body) {
  if (!c.db.excuteNonQuery("BEGIN EXCLUSIVE;")) return heldNow(c.db) ? try_held : try_failed;
  // No other connection writes the file now; a re-key that replaced it
  // before this lock was had leaves this connection on the old one.
  if (fileAt(path()) != c.file) {
    c.db.excuteNonQuery("ROLLBACK;");
    return try_replaced;
  }
  const std::vector<pairKey> owed = owedBut(skip);
  bool ok = true;
  for (const pairKey& k : owed) ok = ok && removeRows(c.db, k.first, k.second);
  ok = ok && body(c.db);
  if (!ok) {
    c.db.excuteNonQuery("ROLLBACK;");
    return try_failed;
  }
  // Owed no more from the commit on: forgotten while the exclusive lock
  // keeps every other transaction out, owed again if the commit fails.
  std::vector<pairKey> settled;
  {
    CLockHelper guard(&m_state, true);
    for (const pairKey& k : owed) settled.push_back(k);
    if (skip != nullptr && m_owed.count(*skip) != 0) settled.push_back(*skip);
    for (const pairKey& k : settled) m_owed.erase(k);
  }
  if (c.db.excuteNonQuery("COMMIT;")) return try_done;
  c.db.excuteNonQuery("ROLLBACK;");
  CLockHelper guard(&m_state, true);
  m_owed.insert(settled.begin(), settled.end());
  return try_failed;
}

bool dbSysConfig::queryRows(dbUtils& db, const pairKey* key,
                            std::vector<st_dbSysConfigBean>& out) {
  dbCommand cmd(&db, key != nullptr ? kNewest : kAllNewest);
  if (key != nullptr && !dbfields::bindAll(cmd, key->first, key->second)) return false;
  dbDataReader reader = cmd.excuteReader();
  while (reader.read()) {
    st_dbSysConfigBean cfg;
    dbfields::readSeq(reader, 0, cfg.userID, cfg.type, cfg.value);
    out.push_back(cfg);
  }
  return reader.ok();
}

dbSysConfig::enTry dbSysConfig::readOn(link& c, const pairKey* key,
                                       std::vector<st_dbSysConfigBean>& out) {
  out.clear();
  // A removal this process owes decides the pair: it lands first.
  if (owes(key))
    return writeOn(c, nullptr, [&](dbUtils& db) { return queryRows(db, key, out); });
  if (fileAt(path()) != c.file) return try_replaced;
  if (queryRows(c.db, key, out)) return try_done;
  return heldNow(c.db) ? try_held : try_failed;
}

// ---- operations -----------------------------------------------------------------------

dbSysConfig::enFile dbSysConfig::read(int64 userID, int8 type, bool& found,
                                      std::string& value) {
  const pairKey key(userID, type);
  std::vector<st_dbSysConfigBean> rows;
  const enFile got = onFile([&](link& c) { return readOn(c, &key, rows); });
  found = got == file_done && !rows.empty();
  value = found ? rows.front().value : std::string();
  return got;
}

dbSysConfig::enFile dbSysConfig::set(const st_dbSysConfigBean& row) {
  const pairKey key(row.userID, row.type);
  return onFile(
      [&](link& c) { return writeOn(c, &key, [&](dbUtils& db) { return setRow(db, row); }); });
}

dbSysConfig::enFile dbSysConfig::keepFirst(const st_dbSysConfigBean& row, std::string& stored,
                                           bool* added) {
  bool made = false;
  const enFile got = onFile([&](link& c) {
    return writeOn(c, nullptr, [&](dbUtils& db) {
      const pairKey key(row.userID, row.type);
      std::vector<st_dbSysConfigBean> rows;
      if (!queryRows(db, &key, rows)) return false;
      made = rows.empty();
      stored = made ? row.value : rows.front().value;
      return !made || putRow(db, row, 0);
    });
  });
  if (added != nullptr) *added = got == file_done && made;
  return got;
}

dbSysConfig::enFile dbSysConfig::remove(int64 userID, int8 type) {
  const pairKey key(userID, type);
  const enFile got = onFile([&](link& c) {
    return writeOn(c, &key, [&](dbUtils& db) { return removeRows(db, userID, type); });
  });
  if (got == file_held) {
    {
      CLockHelper guard(&m_state, true);
      m_owed.insert(key);
    }
    ownerOnly::note(true, path(),
                    "held by another process: a removal of a setting is owed, tried again "
                    "later (user " +
                        std::to_string(userID) + ", type " +
                        std::to_string(static_cast<int>(type)) + ")");
  }
  return got;
}

bool dbSysConfig::settleOwed(int ms, const char* when) {
  const size_t owed = owedBut(nullptr).size();
  if (owed == 0) return true;
  onFile([&](link& c) { return writeOn(c, nullptr, [](dbUtils&) { return true; }); }, ms);
  const size_t left = owedBut(nullptr).size();
  ownerOnly::note(left != 0, path(),
                  left == 0 ? std::to_string(owed) + " owed removals landed " + when
                            : std::to_string(left) + " owed removals did not land " + when);
  return left == 0;
}

// ---- the int forms ---------------------------------------------------------------------

bool dbSysConfig::request(eFunctType type, void* data, void* extra) {
  // The keyed codes take the pair {userID, type} in extra.
  if (type == eGetData || type == eIsFindSysConfig || type == eDeleteData) {
    const std::vector<int64>* key = pairArg(extra);
    if (key == nullptr) return false;
    int8 kind = static_cast<int8>((*key)[1]);
    if (type == eIsFindSysConfig) return isfindSysConfig((*key)[0], kind) == 1;
    if (type == eDeleteData) return deleteSysConfig((*key)[0], kind) == 1;
    return data != nullptr &&
           getSysConfig((*key)[0], kind, *static_cast<st_dbSysConfigBean*>(data)) == 1;
  }
  typedef dbRequestTable<dbSysConfig> T;
  static const T::Row kRows[] = {
      {eGetAllDatas, T::onData<&dbSysConfig::getAllSysConfigs>},
      {eUpdateData, T::onData<&dbSysConfig::updateSysConfig>},
      {eInsertData, T::onData<&dbSysConfig::insertSysConfig>},
      {eSetData, T::onData<&dbSysConfig::setSysConfig>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbSysConfig::getSysConfig(int64 userID, int8 type, st_dbSysConfigBean& cfg) {
  bool found = false;
  std::string value;
  if (read(userID, type, found, value) != file_done) return 0;
  if (found) {
    cfg.userID = userID;
    cfg.type = type;
    cfg.value = value;
  }
  return 1;
}

int dbSysConfig::getAllSysConfigs(std::vector<st_dbSysConfigBean>& out) {
  std::vector<st_dbSysConfigBean> rows;
  if (onFile([&](link& c) { return readOn(c, nullptr, rows); }) != file_done) return 0;
  out.insert(out.end(), rows.begin(), rows.end());
  return 1;
}

int dbSysConfig::updateSysConfig(const st_dbSysConfigBean& cfg) {
  return onFile([&](link& c) {
           return writeOn(c, nullptr, [&](dbUtils& db) {
             int64 id = 0;
             return newestId(db, cfg.userID, cfg.type, id) && (id == 0 || putRow(db, cfg, id));
           });
         }) == file_done
             ? 1
             : 0;
}

int dbSysConfig::insertSysConfig(const st_dbSysConfigBean& cfg) {
  std::string stored;
  bool added = false;
  keepFirst(cfg, stored, &added);
  return added ? 1 : 0;
}

int dbSysConfig::setSysConfig(const st_dbSysConfigBean& cfg) {
  return set(cfg) == file_done ? 1 : 0;
}

int dbSysConfig::isfindSysConfig(int64 userID, int8 type) {
  bool found = false;
  std::string value;
  return read(userID, type, found, value) == file_done && found ? 1 : 0;
}

int dbSysConfig::deleteSysConfig(int64 userID, int8 type) {
  return remove(userID, type) == file_done ? 1 : 0;
}

void dbSysConfig::print(FILE* out) {
  if (out == nullptr) return;
  std::vector<st_dbSysConfigBean> rows;
  getAllSysConfigs(rows);
  fprintf(out, "========================print start=========================\n");
  for (const st_dbSysConfigBean& cfg : rows) {
    fprintf(out, "**** %lld: %d , %s\n", static_cast<long long>(cfg.userID),
            static_cast<int>(cfg.type), isSecretType(cfg.type) ? kMask : cfg.value.c_str());
  }
  fprintf(out, "========================print finish=========================\n");
}

}  // namespace imsdk
