// dbSysConfig: the process-wide settings file and its sys_config rows.
#include "dbMgr/dbSysConfig/dbSysConfig.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <set>

#include "common/durableFile.h"
#include "common/lockLedger.h"
#include "common/ownerOnly.h"
#include "common/processWide.h"
#include "common/queueLock.h"
#include "common/threadSafety.h"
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

// ---- the process's state ----------------------------------------------------------------

namespace {

// The turns on a process's connection, given in the order they are asked
// for, so that no operation is passed over past its bound while others
// keep coming; each is asked for within a time. The lock ledger knows a
// turn held as a connection's turn: the waits of its use (SQLite's busy
// handler, the pause between tries) may hold it, no other waiting point.
class IM_CAPABILITY("turn") fairTurn {
 public:
  // True once the turn is the caller's, within ms (0 or less: only when
  // it is free now, and none is waiting for it).
  bool takeWithin(int ms) IM_TRY_ACQUIRE(true) {
    lockLedger::taking(this, __FILE__, __LINE__, lockLedger::turn);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    queueLock::held guard(m_lock);
    const uint64_t mine = m_issued++;
    while (!ours(mine)) {
      if (m_changed.wait_until(m_lock, until) == std::cv_status::timeout && !ours(mine)) {
        m_abandoned.insert(mine);
        return false;
      }
    }
    lockLedger::held(this, __FILE__, __LINE__, lockLedger::turn);
    return true;
  }
  void give() IM_RELEASE() {
    lockLedger::released(this);
    {
      queueLock::held guard(m_lock);
      ++m_next;
    }
    m_changed.notify_all();
  }

 private:
  // Whether mine is served now: the turns given up before it are passed.
  bool ours(uint64_t mine) IM_REQUIRES(m_lock) {
    while (m_abandoned.erase(m_next) != 0) ++m_next;
    return m_next == mine;
  }

  queueLock m_lock;
  std::condition_variable_any m_changed;
  uint64_t m_issued IM_GUARDED_BY(m_lock) = 0;           // the next turn asked for
  uint64_t m_next IM_GUARDED_BY(m_lock) = 0;             // the turn served now, or next
  std::set<uint64_t> m_abandoned IM_GUARDED_BY(m_lock);  // asked for, given up
};

}  // namespace

struct dbSysConfig::owedRemoval {
  uint64_t serial;  // which one, for crossing it off
  int64 userID;
  int8 type;
  int64 upTo;  // the newest row id the process had seen when it was asked
};

// What a process keeps of the file: its one connection, taken in turns
// (the wait for the turn is part of an operation's bound), the removals it
// owes and the newest row id it has seen in the file.
struct dbSysConfig::processState {
  explicit processState(pid_t id) : pid(id) {}
  const pid_t pid;
  fairTurn turn;
  dbUtils db IM_GUARDED_BY(turn);
  // Held around a few instructions only.
  CLocker owedLock{lockLedger::innermost};
  std::vector<owedRemoval> owed IM_GUARDED_BY(owedLock);
  uint64_t nextSerial IM_GUARDED_BY(owedLock) = 1;
  int64 seen IM_GUARDED_BY(owedLock) = 0;

  std::vector<owedRemoval> owedNow() IM_EXCLUDES(owedLock) {
    CLockHelper guard(&owedLock, true);
    return owed;
  }
  // Whether a removal of one of keys (of any pair, for null) is owed.
  bool owes(const std::vector<pairKey>* keys) IM_EXCLUDES(owedLock) {
    CLockHelper guard(&owedLock, true);
    for (const owedRemoval& o : owed) {
      if (keys == nullptr) return true;
      for (const pairKey& k : *keys)
        if (k.first == o.userID && k.second == o.type) return true;
    }
    return false;
  }
  void saw(int64 newest) IM_EXCLUDES(owedLock) {
    CLockHelper guard(&owedLock, true);
    seen = std::max(seen, newest);
  }
  // Owes the removal of the pair's rows seen so far.
  void owe(int64 userID, int8 type) IM_EXCLUDES(owedLock) {
    CLockHelper guard(&owedLock, true);
    owed.push_back(owedRemoval{nextSerial++, userID, type, seen});
  }
  // landed no longer owed; how many are left.
  size_t crossOff(const std::vector<owedRemoval>& landed) IM_EXCLUDES(owedLock) {
    CLockHelper guard(&owedLock, true);
    for (const owedRemoval& l : landed)
      owed.erase(std::remove_if(owed.begin(), owed.end(),
                                [&](const owedRemoval& o) { return o.serial == l.serial; }),
                 owed.end());
    return owed.size();
  }
};

