// curlResolved: one libcurl request of the engine whose host names the
// engine looks up itself.
//
// libcurl's own resolver runs each lookup on a thread of its own, which a
// stop leaves behind, however many stops come. Here every name a request
// needs - the URL's host, each redirect's, the proxy's - is looked up by
// nameLookup, whose threads count against the process's one bound
// (nameLookup::kThreads) and whose wait ends at a stop or when the
// request's time has passed, leaving the lookup behind. The addresses go to
// libcurl resolved (CURLOPT_RESOLVE), so that libcurl looks no name up. A
// numeric address needs no lookup.
//
// Only http and https go out (another scheme fails with
// CURLE_UNSUPPORTED_PROTOCOL, a URL libcurl cannot read with
// CURLE_URL_MALFORMAT). Redirects are therefore followed here, not by
// libcurl: one transfer per hop, to the address libcurl reports for the
// redirect, at most maxRedirects hops (the next one fails with
// CURLE_TOO_MANY_REDIRECTS, as libcurl's own following does). A redirect's
// body never reaches the writer.
#ifndef IMSDK_NET_CURLRESOLVED_H
#define IMSDK_NET_CURLRESOLVED_H

#include <curl/curl.h>

#include <functional>
#include <set>
#include <string>

#include "common/imTypes.h"

namespace imsdk {

class curlResolved {
 public:
  // handle: the request's easy handle with its other options set; this
  // class sets its URL, writer, name entries, redirect following and,
  // with an overall bound, its time-out. stopped: asked while a lookup
  // waits and between hops; true ends the request with
  // CURLE_ABORTED_BY_CALLBACK (during a transfer the handle's own progress
  // callback sees the stop).
  curlResolved(CURL* handle, std::function<bool()> stopped);
  ~curlResolved();

  // Where the body goes (CURLOPT_WRITEFUNCTION, CURLOPT_WRITEDATA).
  void setWriter(curl_write_callback write, void* data);
  // Each lookup waits at most ms on the engine's clock; past it the request
  // fails with CURLE_OPERATION_TIMEDOUT.
  void setLookupBound(int64 ms);
  // Lookups and transfers together within ms on the engine's clock: each
  // transfer has what is left as its time-out.
  void setOverallBound(int64 ms);
  // The request goes through the proxy at host:port, whose name is looked
  // up too; the request's own names only when the proxy leaves them to the
  // client (targetsHere: a SOCKS proxy).
  void setProxy(const std::string& host, int port, bool targetsHere);

  // The request on url: libcurl's result, or why it did not go out (the
  // URL's, or the failed lookup's: CURLE_COULDNT_RESOLVE_HOST,
  // CURLE_COULDNT_RESOLVE_PROXY, CURLE_OPERATION_TIMEDOUT,
  // CURLE_ABORTED_BY_CALLBACK).
  CURLcode perform(const std::string& url, long maxRedirects);

  curlResolved(const curlResolved&) = delete;
  curlResolved& operator=(const curlResolved&) = delete;

 private:
  static size_t onWrite(char* data, size_t size, size_t count, void* self);
  // One transfer of url, its names looked up first.
  CURLcode hopTo(const std::string& url);
  // Looks host up unless it is numeric or known; failure is the code of a
  // name that does not resolve.
  CURLcode lookUp(const std::string& host, int port, CURLcode failure);
  // Milliseconds a lookup begun now may wait.
  int64 lookupBound() const;
  // The answer now arriving, or done, is a redirect that is followed.
  bool redirecting();

  CURL* m_handle;
  std::function<bool()> m_stopped;
  curl_write_callback m_write = nullptr;
  void* m_writeData = nullptr;
  int64 m_lookupMs = 0;
  int64 m_overallMs = 0;
  int64 m_overallDue = 0;
  std::string m_proxyHost;
  int m_proxyPort = 0;
  bool m_targetsHere = true;
  bool m_follow = false;
  // "host:port" of the names looked up, and their entries for libcurl.
  std::set<std::string> m_known;
  curl_slist* m_entries = nullptr;
};

}  // namespace imsdk

#endif
