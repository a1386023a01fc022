// curlResolved: the lookups of a libcurl request by nameLookup, their
// entries for libcurl, and the redirects followed hop by hop; see
// curlResolved.h.
#include "net/curlResolved.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "common/tools.h"
#include "net/transport/nameLookup.h"

namespace imsdk {

namespace {

// The longest wait between two looks at the stop while a lookup runs (the
// stop is a flag with nothing to wait on).
const int64 kRoundMs = 10;

struct urlParts {
  std::string host;
  int port = 0;
};

// The host and port (the scheme's own when the URL names none) of an http
// or https URL, as libcurl reads them: CURLE_OK, CURLE_URL_MALFORMAT when
// libcurl cannot read them, CURLE_UNSUPPORTED_PROTOCOL for another scheme.
CURLcode partsOf(const std::string& url, urlParts& parts) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(),
                         CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return CURLE_URL_MALFORMAT;
  const auto part = [&u](CURLUPart which, unsigned int flags, std::string& into) {
    char* text = nullptr;
    if (curl_url_get(u.get(), which, &text, flags) != CURLUE_OK) return false;
    into = text;
    curl_free(text);
    return true;
  };
#ifdef CURLU_PUNYCODE
  const unsigned int hostFlags = CURLU_PUNYCODE;
#else
  const unsigned int hostFlags = 0;
#endif
  std::string scheme;
  std::string port;
  if (!part(CURLUPART_SCHEME, 0, scheme)) return CURLE_URL_MALFORMAT;
  if (scheme != "http" && scheme != "https") return CURLE_UNSUPPORTED_PROTOCOL;
  if (!part(CURLUPART_HOST, hostFlags, parts.host) ||
      !part(CURLUPART_PORT, CURLU_DEFAULT_PORT, port))
    return CURLE_URL_MALFORMAT;
  parts.port = std::atoi(port.c_str());
  return CURLE_OK;
}

// An address, not a name: libcurl takes it as it is.
bool numericHost(const std::string& host) {
  std::string bare = host;
  if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']')
    bare = bare.substr(1, bare.size() - 2);
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, bare.c_str(), &v4) == 1 ||
         inet_pton(AF_INET6, bare.c_str(), &v6) == 1;
}

// The addresses found, as libcurl's name entries list them: numeric, IPv6
// in brackets, separated by commas, each once.
std::string addressList(const addrinfo* found) {
  std::set<std::string> seen;
  std::string list;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[NI_MAXHOST];
    if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof(text), nullptr, 0,
                    NI_NUMERICHOST) != 0)
      continue;
    const std::string one = a->ai_family == AF_INET6 ? "[" + std::string(text) + "]" : text;
    // A scoped address has no form libcurl's entries take.
    if (one.find('%') != std::string::npos || !seen.insert(one).second) continue;
    if (!list.empty()) list += ",";
    list += one;
  }
  return list;
}

}  // namespace

curlResolved::curlResolved(CURL* handle, std::function<bool()> stopped)
    : m_handle(handle), m_stopped(std::move(stopped)) {}

curlResolved::~curlResolved() { curl_slist_free_all(m_entries); }

void curlResolved::setWriter(curl_write_callback write, void* data) {
  m_write = write;
  m_writeData = data;
}

void curlResolved::setLookupBound(int64 ms) { m_lookupMs = ms; }

void curlResolved::setOverallBound(int64 ms) { m_overallMs = ms; }

void curlResolved::setProxy(const std::string& host, int port, bool targetsHere) {
  m_proxyHost = host;
  m_proxyPort = port;
  m_targetsHere = targetsHere;
}

CURLcode curlResolved::perform(const std::string& first, long maxRedirects) {
  m_follow = maxRedirects > 0;
  m_overallDue = m_overallMs > 0 ? tools::get_Startmsec() + m_overallMs : 0;
  curl_easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, 0L);
  if (m_write != nullptr) {
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &curlResolved::onWrite);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
  }
  std::string url = first;
  for (long hop = 0;; ++hop) {
    const CURLcode rc = hopTo(url);
    if (rc != CURLE_OK || !redirecting()) return rc;
    if (hop == maxRedirects) return CURLE_TOO_MANY_REDIRECTS;
    if (m_stopped && m_stopped()) return CURLE_ABORTED_BY_CALLBACK;
    char* next = nullptr;
    curl_easy_getinfo(m_handle, CURLINFO_REDIRECT_URL, &next);
    url = next;
  }
}

