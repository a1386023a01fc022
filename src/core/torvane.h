/* torvane.h: the public interface of libtorvane.so for host programs, in
 * C++17. A host creates a client with a root folder and a callback object,
 * sends it numbered commands (the command numbers and their request and
 * response records are declared in cmd/cmdTable.h and cmd/rec*.h), reads
 * and writes configuration items, and frees the client again. The library
 * exports these functions to hosts; the record definitions come with the
 * installed tree as libtorvane_records.a, which a host links into itself.
 *
 * Calling rules: every function may be called from any host thread, clients
 * may be started and freed on several threads at once, but uninitClient of a
 * client runs while no other call uses that client. From inside the
 * callback a synchronous sendRequest to the callback's own client and
 * uninitClient of that client are refused at once (the client's answers
 * wait for the callback to return), and uninitClient of another client
 * returns at once, its stop running on an engine thread; everything else
 * behaves as from any other thread. */
#ifndef TORVANE_H
#define TORVANE_H

#include <string>

#define TORVANE_API extern "C" __attribute__((visibility("default")))

/* The host's callback object. The engine calls only onMsg, on the client's
 * response thread, once per response or event that no synchronous caller
 * waits for. The record is lent for the duration of the call. onMsg must
 * not throw: an exception that leaves it is caught by the engine, logged at
 * error level, and the delivery counts as done. */
class imMsgCallBack {
 public:
  virtual int onMsg(unsigned short cmd, void* record, int len) = 0;

 protected:
  ~imMsgCallBack() = default;
};

/* Configuration items of getConfig and setConfig. */
enum enCfgType {
  cfg_lastLogininfo = 1,
  cfg_netproxy = 2,
  cfg_net = 3,
  cfg_rootpath = 4,    /* get: std::string, the root path */
  cfg_headImgpath = 5, /* get: std::string */
  cfg_plugPower = 6,
  cfg_netStatus = 7,   /* set: int, 0 no network, else network back; acts on every client */
  cfg_userImgPath = 8, /* get: std::string of the signed-in user */
  cfg_userAudioPath = 9,
  cfg_userVideoPath = 10,
  cfg_usercachePath = 11,
  cfg_userFilePath = 12,
  cfg_loginAddress = 13, /* set: st_loginAddress */
  cfg_setLogFlag = 14,   /* set: int, mask of 1 << level */
  cfg_getPluginSlot = 15,
  cfg_setAndroidRespMode = 16,
  cfg_setJvmInterfaceObjForResp = 17,
  cfg_sdkVersion = 18,   /* get: std::string, the stored settings' version stamp ("0.9.2"),
                          * not the library's version */
  cfg_screenStatus = 19, /* set: int, SCREEN_LIGHT or SCREEN_BLACK */
  cfg_textCoding = 21,   /* set: int */
  cfg_InterConnect = 22, /* set: int */
  cfg_appName = 23,
  cfg_loginExData = 24,  /* get: st_loginExData */
  cfg_notifyStatus = 25, /* set: int, non-zero starts, 0 stops */
  cfg_subserverInfo = 26,
  cfg_getLoginDatagain = 27,
  cfg_language = 28,
  cfg_Export_max = 29,
};

enum { SCREEN_BLACK = 0, SCREEN_LIGHT = 1 };

/* Value of cfg_loginAddress. */
struct st_loginAddress {
  std::string address;
  unsigned short port;
};

/* Value of cfg_loginExData: area and mark in, the pre-login answer out. */
struct st_loginExData {
  std::string area;
  std::string mark;
  std::string eLogo;
  std::string ImName;
  std::string bgImage;
  std::string eName;
  std::string logoImg;
  signed char createGroup;
  signed char tools;
  signed char priv;
  signed char paln;
  signed char Activity;
  signed char Attention;
  signed char RedBag;
  signed char offLine;
  signed char smcMode;
  signed char bReg;
  std::string oriJson;
};

/* Creates a client whose files live under rootPath (ending in "/"; only the
 * first call of the process sets it); its id, or 0 when none could be made
 * (a null or empty rootPath makes none). A user's files have one writer: a
 * login of a user whom another client has signed in on the same root, in
 * this process or another, is answered err_sdk_userFilesInUse. */
TORVANE_API int initClient(const char* rootPath, imMsgCallBack* callback);
/* Stops and frees a client; returns once its stop is over, also when
 * another thread began it (no callback of the client runs any more). An
 * unknown id does nothing. Unanswered commands: the call in flight is cut
 * short, a synchronous caller is released (err_net), queued commands are
 * answered err_sdk_cancle; then of all the answers and events waiting for
 * the callback only the newest 256 are delivered and the older ones are
 * dropped, counted in a log line at error level ("stop: N answers and
 * events for the host dropped"): a command sent before the stop may end
 * without an answer (carried out or not). */
TORVANE_API void uninitClient(int id);
/* Sends a command with the host's request record (of the command's request
 * type; null for commands without one). With result null the call returns at
 * once and the response reaches the callback; otherwise result must be a
 * response record of the command's response type, and the call returns
 * after it was filled, or after a time-out with its code set to err_net.
 * Result: a positive sequence number when posted, 0 when not (no client, a
 * stopped client), err_sdk_erroCmd for a command that cannot be sent,
 * err_sdk_param for a command sent without the request record it takes
 * (answered so at once) and for a synchronous call while another
 * synchronous call of the same command and localID waits on the same client,
 * err_sdk_syncInCallback for a synchronous call from inside the callback
 * (nothing is sent), or err_sdk_busy when a bound of the client is reached
 * (nothing is sent; a result record reads so too). A response's code is one
 * of src/core/errCode.h; a command whose request to the server would pass
 * 4,128,768 bytes (the largest reply the engine reads, 4 MiB, less room for
 * its envelope) is answered err_sdk_tooLarge and nothing is sent.
 *
 * err_sdk_busy comes from three bounds, each per client:
 * - more than 2,048 answers and events wait for the callback (it does not
 *   keep up): a command without result is refused at once until the
 *   callback has taken them down to 2,048; a synchronous one goes on;
 * - the queue of commands not yet taken in hand holds 1,024;
 * - a queue of the workers the commands go on to (store, network, other)
 *   holds 1,024: a command that meets it full was posted (a positive
 *   result) and is answered err_sdk_busy through the callback or its
 *   result record.
 * The command may be sent again once the callback has taken an answer or
 * event that came after the refusal: each answer frees room in the queues
 * the command went through; a host that keeps fewer than about 1,000
 * commands of a client unanswered keeps clear of the last two. */
TORVANE_API int sendRequest(int id, unsigned short cmd, void* data, int len, void* result);
/* 1 when done, 0 when not; a null value is refused (0) for every item that
 * reads one. */
TORVANE_API int getConfig(int id, int type, void* value);
TORVANE_API int setConfig(int id, int type, void* value);
/* AES file encryption: 1 on success, 0 otherwise. len holds the capacity
 * of dest on entry and the plaintext length on return. */
TORVANE_API int encryptFile(const char* key, const char* inPath, const char* outPath);
TORVANE_API int decryptFile(const char* key, const char* inPath, const char* outPath);
TORVANE_API int decryptFileToMemory(const char* key, const char* inPath, char* dest,
                                    long long* len);

#endif
