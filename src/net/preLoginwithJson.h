// preLoginwithJson: one pre-login - a plain-HTTP GET of "/pre" on the
// pre-login server with the client's identity and device data as query
// keys, whose JSON answer names the access server, the file servers, the
// deployment's branding and switches and any upgrade (st_preJsonResult).
//
// Two attempts, on ports 10080 and 80 in the order of the port that
// answered last time (ld_lastPreLoginPort; 80 first after 80 answered), or
// both on the port that the address itself names. Each attempt is bounded
// by kTimeoutSeconds, goes through the proxy it was given (the client's
// setting, as the login read it with its other settings, or proxySetting),
// follows redirects to http and https only, and keeps at most
// kReplyBytes - 1 bytes of the answer. Its names are looked up by the
// engine (curlResolved), within the attempt's time. A stop ends an attempt
// within about a second (libcurl's progress callback sees it), also during
// a name lookup, which it leaves behind, and no further one begins. Query
// values are percent-encoded; log lines mask the account, the MAC address
// and the cookie, and show the whole answer at debug level only.
#ifndef IMSDK_NET_PRELOGINWITHJSON_H
#define IMSDK_NET_PRELOGINWITHJSON_H

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "cmd/recConfig.h"
#include "net/PreloginParam.h"

namespace imsdk {

class IClient;
class curlResolved;

class preLoginwithJson {
 public:
  static constexpr int kFirstPort = 10080;  // tried first on a first run
  static constexpr int kPlainPort = 80;
  static constexpr long kTimeoutSeconds = 10;
  static constexpr size_t kReplyBytes = 2048;

  // The received answer. A chunk is kept only while the text stays below
  // kReplyBytes; once one does not fit, it and every later chunk are
  // dropped, so the text is always a prefix of the answer.
  class replyBuffer {
   public:
    void append(const char* data, size_t bytes);
    const std::string& text() const { return m_text; }

   private:
    std::string m_text;
    bool m_full = false;
  };

  // client gives the log and the local data; it may be null (no log, no
  // stored port). address is the pre-login address, with or without
  // ":port"; proxy the proxy to go through (type 0: none).
  preLoginwithJson(IClient* client, const std::string& address,
                   const st_netProxy& proxy = st_netProxy());
  virtual ~preLoginwithJson();

  // The client's proxy setting (cfg_netproxy), none when it is not set or
  // cannot be read. It is read from the settings file other processes
  // share, which may be waited for: the caller holds no lock.
  static st_netProxy proxySetting(IClient* client);

  // The flag that stops the pre-login once set (not owned; it must
  // outlive the object). Without one nothing but the time-out ends it.
  void stopWith(const std::atomic<bool>* stop) { m_stop = stop; }

  // Up to two attempts (see above); true when one answered with JSON.
  bool login(const std::string& mark, const com::yox::im::ap::PreloginParam& param);
  // One GET of addressWithPort; true when the answer arrived and parsed.
  bool login_get(const std::string& addressWithPort, const std::string& mark,
                 const com::yox::im::ap::PreloginParam& param);

  const st_preJsonResult& result() const { return m_result; }
  // Why the latest failed attempt failed: "CURLE_HTTP_POST_ERROR", "net not
  // open", "stopped", or empty.
  const std::string& error() const { return m_error; }
  // The port of the latest attempt.
  int port() const { return m_port; }

  // address ":" port when the address names no port; otherwise its host and
  // its own port (the decimal digits after the first ':', cut to 16 bits).
  static void get_PreLoginAddress(std::string& out, const std::string& address, int port);
  // Ports of the attempts after last answered (0: none yet); none for a
  // port that is neither 80 nor 10080.
  static std::vector<int> attemptPorts(long long last);
  // The pre-login address: area itself when it is an address or domain
  // (with or without a port); otherwise the stored pre-login address with
  // the stored port, or else name followed by the deployment's domain.
  static std::string preLoginAddress(const std::string& area, const std::string& name,
                                     const std::string& storedAddress, long long storedPort);
  // "/pre?" and the query keys of the flagged fields, in their fixed order,
  // values percent-encoded; with masked the account, MAC address and
  // cookie values read "***".
  static std::string query(const std::string& mark,
                           const com::yox::im::ap::PreloginParam& param, bool masked);
  // The domain appended to a bare server name.
  static const char* domainSuffix();

  preLoginwithJson(const preLoginwithJson&) = delete;
  preLoginwithJson& operator=(const preLoginwithJson&) = delete;

 private:
  static size_t onWrite(char* data, size_t size, size_t count, void* buffer);
  // libcurl's progress callback: non-zero (abort) once the stop is set.
  static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  bool stopped() const { return m_stop != nullptr && m_stop->load(); }
  // The proxy on the handle, and its name for request.
  void applyProxy(void* handle, curlResolved& request);
  void log(int level, const char* format, const char* text);

  st_preJsonResult m_result;
  std::string m_error;
  IClient* m_client;
  int m_port;
  std::string m_address;
  st_netProxy m_proxy;
  const std::atomic<bool>* m_stop = nullptr;
};

// Maps a pre-login answer into result: false when the text is no JSON
// object. "ResType" selects the sections read ("Perlogin": login,
// "ForceUp": upgrade, "AdviceUp": both); keys that are missing leave their
// fields unchanged; "err" and "Logintype" are JSON booleans (1, 0, or -1
// when missing or not a boolean); the switches and the server's ports are
// decimal numbers, given as strings or as numbers.
bool parse_json(const std::string& text, st_preJsonResult& result);

}  // namespace imsdk

#endif
