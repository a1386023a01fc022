// preLoginwithJson: the pre-login request over libcurl; the answer's JSON
// mapping is in preLoginReply.cpp.
#include "net/preLoginwithJson.h"

#include <curl/curl.h>

#include <memory>
#include <utility>

#include "common/lockLedger.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IClientMgr.h"
#include "core/IlocalData.h"
#include "core/torvane.h"
#include "net/curlResolved.h"
#include "net/iFileTrans.h"

namespace imsdk {

// The deployment's pre-login domain, compiled in from the build settings.
extern const char kPreLoginDomainSuffix[];

namespace {

using com::yox::im::ap::PreloginParam;
using curlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

const char kTag[] = "auth";
const char kMask[] = "***";

// Every byte but the unreserved ones as %XX, so a value can never end its
// key or the query ("&", "#", blanks ...).
std::string percentEncoded(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

void preLoginwithJson::replyBuffer::append(const char* data, size_t bytes) {
  if (m_full) return;
  if (m_text.size() + bytes >= kReplyBytes) {
    m_full = true;
    return;
  }
  m_text.append(data, bytes);
}

preLoginwithJson::preLoginwithJson(IClient* client, const std::string& address,
                                   const st_netProxy& proxy)
    : m_client(client), m_port(0), m_address(address), m_proxy(proxy) {}

st_netProxy preLoginwithJson::proxySetting(IClient* client) {
  lockLedger::waiting("the proxy setting");
  st_netProxy proxy;
  IClientMgr* mgr = client != nullptr ? client->getCliMgr() : nullptr;
  if (mgr == nullptr || mgr->getConfig(client->getClientID(), cfg_netproxy, &proxy) == 0)
    return st_netProxy();
  return proxy;
}

preLoginwithJson::~preLoginwithJson() {}

const char* preLoginwithJson::domainSuffix() { return kPreLoginDomainSuffix; }

std::vector<int> preLoginwithJson::attemptPorts(long long last) {
  if (last == 0 || last == kFirstPort) return {kFirstPort, kPlainPort};
  if (last == kPlainPort) return {kPlainPort, kFirstPort};
  return {};
}

std::string preLoginwithJson::preLoginAddress(const std::string& area, const std::string& name,
                                              const std::string& storedAddress,
                                              long long storedPort) {
  if (tools::isIpOrDomain(area)) return area;
  if (!storedAddress.empty()) return storedAddress + ":" + std::to_string(storedPort);
  return name + domainSuffix();
}

void preLoginwithJson::get_PreLoginAddress(std::string& out, const std::string& address,
                                           int port) {
  const size_t colon = address.find(':');
  if (colon == std::string::npos) {
    out = address + ":" + std::to_string(port);
    return;
  }
  unsigned own = 0;
  for (size_t i = colon + 1; i < address.size() && address[i] >= '0' && address[i] <= '9'; i++)
    own = (own * 10 + static_cast<unsigned>(address[i] - '0')) & 0xFFFFu;
  out = address.substr(0, colon) + ":" + std::to_string(own);
}

std::string preLoginwithJson::query(const std::string& mark, const PreloginParam& p,
                                    bool masked) {
  auto secret = [masked](const std::string& value) {
    return masked ? std::string(kMask) : percentEncoded(value);
  };
  std::string q = "/pre?";
  if (p.__isset.uid) q += "UID=" + std::to_string(p.uid);
  if (p.__isset.uaccount) q += "&AcCount=" + secret(p.uaccount);
  if (p.__isset.loginType) q += "&LoginType=" + std::to_string(static_cast<int>(p.loginType));
  if (p.__isset.version) q += "&Version=" + percentEncoded(p.version);
  if (p.__isset.device) q += "&Device=" + percentEncoded(p.device);
  if (p.__isset.netType) q += "&NetType=" + percentEncoded(p.netType);
  if (p.__isset.macaddr) q += "&MacAddr=" + secret(p.macaddr);
  if (p.__isset.local) q += "&Local=" + percentEncoded(p.local);
  q += "&Mark=" + percentEncoded(mark);
  if (p.__isset.cookieT) q += "&CookieT=" + secret(p.cookieT);
  return q;
}

bool preLoginwithJson::login(const std::string& mark, const PreloginParam& param) {
  long long last = 0;
  IlocalData* local = m_client != nullptr ? m_client->getLData() : nullptr;
  if (local != nullptr) local->getLocalData(ld_lastPreLoginPort, last);
  for (int port : attemptPorts(last)) {
    if (stopped()) {
      m_error = "stopped";
      return false;
    }
    m_port = port;
    std::string address;
    get_PreLoginAddress(address, m_address, port);
    if (login_get(address, mark, param)) return true;
  }
  return false;
}

bool preLoginwithJson::login_get(const std::string& addressWithPort, const std::string& mark,
                                 const PreloginParam& param) {
  // An explicit scheme: a bare host name would let the library guess the
  // protocol from the name.
  const std::string url = "http://" + addressWithPort + query(mark, param, false);
  curlHandle handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) {
    log(enlog_err, "%s", "curl == NULL******start0");
    return false;
  }
  log(enlog_trace, "url = %s",
      ("http://" + addressWithPort + query(mark, param, true)).c_str());
  CURL* h = handle.get();
  // The names are looked up within the attempt's time, and a stop ends the
  // wait for them.
  curlResolved request(h, [this] { return stopped(); });
  applyProxy(h, request);
  replyBuffer reply;
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  iFileTrans::setStopOptions(h);
  request.setOverallBound(kTimeoutSeconds * 1000);
  request.setWriter(&preLoginwithJson::onWrite, &reply);
  // The meter runs at least once a second, also while no byte moves (a
  // connect that waits for an answer to its SYN): where a stop ends the
  // attempt.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &preLoginwithJson::onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  // The attempt waits (for its names, then in libcurl) under the request
  // lock, the connection's turn, and nothing else.
  lockLedger::waitingUnderTurn("the pre-login's transfer");
  const CURLcode rc = request.perform(url, iFileTrans::kMaxRedirects);
  handle.reset();
  log(enlog_trace, "curl = %s", std::to_string(static_cast<int>(rc)).c_str());
  switch (rc) {
    case CURLE_HTTP_POST_ERROR: m_error = "CURLE_HTTP_POST_ERROR"; return false;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR: m_error = "net not open"; return false;
    case CURLE_ABORTED_BY_CALLBACK: m_error = "stopped"; return false;
    default: break;
  }
  // A time-out or another transfer error still leaves a (possibly empty or
  // partial) text to parse; the HTTP status is not examined.
  m_result.oriJson = reply.text();
  log(enlog_debug, "get reponse = %s", reply.text().c_str());
  return parse_json(reply.text(), m_result);
}

size_t preLoginwithJson::onWrite(char* data, size_t size, size_t count, void* buffer) {
  const size_t bytes = size * count;
  static_cast<replyBuffer*>(buffer)->append(data, bytes);
  return bytes;  // always consumed: a long answer never aborts the transfer
}

int preLoginwithJson::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<preLoginwithJson*>(self)->stopped() ? 1 : 0;
}

void preLoginwithJson::applyProxy(void* handle, curlResolved& request) {
  CURL* h = static_cast<CURL*>(handle);
  const st_netProxy& proxy = m_proxy;
  if (proxy.type == 0) {
    // No proxy, not even one named by the environment.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    return;
  }
  curl_proxytype kind = CURLPROXY_HTTP;
  if (proxy.type == 2) kind = CURLPROXY_HTTP_1_0;
  if (proxy.type == 3) kind = CURLPROXY_SOCKS4;
  if (proxy.type == 4) kind = CURLPROXY_SOCKS5;
  curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(kind));
  const std::string address = proxy.addr + ":" + std::to_string(proxy.port);
  curl_easy_setopt(h, CURLOPT_PROXY, address.c_str());
  // The setting alone decides (no host is exempted by the environment):
  // the proxy's name is looked up here, and the server's too when the
  // proxy leaves it to the client.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  request.setProxy(proxy.addr, proxy.port,
                   kind == CURLPROXY_SOCKS4 || kind == CURLPROXY_SOCKS5);
  if (!proxy.user.empty() && !proxy.pw.empty()) {
    const std::string credentials = proxy.user + ":" + proxy.pw;
    curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, credentials.c_str());
  }
}

void preLoginwithJson::log(int level, const char* format, const char* text) {
  if (m_client != nullptr)
    m_client->loglog(static_cast<enlogLvl>(level), enlogm_comm, kTag, format, text);
}

}  // namespace imsdk
