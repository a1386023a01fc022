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

#include "common/lockLedger.h"
#include "common/ownerOnly.h"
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
  size_t got = 0;
  bool failed = false;
  while (got < text.size()) {
    ssize_t n = ::read(fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  const bool filled = got == text.size();  // more may follow
  text.resize(got);
  if (failed) {
    why = "cannot be read";
    return key_refused;
  }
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

bool dbSysConfig::openUnder(dbUtils& db, const std::string& path, const std::string& phrase,
                            bool* busy) {
  // A wrong phrase or a damaged file shows on the first read.
  if (db.open(path.c_str(), phrase.c_str()) &&
      db.excuteNonQuery("select count(*) from sqlite_master"))
    return true;
  if (busy != nullptr && db.isOpen() && (sqlite3_errcode(db.handle()) & 0xff) == SQLITE_BUSY)
    *busy = true;
  db.close();
  return false;
}

bool dbSysConfig::isSecretType(int type) {
  return type == 1 || type == 2 || type == cfg_lastTicket || type == cfg_localUserToken ||
         type == cfg_p1ForofflineLogin;
}

namespace {

// The identity of the file at path now; {0, 0} when there is none.
std::pair<dev_t, ino_t> fileAt(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::make_pair(dev_t(0), ino_t(0));
  return std::make_pair(st.st_dev, st.st_ino);
}

// An exclusive hold of the re-key among the processes of a root, without
// waiting: held() is false while another process re-keys.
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

 private:
  int m_fd;
  bool m_held;
};

}  // namespace

dbUtils* dbSysConfig::openFile(const std::string& rootPath, std::pair<dev_t, ino_t>* file,
                               bool* later) {
  const std::string path = rootPath + "public/imsys.db";
  std::string phrase, why;
  switch (readKeyFile(rootPath, phrase, why)) {
    case key_taken:
      ownerOnly::note(false, rootPath + kKeyFile, "settings phrase taken");
      break;
    case key_none:
      phrase = kDefaultPhrase;
      ownerOnly::note(false, rootPath + kKeyFile,
                      "none: the built-in settings phrase is used");
      break;
    default:
      // Neither opened nor re-keyed under a phrase the deployment did not
      // mean: the settings stay as they are until the key file is mended.
      ownerOnly::note(true, rootPath + kKeyFile, why + "; the settings file is not opened");
      return nullptr;
  }
  // A file another process holds fails at once: opened at a later use.
  dbUtils::busyBound noWait(0);
  std::unique_ptr<dbUtils> db(new dbUtils());
  if (openUnder(*db, path, phrase, later)) {
    *file = fileAt(path);
    return db.release();
  }
  if (phrase == kDefaultPhrase || *later) return nullptr;
  // Written under the built-in phrase before the deployment gave its own:
  // it moves to the deployment's phrase now, by one process of the root at
  // a time; the others open it at a later use.
  rekeyTurn turn(path + "-rekeying");
  *later = !turn.held();
  if (*later) return nullptr;
  if (openUnder(*db, path, phrase, later)) {  // re-keyed meanwhile
    *file = fileAt(path);
    return db.release();
  }
  if (*later || !openUnder(*db, path, kDefaultPhrase, later)) return nullptr;
  if (!db->rekey(phrase.c_str())) {
    *later = true;  // another process holds the file: at a later use
    return nullptr;
  }
  *file = fileAt(path);
  return db.release();
}

dbSysConfig::dbSysConfig(const std::string& rootPath)
    : dbRowStore(nullptr, "sys_config", kCreate, "userID:type"), m_root(rootPath) {
  CLockHelper guard(&m_use, true);
  connect();
}

dbSysConfig::~dbSysConfig() {
  {
    std::lock_guard<std::mutex> wake(m_retryLock);
    m_closing = true;
  }
  m_retryWake.notify_all();
  if (m_retrier.joinable()) m_retrier.join();
  // The kept writes' last tries, waiting between them with no lock held.
  int waited = 0, step = kFirstRetryMs;
  for (;;) {
    {
      CLockHelper guard(&m_use, true);
      if (flush() || (m_db == nullptr && !m_later) || waited >= kCloseRetryMs) {
        if (!m_kept.empty())
          ownerOnly::note(true, m_root + "public/imsys.db",
                          std::to_string(m_kept.size()) + " settings writes never landed");
        delete m_db;  // closes the connection
        m_db = nullptr;
        return;
      }
    }
    lockLedger::waiting("dbSysConfig: kept writes at the close");
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
    waited += step;
    step = std::min(step * 2, kRetryCeilingMs);
  }
}

bool dbSysConfig::connect() {
  const std::string path = m_root + "public/imsys.db";
  if (m_db != nullptr && fileAt(path) == m_file) return true;
  // None yet, or one on a file another process replaced since.
  delete m_db;
  m_later = false;
  m_db = openFile(m_root, &m_file, &m_later);
  if (m_db == nullptr) return false;
  forgetMade();
  dbUtils::busyBound noWait(0);
  initTable();
  return true;
}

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
  CLockHelper guard(&m_use, true);
  return readPair(userID, type, cfg);
}