namespace {

// The states a child made by fork found of its parent: never used, closed
// or freed in the child (the parent's connection and turn are the
// parent's), only kept.
struct forsakenStates {
  CLocker lock{lockLedger::innermost};
  std::vector<const void*> kept IM_GUARDED_BY(lock);
};

// The stores that owe removals, given their last tries as the process
// exits.
struct owingStores {
  CLocker lock{lockLedger::innermost};
  std::set<dbSysConfig*> stores IM_GUARDED_BY(lock);
  bool hooked IM_GUARDED_BY(lock) = false;
};

void lastTriesAtExit() {
  owingStores& o = processWide<owingStores>();
  std::set<dbSysConfig*> stores;
  {
    CLockHelper guard(&o.lock, true);
    stores = o.stores;
  }
  // Each store checks the process id: a child made by fork owes nothing.
  for (dbSysConfig* store : stores)
    store->settleOwed(dbSysConfig::kLastTriesMs, "at exit", true);
}

// Why the calling thread's last operation failed (dbSysConfig::failure).
thread_local char t_failure[160];

void failedFor(const char* why) { snprintf(t_failure, sizeof t_failure, "%s", why); }

// The calling thread's oneBound (null: none).
thread_local dbSysConfig::oneBound* t_oneBound = nullptr;

// The outcome of a statement that failed on db: held when another
// connection held the file, else failed (and why, kept for failure()).
dbSysConfig::enFile failedOn(dbUtils& db) {
  const int rc = sqlite3_errcode(db.handle()) & 0xff;
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return dbSysConfig::file_held;
  failedFor(db.GetLastErrorMsg());
  return dbSysConfig::file_failed;
}

// Whether db's file - the one its descriptor has open - is no longer the
// one at its path (replaced, or gone).
bool moved(dbUtils& db) {
  int gone = 0;
  return sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &gone) !=
             SQLITE_OK ||
         gone != 0;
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

// An owed removal: the pair's rows it meant, none written after it.
bool removeOwed(dbUtils& db, int64 userID, int8 type, int64 upTo) {
  dbCommand cmd(&db, "delete from sys_config where userID = ? and type = ? and _id <= ?");
  return dbfields::bindAll(cmd, userID, type, upTo) && cmd.excute();
}

// The newest row id in the file (0: no row); false when it cannot be read.
bool newestRow(dbUtils& db, int64& id) {
  dbDataReader reader = db.excuteQuery("select max(_id) from sys_config");
  id = 0;
  if (reader.read()) reader.getColumnValue(0, id);
  return reader.ok();
}

// The pair holds row.value in one new row (its id greater than any row's
// before: a row written later is told from every earlier one).
bool setRow(dbUtils& db, const st_dbSysConfigBean& row) {
  dbCommand insert(&db, "insert into sys_config(userID,type,value) values(?,?,?)");
  return removeRows(db, row.userID, row.type) &&
         dbfields::bindAll(insert, row.userID, row.type, row.value) && insert.excute();
}

bool queryRows(dbUtils& db, const std::vector<dbSysConfig::pairKey>* keys,
               std::vector<st_dbSysConfigBean>& out) {
  auto readAll = [&](dbCommand& cmd) {
    dbDataReader reader = cmd.excuteReader();
    while (reader.read()) {
      st_dbSysConfigBean cfg;
      dbfields::readSeq(reader, 0, cfg.userID, cfg.type, cfg.value);
      out.push_back(cfg);
    }
    return reader.ok();
  };
  if (keys == nullptr) {
    dbCommand all(&db, kAllNewest);
    return readAll(all);
  }
  for (const dbSysConfig::pairKey& k : *keys) {
    dbCommand one(&db, kNewest);
    if (!dbfields::bindAll(one, k.first, k.second) || !readAll(one)) return false;
  }
  return true;
}

}  // namespace

dbSysConfig::dbSysConfig(const std::string& rootPath)
    : dbRowStore(nullptr, "sys_config", kCreate, "userID:type"),
      m_root(rootPath),
      m_here(new processState(getpid())) {}

dbSysConfig::~dbSysConfig() {
  settleOwed(kLastTriesMs, "as the settings store closes", true);
  {
    owingStores& o = processWide<owingStores>();
    CLockHelper guard(&o.lock, true);
    o.stores.erase(this);
  }
  processState* s = m_here.load();
  if (s->pid == getpid())
    delete s;
  else
    forsake(s);
}