CURLcode curlResolved::hopTo(const std::string& url) {
  // Only http and https go out; what cannot be read here goes nowhere
  // (libcurl would refuse it too).
  urlParts target;
  CURLcode found = partsOf(url, target);
  if (found != CURLE_OK) return found;
  if (!m_proxyHost.empty())
    found = lookUp(m_proxyHost, m_proxyPort, CURLE_COULDNT_RESOLVE_PROXY);
  if (found == CURLE_OK && (m_proxyHost.empty() || m_targetsHere))
    found = lookUp(target.host, target.port, CURLE_COULDNT_RESOLVE_HOST);
  if (found != CURLE_OK) return found;
  if (m_overallDue != 0) {
    const int64 left = m_overallDue - tools::get_Startmsec();
    if (left <= 0) return CURLE_OPERATION_TIMEDOUT;
    curl_easy_setopt(m_handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
  }
  curl_easy_setopt(m_handle, CURLOPT_RESOLVE, m_entries);
  curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
  const CURLcode rc = curl_easy_perform(m_handle);
  // The handle keeps no pointer to the list, which goes with this object.
  curl_easy_setopt(m_handle, CURLOPT_RESOLVE, nullptr);
  return rc;
}

CURLcode curlResolved::lookUp(const std::string& host, int port, CURLcode failure) {
  const std::string key = host + ":" + std::to_string(port);
  if (host.empty() || numericHost(host) || m_known.count(key) != 0) return CURLE_OK;
  nameLookup lookup(host, port);
  const int64 bound = lookupBound();
  const int64 due = bound > 0 ? tools::get_Startmsec() + bound : 0;
  while (!lookup.settle()) {
    if (m_stopped && m_stopped()) return CURLE_ABORTED_BY_CALLBACK;
    int64 wait = kRoundMs;
    if (due != 0) {
      const int64 left = due - tools::get_Startmsec();
      if (left <= 0) return CURLE_OPERATION_TIMEDOUT;
      wait = std::min(wait, left);
    }
    // Without a descriptor (-1) the poll only sleeps the round.
    pollfd ready{lookup.readyFd(), POLLIN, 0};
    ::poll(&ready, 1, static_cast<int>(wait));
  }
  const std::string addresses =
      lookup.result() == 0 ? addressList(lookup.addresses()) : std::string();
  if (addresses.empty()) return failure;
  m_known.insert(key);
  m_entries = curl_slist_append(m_entries, (key + ":" + addresses).c_str());
  return CURLE_OK;
}

int64 curlResolved::lookupBound() const {
  int64 bound = m_lookupMs;
  if (m_overallDue != 0) {
    // At least a millisecond: a lookup never waits without a bound.
    const int64 left = std::max<int64>(m_overallDue - tools::get_Startmsec(), 1);
    bound = bound > 0 ? std::min(bound, left) : left;
  }
  return bound;
}

bool curlResolved::redirecting() {
  if (!m_follow) return false;
  long status = 0;
  char* next = nullptr;
  curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 300 || status > 399) return false;
  // A redirect names where it goes; libcurl gives the address in full.
  curl_header* location = nullptr;
  return curl_easy_header(m_handle, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK &&
         curl_easy_getinfo(m_handle, CURLINFO_REDIRECT_URL, &next) == CURLE_OK &&
         next != nullptr;
}

size_t curlResolved::onWrite(char* data, size_t size, size_t count, void* self) {
  auto* request = static_cast<curlResolved*>(self);
  // A redirect's body is no answer: it is taken and dropped.
  if (request->redirecting()) return size * count;
  return request->m_write(data, size, count, request->m_writeData);
}

}  // namespace imsdk
