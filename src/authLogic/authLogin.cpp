// authLogic: pre-login, login, captcha and the last pre-login port.
#include <cstdio>
#include <memory>

#include "authLogic/authLogic.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recConfig.h"
#include "cmd/serverParams.h"
#include "common/base64.h"
#include "common/ownerOnly.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "core/errCode.h"
#include "core/torvane.h"
#include "logic/featureFrame.h"
#include "logic/logicConfig.h"
#include "logic/logicMgr.h"
#include "logic/sysConfigRows.h"
#include "net/PreloginParam.h"
#include "net/netCmd.h"

namespace imsdk {

using com::yox::im::ap::GetVerifyResult;
using com::yox::im::ap::LoginParam;
using com::yox::im::ap::LoginResult;
using com::yox::im::ap::PreloginParam;

namespace {

// Server codes of a login that went through (1303: the password must be
// changed) and of one that wants a captcha.
const int32 kMustChangePassword = err_needChgPassWord;
const int32 kCaptchaLocked = 117;
const int32 kCaptchaNeeded = 1102;

// The sign-in calls. Their steps answer a failure themselves: a pre-login
// that did not complete as error 255, a login or captcha call with the
// transport's code when it left one (-1 else).
const remoteOp kPrelogin{net_cmd_prelogin, LogTagAuth, "", ""};
const remoteOp kLogin{net_cmd_login, LogTagAuth, "", ""};
const remoteOp kVerifyImage{net_cmd_verifyImageForLogin, LogTagGroup, "验证码请求失败", ""};

// The client and its local data are looked up anew at each use, so nothing here holds a pointer to
// them between steps. logic must not be null.
IlocalData* ldata(IlogicMgr* logic) { return logic->getIClient()->getLData(); }

void setText(IlogicMgr* logic, enLdata key, std::string value) {
  ldata(logic)->setLocalData(key, value);
}

}  // namespace

// Leaves _logic null. saveBufferToFile and the static preLoginRowsTo work without it; the
// pre-login, the login and the captcha steps go through it and need the other constructor.
authLogic::authLogic() : _logic(nullptr) {}

authLogic::authLogic(IlogicMgr* logic) : _logic(logic) {}

authLogic::~authLogic() {}

// One fixed file serves both the login's captcha and getVerifyKey's, so a new image replaces the
// one before. The root path is joined without a separator and has to end in one.
std::string authLogic::captchaPath() {
  return _logic->getIClient()->getRootpath() + "public/temp/verify" + ".png";
}

bool authLogic::saveBufferToFile(const std::string& path, const unsigned char* buffer,
                                 int len) {
  // Refused before the file is opened: mode "wb" empties an existing file, and a bad argument
  // should not cost the old contents.
  if (buffer == nullptr || len < 0) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(ownerOnly::fopen(path, "wb"), &fclose);
  if (!file) return false;
  // The buffer goes out as a single block of len bytes, so the result is 1 for a complete write
  // and 0 otherwise. With len 0 it is 0 as well, which is why the return accepts an empty file
  // separately.
  size_t blocks = fwrite(buffer, static_cast<size_t>(len), 1, file.get());
  // Buffered bytes may reach the disk as late as the close, so a full disk can show up here first
  // and the close counts towards success. release() keeps the smart pointer from closing the file
  // a second time. After a failure the partial file stays at path.
  return fclose(file.release()) == 0 && (blocks == 1 || len == 0);
}

// ---- last pre-login port -------------------------------------------------------

void authLogic::preLoginRowsTo(std::vector<sysConfigRows::wanted>& rows) {
  rows.emplace_back(0, cfg_lastPreLoginport);
  rows.emplace_back(0, cfg_netproxy);
}

void authLogic::takePreLoginRows(const std::vector<sysConfigRows::wanted>& rows,
                                 st_preJsonResult& pre) {
  // Cleared first, so that a missing, unreadable or unparsable proxy row ends as no proxy and not
  // as one left in pre earlier.
  pre.proxy = st_netProxy();
  for (const sysConfigRows::wanted& row : rows) {
    // The list may hold rows the caller read for other purposes or other users; those, and rows
    // without a stored value, are passed over.
    if (row.user != 0 || row.got != sysConfigRows::stored) continue;
    if (row.type == static_cast<int8>(cfg_netproxy)) {
      st_netProxy proxy;
      // Parsed into a temporary, so a value that proxyOf rejects cannot leave pre with a
      // half-filled proxy.
      if (proxyOf(row.value, proxy)) pre.proxy = proxy;
    } else if (row.type == cfg_lastPreLoginport) {
      // 0 stands for no port yet. A port already in local data wins over the settings row: with 0
      // there and "8080" in the row, 8080 is taken; with 9000 there, the row is ignored.
      long long port = 0;
      ldata(_logic)->getLocalData(ld_lastPreLoginPort, port);
      if (port == 0)
        ldata(_logic)->setLocalData(ld_lastPreLoginPort, tools::strToInt64(row.value.c_str()));
    }
  }
}

void authLogic::recordPort() {
  long long port = 0;
  ldata(_logic)->getLocalData(ld_lastPreLoginPort, port);
  // Without a known port the settings row keeps its earlier value instead of being overwritten
  // with "0".
  if (port == 0) return;
  // The longest long long takes 20 characters with its sign, 21 with the terminator, so 32 bytes
  // hold any value.
  char text[32];
  snprintf(text, sizeof(text), "%lld", port);
  sysConfigRows(_logic->getIClient()).set(0, cfg_lastPreLoginport, text);
}

// ---- pre-login -------------------------------------------------------------------

void authLogic::postUpgrade(const st_preJsonResult& result, const std::string& mark,
                            int8 gradeType) {
  auto* event = takeEvent<resp_upgrade>(_logic, logic_cmd_upgrade);
  // With no event to fill, the host gets no upgrade notice, but the outcome of the pre-login stays
  // the same.
  if (event == nullptr) return;
  const st_updateParam& update = result.result.update;
  event->hasCode = update.file.hasCode;
  // 1 for a forced upgrade, 0 for an advised one, as preloginWith passes it.
  event->gradeType = gradeType;
  event->version = update.VersionName;
  event->desc = update.Desc;
  event->updateAddr = mark == "comm" ? update.file.usr_src : update.file.url;
  postEvent(_logic, logic_cmd_upgrade, event, false);
}

// Runs just for the replies that let the login go on (AdviceUp, Perlogin), so a refused pre-login
// leaves the addresses of an earlier one in place.
void authLogic::storeServers(const st_preJsonResult& result) {
  const st_loginParam& login = result.result.login;
  IlocalData* data = ldata(_logic);
  setText(_logic, ld_login_address, login.host.outterip);
  data->setLocalData(ld_login_port, static_cast<long long>(login.host.Loginport));
  data->setLocalData(ld_login_pushport, static_cast<long long>(login.host.Pushport));
  setText(_logic, ld_login_imgaddr, login.ImageHost);
  setText(_logic, ld_login_upurl, login.UpUrl);
  setText(_logic, ld_login_downUrl, login.DownUrl);
  setText(_logic, ld_srv_version, result.srvVer);
}

bool authLogic::prelogin(void* request, void* result) {
  std::vector<sysConfigRows::wanted> settings;
  preLoginRowsTo(settings);
  // Both rows are fetched in one pass. A caller of login that passes its own rows skips this read.
  sysConfigRows(_logic->getIClient()).readEach(settings);
  return preloginWith(request, result, settings);
}

bool authLogic::preloginWith(void* request, void* result,
                             const std::vector<sysConfigRows::wanted>& settings) {
  auto& req = *static_cast<req_LoginParamBean*>(request);
  auto& res = *static_cast<st_preJsonResult*>(result);
  res.area = req.area;
  res.mark = req.mark;
  // Has to come before the call: res is handed to runRemote with the proxy already in it, and the
  // stored port is in local data by then.
  takePreLoginRows(settings, res);
  PreloginParam param;
  param.__set_device(req.device_info);
  param.__set_local(req.local);
  param.__set_macaddr(req.mac);
  param.__set_version(req.version);
  param.__set_uaccount(req.user);
  param.__set_netType(req.net_type);
  param.__set_loginType(static_cast<int8>(req.device_type));
  param.__set_uid(req.usrid);
  if (!runRemote(_logic, kPrelogin, param, res, nullptr).done) {
    // As an int8 this is -1. Being nonzero, it passes login's test for 0 and becomes the code of
    // the failed login.
    res.err = static_cast<int8>(255);
    return false;
  }
  // Recorded before the reply type is looked at: a port that answered is worth keeping even when
  // the answer is maintenance or a forced upgrade.
  recordPort();
  if (res.ResType == "ForceUp") {
    postUpgrade(res, req.mark, 1);
    return false;
  }
  // An advised upgrade raises the same event as a forced one, but the servers are stored and the
  // login continues.
  if (res.ResType == "AdviceUp") {
    postUpgrade(res, req.mark, 0);
    featureLog(_logic, enlog_trace, LogTagAuth, "建议升级");
    storeServers(res);
    return true;
  }
  if (res.ResType == "Maintenance") {
    res.err = 2;
    return false;
  }
  if (res.ResType == "Perlogin") {
    storeServers(res);
    return true;
  }
  // An unknown type stops the login with err as the reply left it; if that is 0, login answers -1.
  featureLog(_logic, enlog_trace, LogTagAuth, "不是建议升级，也不是强制升级 return = %s",
             res.ResType.c_str());
  return false;
}

// ---- login -----------------------------------------------------------------------

// The login's steps: the pre-login, the login request, the call, the
// session stored whatever the server answered, then the answer read as a
// session (0, 1303), a captcha (117, 1102) or a refusal.
int authLogic::login(void* request, void* response,
                     const std::vector<sysConfigRows::wanted>* settings) {
  auto& req = *static_cast<req_LoginParamBean*>(request);
  auto& resp = *static_cast<resp_LoginResultBean*>(response);
  st_preJsonResult pre;
  if (settings != nullptr ? !preloginWith(&req, &pre, *settings) : !prelogin(&req, &pre)) {
    // Examples: maintenance gives 2, a forced upgrade with err 0 gives err_sdk_srvUpdate, and an
    // unknown type with err 0 gives -1.
    int32 code = pre.err;
    // A stop that the reply's flag calls no error is still no login.
    if (code == 0) code = pre.ResType == "ForceUp" ? err_sdk_srvUpdate : -1;
    setRespCode(&resp, code);
    return code;
  }
  _logic->sendProgress(2, 0, -1, "预登录成功，开始登录...");

  LoginParam param;
  buildLoginParam(req, param);
  LoginResult result;
  if (runRemote(_logic, kLogin, param, result, nullptr).done) {
    setRespCode(&resp, result.code);
    // Written back into the caller's request, so after a completed call the request carries the
    // server's user id, whatever id or account name it came with.
    req.usrid = result.userID;
    storeSession(result);
    readLoginAnswer(result, resp);
  } else {
    // A call that was never sent (the network went away) leaves no code:
    // never answer it as a login.
    setRespCode(&resp, result.code != 0 ? result.code : -1);
    resp.what = "登录失败（网络请求失败）";
  }
  featureLog(_logic, enlog_trace, LogTagAuth, ">>>>>登录返回code = %d", resp.code);
  // Reached on both paths. After a call that did not complete, these are the values result was
  // left with, so the code has to be checked first.
  resp.serverTime = result.serverTime;
  resp.area = req.area;
  resp.sessionTimeout = result.sessionTimeout;
  return resp.code;
}

void authLogic::buildLoginParam(req_LoginParamBean& req, LoginParam& param) {
  param.__set_deviceInfo(req.device_info);
  param.__set_macAddr(req.mac);
  param.__set_userType(req.userType);
  param.__set_sdkid(req.sdkid);
  param.__set_version(req.version);
  if (req.userType == -1) {
    // The id found in local data is also put into the request. If none is stored there either, the
    // user goes out as "0".
    if (req.usrid == 0) {
      featureLog(_logic, enlog_trace, LogTagAuth, "userid === 0");
      long long id = 0;
      ldata(_logic)->getLocalData(ld_userid, id);
      req.usrid = id;
    }
    param.__set_user(tools::int64_To_Str(req.usrid));
    featureLog(_logic, enlog_trace, LogTagAuth, "userid = %lld,session = %s, stat=%d",
               static_cast<long long>(req.usrid), kLogMask,
               static_cast<int>(_logic->getIClient()->getNetStat()));
  } else {
    param.__set_user(req.user);
  }
  // An empty password leaves the field unset, as when a ticket login brings none.
  if (!req.pwd.empty()) param.__set_pwd(req.pwd);
  param.__set_deviceType(static_cast<int8>(req.device_type));
  param.__set_tick(static_cast<int8>(req.tick));
}

void authLogic::storeSession(const LoginResult& result) {
  IlocalData* data = ldata(_logic);
  data->setLocalData(ld_userid, static_cast<long long>(result.userID));
  setText(_logic, ld_privatekey, result.privateKey);
  // The private key doubles as the database key after an online login; offlineLogin fills the same
  // entry with the key it unwraps on the device.
  setText(_logic, ld_dbCryptKey, result.privateKey);
  setText(_logic, ld_ticket, result.ticket);
  featureLog(_logic, enlog_trace, LogTagAuth, "ticket = %s", kLogMask);
  data->setLocalData(ld_sessionid, static_cast<long long>(result.sessionID));
  setText(_logic, ld_area, result.area);
  data->setLocalData(ld_sessiontimeout, static_cast<long long>(result.sessionTimeout));
}

void authLogic::readLoginAnswer(const LoginResult& result, resp_LoginResultBean& resp) {
  // The code is already in resp; this adds what belongs to it. A login with 1303 gets its user id
  // and cached ticket just like one with 0.
  if (result.code == 0 || result.code == kMustChangePassword) {
    resp.what.clear();
    resp.userid = result.userID;
    st_Ticket ticket;
    ticket.sessionID = result.sessionID;
    ticket.ticket = result.ticket;
    getCacheMgr(_logic)->setSessionTicket(ticket);
  } else if (result.code == kCaptchaLocked || result.code == kCaptchaNeeded) {
    featureLog(_logic, enlog_trace, LogTagAuth, "该账户异常或错误次数过多，需要验证码");
    // For the captcha codes, what carries the encoded image and not a message. When it is empty,
    // the host gets the code without an image path.
    if (!result.what.empty()) saveLoginCaptcha(result.what, resp);
  } else {
    // Every other refusal gets this one text, so the code in resp is what tells the reasons apart.
    resp.what = "用户名密码错误";
    featureLog(_logic, enlog_warn, LogTagAuth, "***错误---》%d", result.code);
  }
}

void authLogic::saveLoginCaptcha(const std::string& encoded, resp_LoginResultBean& resp) {
  std::string path = captchaPath();
  featureLog(_logic, enlog_trace, LogTagAuth, "验证码大小：%d",
             static_cast<int>(encoded.size()));
  // The whole text must be Base64 (a zero byte inside is not); only the
  // bytes it decodes to are written.
  std::string image;
  const bool decoded = base64_decodeAll(encoded, image);
  const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
  // Decoding is tested first, so bad text leaves the previous captcha file untouched. A failed
  // save changes the message but not the login's code.
  if (decoded && saveBufferToFile(path, bytes, static_cast<int>(image.size()))) {
    resp.verImgPath = path;
    featureLog(_logic, enlog_trace, LogTagAuth, "保存验证码成功1： %s", path.c_str());
  } else {
    resp.what = "保存验证码失败";
    featureLog(_logic, enlog_warn, LogTagAuth, "保存验证码失败12： %s", path.c_str());
  }
}

// ---- captcha ---------------------------------------------------------------------

bool authLogic::getVerifyKey(void* request, void* response) {
  auto& req = *static_cast<req_verifyImg*>(request);
  auto& resp = *static_cast<resp_verifyImg*>(response);
  st_verifyImage_string param;
  param.user = req.usrName;
  param.vp.info = req.info;
  param.vp.nextImage = req.next;
  param.vp.__set_macaddr(req.macAddr);
  // The account and the device's address stay out of the log, as in the
  // pre-login's lines.
  featureLog(_logic, enlog_trace, LogTagAuth, "user = %s , mac = %s\n", kLogMask, kLogMask);
  GetVerifyResult result;
  if (!runRemote(_logic, kVerifyImage, param, result, nullptr).done) {
    // A call that did not go out may leave no code: never answer success.
    setRespCode(&resp, result.code != 0 ? result.code : -1);
    return false;
  }
  // True means that the server answered, not that it agreed: a refusal is found in the code.
  setRespCode(&resp, result.code);
  resp.type = result.verify.type;
  if (!result.verify.image.empty()) {
    std::string path = captchaPath();
    // Here the image arrives as raw bytes and is written as it is, unlike the login's Base64 text.
    // If the save fails, the method still returns true and img is not set.
    const auto* bytes = reinterpret_cast<const unsigned char*>(result.verify.image.data());
    if (saveBufferToFile(path, bytes, static_cast<int>(result.verify.image.size()))) {
      resp.img = path;
      featureLog(_logic, enlog_trace, LogTagAuth, "保存验证码成功3： %s", path.c_str());
    } else {
      featureLog(_logic, enlog_warn, LogTagAuth, "保存验证码失败4： %s", path.c_str());
    }
  }
  return true;
}

}  // namespace imsdk
