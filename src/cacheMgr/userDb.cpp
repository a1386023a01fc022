// userDb: the user's folders, database connections and key file.
#include "cacheMgr/userDb.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/durableFile.h"
#include "common/ownerOnly.h"
#include "common/tools.h"
#include "core/sdkEnums.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbUtils.h"
#include "logic/DataMgr.h"

namespace imsdk {

namespace {

const char* const kTag = "other";
const char* const kPkName = "pk.db";

// Sub-folders in creation order.
const char* const kUserFolders[] = {"db/", "image/", "file/", "audio/", "video/", "cache/"};

}  // namespace

void create_user_path(const std::string& userRootPath) {
  // The user's folder first, so that one left wider by an earlier build is
  // narrowed too.
  tools::createDir(userRootPath.c_str());
  for (const char* sub : kUserFolders) tools::createDir((userRootPath + sub).c_str());
}

userDb::userDb(IuserDbHost* host)
    : m_host(host),
      m_searchHost(nullptr),
      m_db(new dbUtils()),
      m_groupMbrDb(new dbUtils()),
      m_msgDb(new dbUtils()),
      m_backmsgDb(new dbUtils()),
      m_open(false) {}

userDb::~userDb() { unInitDb(); }

void userDb::setPath(int kind, const std::string& path) {
  switch (kind) {
    case user_dbPath: m_strDbpath = path; break;
    case user_audioPath: m_strAudioPath = path; break;
    case user_cachePath: m_strCachePath = path; break;
    case user_imgPath: m_strImgPath = path; break;
    case user_filePath: m_strFilePath = path; break;
    case user_videoPath: m_strVideoPath = path; break;
    case user_rootPath:
      m_strUserRootPath = path;
      m_strDbpath = path + "db/";
      m_strAudioPath = path + "audio/";
      m_strCachePath = path + "cache/";
      m_strImgPath = path + "image/";
      m_strFilePath = path + "file/";
      m_strVideoPath = path + "video/";
      break;
    default: break;
  }
}

std::string userDb::getPath(int kind) const {
  switch (kind) {
    case user_dbPath: return m_strDbpath;
    case user_audioPath: return m_strAudioPath;
    case user_cachePath: return m_strCachePath;
    case user_imgPath: return m_strImgPath;
    case user_filePath: return m_strFilePath;
    case user_videoPath: return m_strVideoPath;
    case user_rootPath: return m_strUserRootPath;
    default: return std::string();
  }
}

void userDb::log(int level, const char* format, ...) {
  if (m_host == nullptr) return;
  va_list ap;
  va_start(ap, format);
  va_list again;
  va_copy(again, ap);
  int n = vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string text;
  if (n > 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    vsnprintf(buf.data(), buf.size(), format, again);
    text.assign(buf.data(), static_cast<size_t>(n));
  }
  va_end(again);
  m_host->logLine(level, kTag, text);
}

std::string userDb::currentUserRoot() {
  char id[32];
  tools::int64toa(id, m_host->getUserId());
  return m_host->getRootpath() + id + "/";
}

void userDb::bindDataMgr() {
  DataMgr* dm = m_host->getDataMgr();
  if (dm == nullptr) return;
  dm->setDataStore(eDatabase);
  dm->setCache(static_cast<IMsgStoreHost*>(this));
  dm->setHandle(eUserHandle, m_db.get());
  dm->setHandle(eGroupMemHandle, m_groupMbrDb.get());
  dm->setHandle(eMsgHanle, m_msgDb.get());
  dm->setHandle(eBackMsgHandle, m_backmsgDb.get());
}

namespace {

// The user's files in opening order, each with the log text of its failure.
struct userFile {
  const char* name;
  const char* failure;
};
const userFile kUserFiles[] = {
    {"imuser.db", "本地数据库打开失败:  %s"},
    {"groupMbr.db", "本地群成员数据库打开失败:  %s"},
    {"imsg.db", "聊天记录数据库打开失败:  %s"},
    {"backimsg.db", "备份聊天记录数据库打开失败:  %s"},
};

}  // namespace

bool userDb::initdb(bool enCryptDb) {
  if (m_host == nullptr) return false;
  // The files and their sequence belong to one session: a new opening
  // closes those of the last one first.
  unInitDb();
  log(IuserDbHost::kLogTrace, "cacheMgr::initdb() start");
  std::string root = currentUserRoot();
  std::string key = enCryptDb ? m_host->getDbCryptKey() : std::string();
  setPath(user_rootPath, root);
  create_user_path(root);
  log(IuserDbHost::kLogTrace, "用户数据路径： %s", root.c_str());
  int failed = 0;
  if (m_seq.start(m_host->loginSession())) {
    m_seq.run([&] {
      failed = openFiles(key);
      return failed < 0;
    });
  }
  if (failed >= 0) {
    log(IuserDbHost::kLogErr, kUserFiles[failed].failure,
        (getPath(user_dbPath) + kUserFiles[failed].name).c_str());
    unInitDb();
    return false;
  }
  m_host->initPluginDb(enCryptDb);
  log(IuserDbHost::kLogTrace, "cacheMgr::initdb() finish");
  return true;
}

int userDb::openFiles(const std::string& key) {
  ++m_openings;
  bindDataMgr();
  dbUtils* const dbs[] = {m_db.get(), m_groupMbrDb.get(), m_msgDb.get(), m_backmsgDb.get()};
  for (size_t i = 0; i < sizeof(dbs) / sizeof(dbs[0]); ++i) {
    std::string path = getPath(user_dbPath) + kUserFiles[i].name;
    // Used by the sequence alone: no SQLite mutex.
    if (!dbs[i]->open(path.c_str(), key.c_str(), dbUtils::oneThread)) {
      closeFiles();
      return static_cast<int>(i);
    }
  }
  if (DataMgr* dm = m_host->getDataMgr()) {
    // The stores make their tables as they are built: a new user's files
    // take them in one commit each instead of one (and its syncs) per
    // table. A commit that fails rolls back, and the stores then make their
    // tables again at their next use. The conversation marks' table, which
    // is no store of the data manager, joins the same commit.
    DbTranscationHelper user(m_db.get(), DbTranscationHelper::commitOnExit);
    DbTranscationHelper members(m_groupMbrDb.get(), DbTranscationHelper::commitOnExit);
    dm->init();
    dbMsghelper(m_db.get()).initialize();
  }
  // A group of posted tasks commits history, the working set, the members'
  // file and then the main file, whose marks must never be ahead of rows.
  // When a later file fails, the message rows the first two committed are
  // taken back: a stored row means its group stored, and the host is told
  // of each message once, by the group that stored it.
  m_seq.setGroupFiles({m_backmsgDb.get(), m_msgDb.get(), m_groupMbrDb.get(), m_db.get()},
                      {m_backmsgDb.get(), m_msgDb.get()});
  // From now on the test build's checker holds every statement on these
  // files, and every store handed out, to this sequence.
  for (dbUtils* db : dbs) db->boundTo(&m_seq);
  if (DataMgr* dm = m_host->getDataMgr()) dm->bindSequence(&m_seq);
  m_open.store(true);
  return -1;
}

void userDb::closeFiles() {
  m_open.store(false);
  m_seq.setGroupFiles({});
  for (dbUtils* db : {m_db.get(), m_groupMbrDb.get(), m_msgDb.get(), m_backmsgDb.get()}) {
    if (db->isOpen()) db->close();
    db->boundTo(nullptr);
  }
  if (DataMgr* dm = m_host->getDataMgr()) dm->bindSequence(nullptr);
}

void userDb::unInitDb() {
#ifdef IM_LEGACY
  if (m_host != nullptr) m_host->unInitPluginDb();
#endif
  m_seq.stop([this] {
    closeFiles();
    return true;
  });
}

bool userDb::savePK1(const unsigned char* pData, int len) {
  std::string root = getPath(user_rootPath);
  if (root.empty() || pData == nullptr || len <= 0 || len > kPkMax) return false;
  return durableFile::write(root + kPkName, pData, static_cast<size_t>(len));
}

int userDb::getPK1(unsigned char* pData) {
  if (m_host == nullptr || pData == nullptr) return 0;
  std::string path =
      m_host->getRootpath() + tools::int64_To_Str(m_host->getUserId()) + "/" + kPkName;
  int fd = ownerOnly::open(path, O_RDONLY);
  if (fd < 0) return 0;
  const int total = static_cast<int>(tools::readUpTo(fd, pData, static_cast<size_t>(kPkMax)));
  ::close(fd);
  // A wrapped key is a whole number of cipher blocks; anything else is not
  // handed to the unwrapping.
  const int kBlock = 16;
  if (total <= 0 || total % kBlock != 0) return 0;
  return total;
}

}  // namespace imsdk
