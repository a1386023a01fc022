// iFileTrans: base of the HTTP transfer jobs (curlDown, curlUp). A job drives
// one libcurl easy handle synchronously on the calling worker thread. It
// shares the cancel flag of its transfer task: libcurl's progress meter is
// always on, so a set flag aborts the transfer within about a second (the
// meter runs at least once a second, also while no byte moves), and the
// connection is reset rather than closed, so bytes still queued for the
// server never reach it. The names are looked up by the engine
// (curlResolved) within the connect time-out; a cancel ends that wait too
// and leaves the lookup behind. It reports progress to the host at most
// once per 1000 ms and only when asked, and sets the options every job
// needs: http and https only (redirects included, at most kMaxRedirects of
// them), no proxy, libcurl's certificate checks left on, a connect
// time-out and a low-speed limit instead of an overall time-out, and
// libcurl's diagnostic lines routed to the client's log at debug level.
#ifndef IMSDK_NET_IFILETRANS_H
#define IMSDK_NET_IFILETRANS_H

#include <curl/curl.h>

#include <atomic>
#include <string>

#include "common/imTypes.h"

namespace imsdk {

class IClient;

// Set once libcurl's process-wide initialisation has succeeded.
extern bool g_curlInit;

class iFileTrans {
 public:
  // Redirects an HTTP request of the engine follows (downloads and the
  // pre-login); one more fails the request.
  static constexpr long kMaxRedirects = 5;

  // Limits that keep a dead or stalled server from holding a worker for
  // ever: connect within connectSec, and abort when fewer than
  // lowSpeedBytes per second arrive or leave for lowSpeedSec seconds.
  struct stallLimits {
    long connectSec = 30;
    long lowSpeedBytes = 1;
    long lowSpeedSec = 60;
  };

  // Runs libcurl's process-wide initialisation once, whichever caller comes
  // first; the network manager's constructor calls it.
  static void initLibrary();
  // The options every libcurl transfer of the engine takes: no signals,
  // and no wait at the handle's end for what libcurl may still run. False
  // when libcurl refuses one.
  static bool setStopOptions(CURL* handle);

  // client: reached for the log and the logic manager's progress reports.
  // cancel: the transfer task's flag; it must outlive the job. Not owned.
  iFileTrans(IClient* client, std::atomic<bool>* cancel);
  virtual ~iFileTrans();

  // Hook for a peer-to-peer cancel; does nothing.
  virtual void fin();

  bool isCancelled() const { return m_bCancel->load(); }
  void setStallLimits(const stallLimits& limits) { m_limits = limits; }

  // Set by the creator before the job runs.
  bool m_bProgress;
  int32 m_sign;
  int64 m_localID;
  // tools::get_Startmsec of the last progress report; 0 before the first.
  int64 m_lastProgressTime;

  iFileTrans(const iFileTrans&) = delete;
  iFileTrans& operator=(const iFileTrans&) = delete;

 protected:
  // Makes the easy handle with the options every job shares and url;
  // false when the handle cannot be made or an option is refused.
  bool initHandle(const std::string& url);
  // The transfer of url, its names looked up by the engine, following at
  // most maxRedirects redirects; the body goes to write with data.
  CURLcode perform(const std::string& url, long maxRedirects, curl_write_callback write,
                   void* data);
  // Turns libcurl's progress meter on with fn (a CURLOPT_XFERINFOFUNCTION).
  bool enableProgress(curl_xferinfo_callback fn);
  // One progress step; its result is the callback's: non-zero aborts the
  // transfer, which a cancel does (after resetting the connection).
  // Otherwise nothing is reported without a total, within 1000 ms of the
  // last report or when done has not moved since it; else the totals are
  // kept and, when asked for, the host gets format (two %lf: total, done)
  // and the percentage done with extra as extra_req.
  int progressStep(double total, double done, const char* format, int extra);
  // The HTTP status of the last transfer is 400 or above.
  bool httpFailed();

  IClient* m_client;
  std::atomic<bool>* m_bCancel;
  CURL* m_curl;
  double m_total;
  double m_now;
  stallLimits m_limits;
  char m_errorText[CURL_ERROR_SIZE];

 private:
  static int debugLine(CURL* handle, curl_infotype type, char* data, size_t size, void* job);
  // Makes the coming close of the transfer's connection a reset: what the
  // socket still holds is dropped, not sent.
  void resetConnection();
  void reportProgress(double total, double done, const char* format, int extra);

  // A report went out; m_now then holds the count it reported.
  bool m_reported;
};

}  // namespace imsdk

#endif
