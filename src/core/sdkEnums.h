// Small enumerations that every subsystem shares: the network and login
// state of a client, how the user is signed in, and the log levels and
// models with their mask bits and names.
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

// Mask bit of each level in a client's log mask (1 << level).
inline constexpr int loglvl_sign[enlog_count] = {1, 2, 4, 8, 16};

inline constexpr const char* loglvl_name[enlog_count] = {
    "sdklog_debug", "sdklog_trace", "sdklog_notice", "sdklog_warn",
    "sdklog_err"};

// Names of the models that write log lines; enlogm_ga has none.
inline constexpr const char* LogModelName[2] = {"comm", "zuj"};

}  // namespace imsdk

#endif
