// Small enumerations that every subsystem shares: the network and login
// state of a client, how the user is signed in, the log levels and models
// with their mask bits and names, and the signed-in user's folders.
#ifndef IMSDK_CORE_SDKENUMS_H
#define IMSDK_CORE_SDKENUMS_H

namespace imsdk {

enum enNetStat {
  enetState_noNet = 0,
  enetState_noLogin = 1,
  enetState_loging = 2,
  enetState_ReLogin = 3,
  enetState_Worker = 4,  // signed in and working
};

enum enLoginMode {
  enLogin_unkown = 0,
  enLogin_onLine = 1,
  enLogin_offLine = 2,
};

enum enlogLvl {
  enlog_debug = 0,
  enlog_trace = 1,
  enlog_notice = 2,
  enlog_warn = 3,
  enlog_err = 4,
  enlog_count = 5,  // number of levels, not a level
};

enum enLogModel {
  enlogm_comm = 0,  // the engine
  enlogm_zuj = 1,   // plug-ins
  enlogm_ga = 2,
};

// Selector of the signed-in user's folders (userDb::setPath, userDb::getPath,
// IlogicMgr::getPath).
enum enUserPath {
  user_dbPath = 0,     // user root + "db/"
  user_audioPath = 1,  // user root + "audio/"
  user_cachePath = 2,  // user root + "cache/"
  user_imgPath = 3,    // user root + "image/"
  user_filePath = 4,   // user root + "file/"
  user_videoPath = 5,  // user root + "video/"
  user_rootPath = 6,   // root path + user id + "/"
};

// Mask bit of each level in a client's log mask (1 << level).
inline constexpr int loglvl_sign[enlog_count] = {1, 2, 4, 8, 16};

inline constexpr const char* loglvl_name[enlog_count] = {
    "sdklog_debug", "sdklog_trace", "sdklog_notice", "sdklog_warn", "sdklog_err"};

// Names of the models that write log lines; enlogm_ga has none.
inline constexpr const char* LogModelName[2] = {"comm", "zuj"};

}  // namespace imsdk

#endif