void dbSysConfig::forsake(processState* parents) {
  forsakenStates& f = processWide<forsakenStates>();
  CLockHelper guard(&f.lock, true);
  f.kept.push_back(parents);
}

dbSysConfig::processState& dbSysConfig::here() {
  const pid_t pid = getpid();
  processState* s = m_here.load();
  while (s->pid != pid) {
    processState* fresh = new processState(pid);
    if (m_here.compare_exchange_strong(s, fresh)) {
      forsake(s);
      return *fresh;
    }
    delete fresh;  // s is now what another thread of the child made
  }
  return *s;
}

std::string dbSysConfig::failure() { return t_failure; }

dbSysConfig::oneBound::oneBound() : m_active(t_oneBound == nullptr) {
  if (m_active) t_oneBound = this;
}

dbSysConfig::oneBound::~oneBound() { end(); }

void dbSysConfig::oneBound::end() {
  if (m_active) t_oneBound = nullptr;
  m_active = false;
}

// ---- connections -------------------------------------------------------------------

dbSysConfig::enFile dbSysConfig::openUnder(dbUtils& db, const std::string& phrase) {
  if (!db.open(path().c_str(), phrase.c_str())) {
    failedFor("it cannot be opened");
    return file_failed;
  }
  db.setBusyWait(dbUtils::busyPolls);
  // A wrong phrase or a damaged file shows on the first read.
  if (!db.excuteNonQuery("select count(*) from sqlite_master")) {
    const enFile got = failedOn(db);
    db.close();
    return got;
  }
  // Replaced as it opened: the file at the path is another one, opened
  // on the next try.
  if (moved(db)) {
    db.close();
    return file_held;
  }
  return file_done;
}

dbSysConfig::enFile dbSysConfig::open(dbUtils& db) {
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
      failedFor("its key file is refused");
      return file_failed;
  }
  enFile got = openUnder(db, phrase);
  // Written under the built-in phrase before the deployment gave its own.
  if (got == file_failed && phrase != kDefaultPhrase) got = rekeyed(db, phrase);
  if (got == file_done) got = makeTable(db);
  if (got != file_done) db.close();
  return got;
}

dbSysConfig::enFile dbSysConfig::rekeyed(dbUtils& db, const std::string& phrase) {
  rekeyTurn turn(path() + "-rekeying");
  if (turn.refused()) {
    // No re-key this time: the settings work on under the built-in phrase.
    ownerOnly::note(true, path() + "-rekeying",
                    "not usable: the settings file is not re-keyed this time");
    return openUnder(db, kDefaultPhrase);
  }
  // Another process re-keys now: the file is held.
  if (!turn.held()) return file_held;
  const enFile meanwhile = openUnder(db, phrase);
  if (meanwhile != file_failed) return meanwhile;
  dbUtils old;
  const enFile opened = openUnder(old, kDefaultPhrase);
  if (opened != file_done) return opened;
  const enFile copied = copyUnder(old, phrase);
  old.close();
  return copied == file_done ? openUnder(db, phrase) : copied;
}

dbSysConfig::enFile dbSysConfig::copyUnder(dbUtils& old, const std::string& phrase) {
  // The old file's read lock, from before the copy until the copy has
  // replaced it: no other connection commits to the old file meanwhile
  // (a writer holds the exclusive lock before it checks its file).
  if (!old.excuteNonQuery("BEGIN;") ||
      !old.excuteNonQuery("select count(*) from sqlite_master"))
    return failedOn(old);
  const std::string copy = path() + "-new";
  // Replaced meanwhile: the file at the path is opened on the next try.
  enFile got = moved(old) ? file_held : file_failed;
  if (got == file_failed) {
    unlink(copy.c_str());  // a copy an interrupted re-key left
    int rc = SQLITE_ERROR;
    {
      dbUtils fresh;
      if (fresh.open(copy.c_str(), phrase.c_str())) {
        sqlite3_backup* b = sqlite3_backup_init(fresh.handle(), "main", old.handle(), "main");
        if (b != nullptr) {
          rc = sqlite3_backup_step(b, -1);
          const int finished = sqlite3_backup_finish(b);
          rc = rc == SQLITE_DONE ? finished : rc;
        }
      }
    }
    if (rc == SQLITE_OK && durableFile::replace(copy, path())) {
      got = file_done;
    } else {
      unlink(copy.c_str());
      failedFor("it could not be re-keyed");
      ownerOnly::note(true, path(), "not re-keyed: the copy under the new phrase failed");
    }
  }
  old.excuteNonQuery("ROLLBACK;");
  return got;
}

