// dbSysConfig: the process-wide settings file and its sys_config rows.
#include "dbMgr/dbSysConfig/dbSysConfig.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "common/ownerOnly.h"
#include "common/processWide.h"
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

// Serialises the find-then-write of setSysConfig across the process.
// Process-wide: threads of a client the host left running may still use
// the settings while the process exits.
struct setTurn {
  CLocker lock;
};

CLocker& setLock() { return processWide<setTurn>().lock; }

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
  // A phrase of kMaxPhrase bytes may be followed by blanks and CR LF.
  std::string text(kMaxPhrase + 64, '\0');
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

bool dbSysConfig::openUnder(dbUtils& db, const std::string& path, const std::string& phrase) {
  // A wrong phrase or a damaged file shows on the first read.
  if (db.open(path.c_str(), phrase.c_str()) &&
      db.excuteNonQuery("select count(*) from sqlite_master"))
    return true;
  db.close();
  return false;
}

bool dbSysConfig::isSecretType(int type) {
  return type == 1 || type == 2 || type == cfg_lastTicket || type == cfg_localUserToken ||
         type == cfg_p1ForofflineLogin;
}

dbUtils* dbSysConfig::openFile(const std::string& rootPath) {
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
  std::unique_ptr<dbUtils> db(new dbUtils());
  if (openUnder(*db, path, phrase)) return db.release();
  // Written under the built-in phrase before the deployment gave its own:
  // it opens so and moves to the deployment's phrase now.
  if (phrase == kDefaultPhrase || !openUnder(*db, path, kDefaultPhrase)) return nullptr;
  db->rekey(phrase.c_str());
  return db.release();
}

dbSysConfig::dbSysConfig(const std::string& rootPath)
    : dbRowStore(openFile(rootPath), "sys_config", kCreate, "userID:type") {}

dbSysConfig::~dbSysConfig() {
  CLockHelper guard(&m_use, true);
  delete m_db;  // closes the connection
  m_db = nullptr;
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
  return update(cfg);
}

int dbSysConfig::insertSysConfig(const st_dbSysConfigBean& cfg) {
  CLockHelper guard(&m_use, true);
  return insert(cfg);
}

int dbSysConfig::setSysConfig(const st_dbSysConfigBean& cfg) {
  CLockHelper guard(&m_use, true);
  if (!hasDb()) return 0;
  CLockHelper pairs(&setLock(), true);
  return hasPair(cfg.userID, cfg.type) == 1 ? update(cfg) : insert(cfg);
}

int dbSysConfig::isfindSysConfig(int64 userID, int8 type) {
  CLockHelper guard(&m_use, true);
  return hasPair(userID, type);
}

int dbSysConfig::deleteSysConfig(int64 userID, int8 type) {
  CLockHelper guard(&m_use, true);
  return runOne(sql("delete from %s where userID = ? and type = ?"),
                [&](dbCommand& c) { return dbfields::bindAll(c, userID, type); });
}

int dbSysConfig::readPair(int64 userID, int8 type, st_dbSysConfigBean& cfg) {
  int rows = eachRow(
      sql("select value from %s where userID = ? and type = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, userID, type); },
      [&](dbDataReader& r) {
        cfg.userID = userID;
        cfg.type = type;
        dbfields::readOne(r, 0, cfg.value);
      });
  return rows < 0 ? 0 : 1;
}

int dbSysConfig::readAll(std::vector<st_dbSysConfigBean>& out) {
  int rows = eachRow(getAllDatasSql(), [&](dbDataReader& r) {
    st_dbSysConfigBean cfg;
    dbfields::readSeq(r, 1, cfg.userID, cfg.type, cfg.value);
    out.push_back(cfg);
  });
  return rows < 0 ? 0 : 1;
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

int dbSysConfig::hasPair(int64 userID, int8 type) {
  int rows = eachRow(
      sql("select * from %s where userID = ? and type = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, userID, type); }, [](dbDataReader&) {});
  return rows > 0 ? 1 : 0;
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
