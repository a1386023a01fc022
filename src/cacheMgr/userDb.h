// userDb: the signed-in user on disk: the folder tree "<root><uid>/" with
// its sub-folders, the four per-user database connections ("imuser.db",
// "groupMbr.db", "imsg.db", "backimsg.db" in "db/"), the store sequence
// that owns them from their opening under the session key to their close
// (both tasks of the sequence), and the offline-login key file "pk.db".
// The user's cache manager holds one; the data manager's cache pointer is
// this object as the message stores' host (their history file and search
// names), so it must outlive every use of the data manager's stores.
#ifndef IMSDK_CACHEMGR_USERDB_H
#define IMSDK_CACHEMGR_USERDB_H

#include <memory>
#include <string>

#include <atomic>

#include "cacheMgr/IuserDbHost.h"
#include "common/imTypes.h"
#include "dbMgr/dbMessage/IMsgStoreHost.h"
#include "dbMgr/storeSequence.h"

namespace imsdk {

class dbUtils;

// Creates "db/", "image/", "file/", "audio/", "video/" and "cache/" under
// userRootPath (which ends with "/"), in that order; failures are ignored
// (the open of a database in a missing folder fails later).
void create_user_path(const std::string& userRootPath);

class userDb : public IMsgStoreHost {
 public:
  // Largest key file read or written.
  static const int kPkMax = 1024;

  explicit userDb(IuserDbHost* host);
  virtual ~userDb();

  // kind is an enUserPath (core/sdkEnums.h). Values 0..5 set one
  // folder; 6 sets the user root and derives the others from it. Other
  // values do nothing.
  void setPath(int kind, const std::string& path);
  // A copy of the folder; empty for values outside 0..6.
  std::string getPath(int kind) const;

  // Starts a store sequence for the host's login session and, as its
  // first task, binds the connections to the data manager and opens the
  // four files of the current user under the session key (plain when
  // enCryptDb is false or the key is empty); then lets the plug-ins open
  // theirs. Files open already (of this user or another) close first, with
  // the sequence that owned them. When any open fails all four are closed,
  // the sequence stops and the result is false, so the next call retries.
  bool initdb(bool enCryptDb);
  // Stops the store sequence after what was queued before the call, the
  // connections' close (imuser, groupMbr, imsg, backimsg) its last task.
  void unInitDb();
  // True while all four connections are open.
  bool isDbOpen() const { return m_open.load(); }
  // The sequence that owns the connections and the data manager's stores.
  storeSequence& sequence() { return m_seq; }
  // How many times the user's files have been opened; changes with each
  // opening (another user's files, another session's).
  unsigned long openings() const { return m_openings.load(); }

  dbUtils* getDbUtils() { return m_db.get(); }
  dbUtils* getGMBDbUtils() { return m_groupMbrDb.get(); }
  dbUtils* getMsgDbUtils() override { return m_msgDb.get(); }
  dbUtils* getBackMsgDbUtils() override { return m_backmsgDb.get(); }
  // The names the message search of the data manager's stores uses; null
  // until the cache manager sets itself.
  IMsgSearchHost* getSearchHost() override { return m_searchHost; }
  void setSearchHost(IMsgSearchHost* names) { m_searchHost = names; }

  // Writes the wrapped key (1..kPkMax bytes) to "<user root>pk.db" durably
  // (durableFile: readable by the user only); false when the user root is
  // not set or the file cannot be written completely.
  bool savePK1(const unsigned char* pData, int len);
  // Reads the current user's key file into pData (room for kPkMax bytes):
  // at most kPkMax bytes. The count read, or 0 when there is no file or its
  // content cannot be a wrapped key (not a whole number of 16-byte blocks).
  int getPK1(unsigned char* pData);

  userDb(const userDb&) = delete;
  userDb& operator=(const userDb&) = delete;

 private:
  void log(int level, const char* format, ...);
  // root path + user id + "/".
  std::string currentUserRoot();
  void bindDataMgr();
  // On the sequence: opens the four files under key and makes the stores'
  // tables; the index of the file that failed to open, or -1.
  int openFiles(const std::string& key);
  // On the sequence: closes every open connection.
  void closeFiles();

  IuserDbHost* m_host;
  IMsgSearchHost* m_searchHost;
  std::unique_ptr<dbUtils> m_db;
  std::unique_ptr<dbUtils> m_groupMbrDb;
  std::unique_ptr<dbUtils> m_msgDb;
  std::unique_ptr<dbUtils> m_backmsgDb;
  std::atomic<bool> m_open;
  std::atomic<unsigned long> m_openings{0};
  // Declared after the connections: destroyed (stopped) before them.
  storeSequence m_seq;
  std::string m_strDbpath;
  std::string m_strAudioPath;
  std::string m_strCachePath;
  std::string m_strImgPath;
  std::string m_strFilePath;
  std::string m_strVideoPath;
  std::string m_strUserRootPath;
};

}  // namespace imsdk

#endif