dbSysConfig::enFile dbSysConfig::makeTable(dbUtils& db) {
  const int known = db.hasTable(m_tablename);
  if (known == 1) return file_done;
  if (known < 0 || !db.excuteNonQuery("BEGIN EXCLUSIVE;")) return failedOn(db);
  bool made = db.hasTable(m_tablename) == 1;
  if (!made) {
    made = db.excuteNonQuery(kCreate);
    for (const char* index : kIndexes) made = made && db.excuteNonQuery(index);
  }
  if (made && db.excuteNonQuery("COMMIT;")) return file_done;
  const enFile got = failedOn(db);
  db.excuteNonQuery("ROLLBACK;");
  return got;
}

template <class Op>
dbSysConfig::enFile dbSysConfig::onFile(Op op, int ms) {
  // The settings file is shared with other processes: its caller holds no
  // engine lock, whether or not it comes to wait.
  lockLedger::waiting("dbSysConfig: the settings file");
  processState& s = here();
  oneBound* shared = t_oneBound;
  const int allowed = shared != nullptr && shared->m_waited ? 0 : ms;
  struct accounted {
    oneBound* shared;
    const int64 start;
    const int allowed;
    enFile got = file_held;
    ~accounted() {
      if (shared == nullptr) return;
      shared->m_spent += tools::get_Startmsec() - start;
      if (got == file_held && allowed > 0) shared->m_waited = true;
    }
  } account{shared, tools::get_Startmsec(), allowed};
  dbUtils::busyBound bound(allowed);
  // The process's other operations first, within the same bound.
  if (!s.turn.takeWithin(allowed)) return file_held;
  enFile& got = account.got;
  for (;;) {
    got = s.db.isOpen() ? file_done : open(s.db);
    if (got == file_done) got = op(s, s.db);
    if (got != file_held || dbUtils::busyBound::spent()) break;
    // The file at the path was replaced (the connection was closed, the
    // next try opens that one), or SQLite gave up where waiting could not
    // help (two connections each waiting for the other): a short pause.
    lockLedger::waitingUnderTurn("dbSysConfig: a pause between tries");
    sqlite3_sleep(5);
  }
  s.turn.give();
  return got;
}

// ---- transactions --------------------------------------------------------------------

template <class Body>
dbSysConfig::enFile dbSysConfig::writeOn(processState& s, dbUtils& db, Body body,
                                         const char* when) {
  if (!db.excuteNonQuery("BEGIN EXCLUSIVE;")) return failedOn(db);
  // No other connection writes the file now; a re-key that replaced it
  // before this lock was had leaves this connection on the old one: the
  // file at the path is opened on the next try.
  if (moved(db)) {
    db.excuteNonQuery("ROLLBACK;");
    db.close();
    return file_held;
  }
  const std::vector<owedRemoval> owed = s.owedNow();
  bool ok = true;
  for (const owedRemoval& o : owed) ok = ok && removeOwed(db, o.userID, o.type, o.upTo);
  int64 newest = 0;
  ok = ok && body(db) && newestRow(db, newest);
  if (!ok || !db.excuteNonQuery("COMMIT;")) {
    const enFile got = failedOn(db);
    db.excuteNonQuery("ROLLBACK;");
    return got;
  }
  s.saw(newest);
  if (!owed.empty()) {
    s.crossOff(owed);
    ownerOnly::note(false, path(),
                    std::to_string(owed.size()) + " owed removal" +
                        (owed.size() == 1 ? "" : "s") + " of settings landed " + when);
  }
  return file_done;
}

dbSysConfig::enFile dbSysConfig::readOn(processState& s, dbUtils& db,
                                        const std::vector<pairKey>* keys,
                                        std::vector<st_dbSysConfigBean>& out) {
  out.clear();
  // A removal this process owes decides its pair: it lands first.
  if (s.owes(keys)) return writeOn(s, db, [&](dbUtils& d) { return queryRows(d, keys, out); });
  if (!db.excuteNonQuery("BEGIN;")) return failedOn(db);
  int64 newest = 0;
  const bool read = queryRows(db, keys, out) && newestRow(db, newest);
  const enFile got = read ? file_done : failedOn(db);
  db.excuteNonQuery("ROLLBACK;");
  // Read from a file since replaced: read again from the one at the path.
  if (got == file_done && moved(db)) {
    db.close();
    return file_held;
  }
  if (got == file_done) s.saw(newest);
  return got;
}