int dbSysConfig::getAllSysConfigs(std::vector<st_dbSysConfigBean>& out) {
  CLockHelper guard(&m_use, true);
  return readAll(out);
}

int dbSysConfig::updateSysConfig(const st_dbSysConfigBean& cfg) {
  CLockHelper guard(&m_use, true);
  return keep(keptWrite{w_update, cfg});
}

int dbSysConfig::insertSysConfig(const st_dbSysConfigBean& cfg) {
  CLockHelper guard(&m_use, true);
  return keep(keptWrite{w_insert, cfg});
}

int dbSysConfig::setSysConfig(const st_dbSysConfigBean& cfg) {
  CLockHelper guard(&m_use, true);
  return keep(keptWrite{w_set, cfg});
}

int dbSysConfig::isfindSysConfig(int64 userID, int8 type) {
  CLockHelper guard(&m_use, true);
  st_dbSysConfigBean cfg;
  cfg.userID = -1;
  readPair(userID, type, cfg);
  return cfg.userID == userID && cfg.type == type ? 1 : 0;
}

int dbSysConfig::deleteSysConfig(int64 userID, int8 type) {
  CLockHelper guard(&m_use, true);
  keptWrite w{w_delete, st_dbSysConfigBean()};
  w.row.userID = userID;
  w.row.type = type;
  return keep(w);
}

int dbSysConfig::keep(const keptWrite& w) {
  if (!connect() && !m_later && m_kept.empty()) return 0;
  const pairKey key(w.row.userID, w.row.type);
  // A later set or removal of a pair decides it: earlier kept ones go.
  if (w.kind == w_set || w.kind == w_delete) {
    std::vector<keptWrite> left;
    for (const keptWrite& k : m_kept)
      if (pairKey(k.row.userID, k.row.type) != key) left.push_back(k);
    m_kept.swap(left);
  }
  m_kept.push_back(w);
  if (!flush()) retryLater();
  return 1;
}

bool dbSysConfig::flush() {
  if (m_kept.empty()) return true;
  if (!connect()) return false;
  dbUtils::busyBound noWait(0);
  dbUtils* db = usableDb();
  if (db == nullptr) return false;
  {
    // Every write and the commit fail at once on a file another process
    // holds; the transaction then rolls back and the writes stay kept.
    DbTranscationHelper tx(db, DbTranscationHelper::rollbackOnExit);
    for (const keptWrite& w : m_kept)
      if (!apply(w)) return false;
    if (!tx.commit()) return false;
  }
  for (const keptWrite& w : m_kept)
    m_seen[pairKey(w.row.userID, w.row.type)] =
        std::make_pair(w.kind != w_delete, w.kind != w_delete ? w.row.value : std::string());
  m_kept.clear();
  return true;
}

bool dbSysConfig::apply(const keptWrite& w) {
  const st_dbSysConfigBean& r = w.row;
  switch (w.kind) {
    case w_set: {
      std::vector<st_dbSysConfigBean> rows;
      const pairKey key(r.userID, r.type);
      if (!queryRows(sql("select userID, type, value from %s where userID = ? and type = ?"),
                     &key, rows))
        return false;
      return (rows.empty() ? insert(r) : update(r)) == 1;
    }
    case w_update: return update(r) == 1;
    case w_insert: return insert(r) == 1;
    default:
      return runOne(sql("delete from %s where userID = ? and type = ?"),
                    [&](dbCommand& c) { return dbfields::bindAll(c, r.userID, r.type); }) == 1;
  }
}

bool dbSysConfig::keptValue(const pairKey& key, bool& found, std::string& value) {
  bool decided = false;
  for (const keptWrite& w : m_kept) {
    if (pairKey(w.row.userID, w.row.type) != key) continue;
    decided = true;
    found = w.kind != w_delete;
    value = found ? w.row.value : std::string();
  }
  return decided;
}

void dbSysConfig::retryLater() {
  {
    std::lock_guard<std::mutex> wake(m_retryLock);
    m_retryAsked = true;
  }
  m_retryWake.notify_all();
  if (!m_retrier.joinable()) m_retrier = std::thread(&dbSysConfig::retryLoop, this);
}

