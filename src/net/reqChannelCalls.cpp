// reqChannel's network commands: the dispatch of sendReuest, the failure
// rules of the remote-call table's rows, and the pre-login of command 0.
#include <string>

#include "cmd/recConfig.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "core/errCode.h"
#include "net/PreloginParam.h"
#include "net/netCmd.h"
#include "net/preLoginwithJson.h"
#include "net/reqChannel.h"
#include "net/transport/transportLog.h"

namespace imsdk {

namespace {

using com::yox::im::ap::APServiceClient;
using com::yox::im::ap::LoginResult;
using com::yox::im::ap::PreloginParam;
using rh = rowHandling;

// Who closes and what the last code becomes, per handling class.
struct failRule {
  bool openCloses;        // a failed open closes the connection
  bool openSetsNet;       // a failed open sets the last code -1 (else as the open left it)
  bool transportSetsNet;  // a transport failure leaves the last code -1 (else 0)
  bool okCopies;          // a completed call copies the result's code into the last code
};

failRule ruleOf(rowHandling how) {
  switch (how) {
    case rh::B: return {true, false, false, true};
    case rh::C: return {true, true, true, false};
    case rh::D:
    case rh::logout: return {false, false, false, true};
    case rh::keepOnTransport: return {true, true, false, true};
    case rh::chat: return {true, false, true, true};
    default: return {true, true, true, true};
  }
}

// The server a pre-login answer names is usable when it has a host and a
// TCP port.
bool namesServer(const st_SrvHost& host) {
  return !host.outterip.empty() && host.Loginport >= 1 && host.Loginport <= 65535;
}

}  // namespace

int reqChannel::sendReuest(unsigned short cmd, void* request, void* result) {
  transportLog::scope toLog(m_iclient);
  m_passed = call_ok;
  m_passedWhat.clear();
  m_requestOut = false;
  if (cmd == net_cmd_prelogin) return preLoginAndSwitch(request, result);
  if (!hasStack()) {
    if (m_iclient != nullptr)
      m_iclient->loglog(enlog_warn, enlogm_comm, "auth", "请先进行预登录");
    return 0;
  }
  const callRow* row = findCallRow(cmd);
  return row == nullptr ? 0 : runRow(*row, request, result);
}

reqChannel::callResult reqChannel::passedOn(std::string* what) {
  if (what != nullptr) *what = m_passedWhat;
  return m_passed;
}

int reqChannel::passOn(callResult kind, std::string what) {
  m_passed = kind;
  m_passedWhat = std::move(what);
  return 0;
}

int reqChannel::preLoginAndSwitch(void* request, void* result) {
  auto& answer = *static_cast<st_preJsonResult*>(result);
  if (answer.ResType.empty()) {
    if (!on_preLogin(request, result)) return 0;
  } else if (answer.err != 0) {
    return 0;
  }
  const st_SrvHost& server = answer.result.login.host;
  if (!namesServer(server)) {
    // An upgrade or maintenance answer names no server: the current stack
    // stays, and the caller reads the answer.
    if (m_iclient != nullptr)
      m_iclient->loglog(enlog_trace, enlogm_comm, "auth",
                        "prelogin names no server, %s:%d kept", m_strHost.c_str(), m_nPort);
    return 1;
  }
  return setServer(server.outterip, server.Loginport) ? 1 : 0;
}

int reqChannel::runRow(const callRow& row, void* request, void* result) {
  if (row.how == rh::login) return runLogin(row, request, result);
  const rowLog log(m_iclient, row.tag);
  log.trace("%s", row.trace);
  if (row.how == rh::notifySize) return runNotifySize(row, request, result);
  if (row.how == rh::noMethod) {
    // The service has no such method: nothing is sent, and the caller
    // learns that the operation does not exist.
    row.code(result) = err_sdk_noAchieve;
    return 1;
  }
  if (row.how == rh::chat) log.trace("on_sendMessage == %s , %d", m_strHost.c_str(), m_nPort);
  std::string what;
  const callResult r =
      call([&](APServiceClient& c) { row.invoke(c, request, result, log); }, &what);
  const failRule rule = ruleOf(row.how);
  int32_t& code = row.code(result);
  switch (r) {
    case call_ok:
      // A reply read without its long texts is not the server's whole
      // answer, whatever its code said.
      if (m_replyLeftOut && code == err_ok) code = err_sdk_tooLarge;
      if (row.how == rh::logout) {
        m_nLastCode.store(err_ok);
        closeTransport();
        forgetOpenTime();
      } else if (rule.okCopies) {
        m_nLastCode.store(code);
      }
      return 1;
    case call_openFailed:
      code = err_net;
      if (rule.openCloses) closeTransport();
      if (rule.openSetsNet) m_nLastCode.store(err_net);
      return 0;
    case call_transport:
      if (row.how == rh::chat) log.error("on_sendMessage 222222");
      code = err_net;
      if (!rule.transportSetsNet) m_nLastCode.store(err_ok);
      return 0;
    case call_noServer: return 0;
    case call_tooLarge:
      // Nothing was sent: the caller learns why, as from a server's code.
      log.error("request too large: not sent");
      code = err_sdk_tooLarge;
      return 1;
    default: return passOn(r, what);
  }
}

int reqChannel::runLogin(const callRow& row, void* request, void* result) {
  const rowLog log(m_iclient, row.tag);
  auto& res = *static_cast<LoginResult*>(result);
  log.trace("on_login %s start", m_strHost.c_str());
  res.code = err_net;
  std::string what;
  const callResult r =
      call([&](APServiceClient& c) { row.invoke(c, request, result, log); }, &what);
  switch (r) {
    case call_ok:
      m_nLastCode.store(res.code);
      log.trace("on_login end");
      return 1;
    case call_openFailed: res.code = m_nLastCode.load(); return 0;
    case call_transport:
      log.error("登录失败: %s : %d %s", what.c_str(), res.code, res.what.c_str());
      res.code = err_net;
      m_nLastCode.store(err_ok);
      return 0;
    case call_noServer: return 0;
    default: return passOn(r, what);
  }
}

int reqChannel::runNotifySize(const callRow& row, void* request, void* result) {
  const rowLog log(m_iclient, row.tag);
  std::string what;
  const callResult r =
      call([&](APServiceClient& c) { row.invoke(c, request, result, log); }, &what);
  switch (r) {
    case call_ok:
      m_nLastCode.store(*static_cast<int64*>(result) == -1 ? err_sessionLost : err_ok);
      return 1;
    case call_application:
    case call_other: return passOn(r, what);
    default:
      // A failed open changes nothing more; a transport failure has closed
      // the connection and set the last code -1, so that a half-read reply
      // is never taken for the next call's answer.
      return 0;
  }
}

bool reqChannel::on_preLogin(void* request, void* result) {
  auto& answer = *static_cast<st_preJsonResult*>(result);
  const auto& param = *static_cast<const PreloginParam*>(request);
  IlocalData* local = m_iclient != nullptr ? m_iclient->getLData() : nullptr;
  auto text = [local](enLdata key) {
    return local != nullptr ? local->getLocalData(key) : std::string();
  };
  auto number = [local](enLdata key, long long fallback) {
    long long value = fallback;
    if (local != nullptr) local->getLocalData(key, value);
    return value;
  };
  if (m_iclient != nullptr) m_iclient->loglog(enlog_trace, enlogm_comm, "auth", "开始预等录");
  std::string name = answer.area;
  if (!tools::isIpOrDomain(answer.area) && name.empty()) name = text(ld_domain);
  const std::string address = preLoginwithJson::preLoginAddress(
      answer.area, name, text(ld_prelogin_address), number(ld_prelogin_port, 80));
  if (m_iclient != nullptr)
    m_iclient->loglog(enlog_trace, enlogm_comm, "auth", "%d预登录地址=%s %s",
                      m_iclient->getClientID(), address.c_str(), name.c_str());
  preLoginwithJson pre(m_iclient, address, m_preLoginProxy);
  pre.stopWith(m_reach.releasedFlag());
  if (!pre.login(answer.mark, param)) {
    if (m_iclient != nullptr)
      m_iclient->loglog(enlog_warn, enlogm_comm, "auth", "预登录失败: %s",
                        pre.error().c_str());
    return false;
  }
  if (local != nullptr)
    local->setLocalData(ld_lastPreLoginPort, static_cast<long long>(pre.port()));
  answer = pre.result();
  return true;
}

}  // namespace imsdk