// ---- operations -----------------------------------------------------------------------

dbSysConfig::enFile dbSysConfig::read(int64 userID, int8 type, bool& found,
                                      std::string& value) {
  std::vector<st_dbSysConfigBean> rows;
  const enFile got = readEach({pairKey(userID, type)}, rows);
  found = got == file_done && !rows.empty();
  value = found ? rows.front().value : std::string();
  return got;
}

dbSysConfig::enFile dbSysConfig::readEach(const std::vector<pairKey>& keys,
                                          std::vector<st_dbSysConfigBean>& out) {
  std::vector<st_dbSysConfigBean> rows;
  const enFile got =
      onFile([&](processState& s, dbUtils& db) { return readOn(s, db, &keys, rows); });
  out.insert(out.end(), rows.begin(), rows.end());
  return got;
}

dbSysConfig::enFile dbSysConfig::set(const st_dbSysConfigBean& row) { return setEach({row}); }

dbSysConfig::enFile dbSysConfig::setEach(const std::vector<st_dbSysConfigBean>& rows) {
  return onFile([&](processState& s, dbUtils& db) {
    return writeOn(s, db, [&](dbUtils& d) {
      for (const st_dbSysConfigBean& row : rows)
        if (!setRow(d, row)) return false;
      return true;
    });
  });
}

dbSysConfig::enFile dbSysConfig::keepFirst(const st_dbSysConfigBean& row, std::string& stored,
                                           bool* added) {
  bool made = false;
  const enFile got = onFile([&](processState& s, dbUtils& db) {
    return writeOn(s, db, [&](dbUtils& d) {
      const std::vector<pairKey> key{pairKey(row.userID, row.type)};
      std::vector<st_dbSysConfigBean> rows;
      if (!queryRows(d, &key, rows)) return false;
      made = rows.empty();
      stored = made ? row.value : rows.front().value;
      return !made || setRow(d, row);
    });
  });
  if (added != nullptr) *added = got == file_done && made;
  return got;
}

dbSysConfig::enFile dbSysConfig::remove(int64 userID, int8 type) {
  const enFile got = onFile([&](processState& s, dbUtils& db) {
    return writeOn(s, db, [&](dbUtils& d) { return removeRows(d, userID, type); });
  });
  if (got != file_done) {
    here().owe(userID, type);
    owesAtExit();
  }
  return got;
}

void dbSysConfig::owesAtExit() {
  owingStores& o = processWide<owingStores>();
  bool hook = false;
  {
    CLockHelper guard(&o.lock, true);
    o.stores.insert(this);
    hook = !std::exchange(o.hooked, true);
  }
  if (hook) std::atexit(lastTriesAtExit);
}

bool dbSysConfig::settleOwed(int ms, const char* when, bool final) {
  processState& s = here();
  if (!s.owes(nullptr)) return true;
  onFile(
      [&](processState& st, dbUtils& db) {
        return writeOn(
            st, db, [](dbUtils&) { return true; }, when);
      },
      ms);
  const size_t left = s.owedNow().size();
  if (left != 0 && final)
    ownerOnly::note(true, path(),
                    std::to_string(left) + " owed removal" + (left == 1 ? "" : "s") +
                        " of settings never landed (" + when + ")");
  return left == 0;
}

// ---- the int forms ---------------------------------------------------------------------

namespace {

const std::vector<int64>* pairArg(void* extra) {
  const std::vector<int64>* v = static_cast<const std::vector<int64>*>(extra);
  return v != nullptr && v->size() == 2 ? v : nullptr;
}

}  // namespace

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
  const enFile got =
      onFile([&](processState& s, dbUtils& db) { return readOn(s, db, nullptr, rows); });
  if (got != file_done) return 0;
  out.insert(out.end(), rows.begin(), rows.end());
  return 1;
}

int dbSysConfig::updateSysConfig(const st_dbSysConfigBean& cfg) {
  const enFile got = onFile([&](processState& s, dbUtils& db) {
    return writeOn(s, db, [&](dbUtils& d) {
      const std::vector<pairKey> key{pairKey(cfg.userID, cfg.type)};
      std::vector<st_dbSysConfigBean> rows;
      return queryRows(d, &key, rows) && (rows.empty() || setRow(d, cfg));
    });
  });
  return got == file_done ? 1 : 0;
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