void dbSysConfig::retryLoop() {
  int step = kFirstRetryMs;
  std::unique_lock<std::mutex> wake(m_retryLock);
  for (;;) {
    lockLedger::waiting("dbSysConfig: kept writes");
    if (m_retryAsked)
      m_retryWake.wait_for(wake, std::chrono::milliseconds(step),
                           [this] { return m_closing; });
    else
      m_retryWake.wait(wake, [this] { return m_closing || m_retryAsked; });
    if (m_closing) return;
    m_retryAsked = false;
    wake.unlock();
    bool landed;
    {
      CLockHelper guard(&m_use, true);
      landed = flush();
    }
    wake.lock();
    if (landed) {
      step = kFirstRetryMs;
    } else {
      m_retryAsked = true;
      step = std::min(step * 2, kRetryCeilingMs);
    }
  }
}

bool dbSysConfig::queryRows(const std::string& text, const pairKey* key,
                            std::vector<st_dbSysConfigBean>& out) {
  dbUtils* db = usableDb();
  if (db == nullptr) return false;
  dbUtils::busyBound noWait(0);
  dbCommand cmd(db, text.c_str());
  if (key != nullptr && !dbfields::bindAll(cmd, key->first, key->second)) return false;
  dbDataReader reader = cmd.excuteReader();
  while (reader.read()) {
    st_dbSysConfigBean cfg;
    dbfields::readSeq(reader, 0, cfg.userID, cfg.type, cfg.value);
    out.push_back(cfg);
  }
  return reader.ok();
}

int dbSysConfig::readPair(int64 userID, int8 type, st_dbSysConfigBean& cfg) {
  if (!connect() && !m_later && m_kept.empty()) return 0;
  if (!m_kept.empty()) flush();
  const pairKey key(userID, type);
  bool found = false;
  std::string value;
  std::vector<st_dbSysConfigBean> rows;
  if (keptValue(key, found, value)) {
  } else if (queryRows(sql("select userID, type, value from %s where userID = ? and type = ?"),
                       &key, rows)) {
    found = !rows.empty();
    value = found ? rows.front().value : std::string();
    m_seen[key] = std::make_pair(found, value);
  } else {
    // The file is held by another process now: what was seen last.
    auto seen = m_seen.find(key);
    found = seen != m_seen.end() && seen->second.first;
    value = found ? seen->second.second : std::string();
  }
  if (found) {
    cfg.userID = userID;
    cfg.type = type;
    cfg.value = value;
  }
  return 1;
}

int dbSysConfig::readAll(std::vector<st_dbSysConfigBean>& out) {
  if (!connect() && !m_later && m_kept.empty()) return 0;
  if (!m_kept.empty()) flush();
  std::vector<st_dbSysConfigBean> rows;
  if (queryRows(sql("select userID, type, value from %s"), nullptr, rows)) {
    for (const st_dbSysConfigBean& r : rows)
      m_seen[pairKey(r.userID, r.type)] = std::make_pair(true, r.value);
  } else {
    // The file is held by another process now: what was seen last.
    rows.clear();
    for (const auto& seen : m_seen) {
      if (!seen.second.first) continue;
      st_dbSysConfigBean r;
      r.userID = seen.first.first;
      r.type = seen.first.second;
      r.value = seen.second.second;
      rows.push_back(r);
    }
  }
  // The kept writes over the file's rows, in the file's order.
  for (const keptWrite& w : m_kept) {
    auto at = std::find_if(rows.begin(), rows.end(), [&](const st_dbSysConfigBean& r) {
      return r.userID == w.row.userID && r.type == w.row.type;
    });
    if (w.kind == w_delete) {
      if (at != rows.end()) rows.erase(at);
    } else if (at != rows.end()) {
      at->value = w.row.value;
    } else {
      rows.push_back(w.row);
    }
  }
  out.insert(out.end(), rows.begin(), rows.end());
  return 1;
}

int dbSysConfig::update(const st_dbSysConfigBean& cfg) {
  return runOne(sql("update %s set value=? where userID=? and type=?"), [&](dbCommand& c) {
    return dbfields::bindAll(c, cfg.value, cfg.userID, cfg.type);
  });
}

int dbSysConfig::insert(const st_dbSysConfigBean& cfg) {
  return runOne(sql("insert into %s(userID,type,value) values(?,?,?)"), [&](dbCommand& c) {
    return dbfields::bindAll(c, cfg.userID, cfg.type, cfg.value);
  });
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
