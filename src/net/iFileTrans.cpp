// iFileTrans: options, progress and diagnostics shared by the transfer jobs.
#include "net/iFileTrans.h"

#include <sys/socket.h>

#include <cstdio>
#include <mutex>

#include "common/tools.h"
#include "core/IClient.h"
#include "core/IlogicMgr.h"
#include "net/curlResolved.h"

namespace imsdk {

namespace {

const int64 kProgressGapMs = 1000;
const char kAllowedSchemes[] = "http,https";

std::once_flag g_curlOnce;

// Sets one option on handle; true when libcurl took it.
template <class T>
bool setOption(CURL* handle, CURLoption option, T value) {
  return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

}  // namespace

// Records that libcurl's process-wide initialisation has run.
bool g_curlInit = false;

void iFileTrans::initLibrary() {
  std::call_once(g_curlOnce,
                 [] { g_curlInit = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
}

bool iFileTrans::setStopOptions(CURL* handle) {
  return setOption(handle, CURLOPT_NOSIGNAL, 1L) && setOption(handle, CURLOPT_QUICK_EXIT, 1L);
}

iFileTrans::iFileTrans(IClient* client, std::atomic<bool>* cancel)
    : m_bProgress(false),
      m_sign(0),
      m_localID(0),
      m_lastProgressTime(0),
      m_client(client),
      m_bCancel(cancel),
      m_curl(nullptr),
      m_total(0),
      m_now(0),
      m_errorText{},
      m_reported(false) {}

iFileTrans::~iFileTrans() {
  if (m_curl != nullptr) curl_easy_cleanup(m_curl);
}

void iFileTrans::fin() {}

bool iFileTrans::initHandle(const std::string& url) {
  m_curl = curl_easy_init();
  if (m_curl == nullptr) return false;
  // Verbose output goes through debugLine into the client's log, where the
  // log mask keeps it unless the debug level is on.
  return setOption(m_curl, CURLOPT_ERRORBUFFER, m_errorText) &&
         setOption(m_curl, CURLOPT_DEBUGFUNCTION, &iFileTrans::debugLine) &&
         setOption(m_curl, CURLOPT_DEBUGDATA, this) &&
         setOption(m_curl, CURLOPT_VERBOSE, 1L) &&
         setOption(m_curl, CURLOPT_URL, url.c_str()) &&
         setOption(m_curl, CURLOPT_PROTOCOLS_STR, kAllowedSchemes) &&
         setOption(m_curl, CURLOPT_PROXY, "") && setStopOptions(m_curl) &&
         setOption(m_curl, CURLOPT_CONNECTTIMEOUT, m_limits.connectSec) &&
         setOption(m_curl, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytes) &&
         setOption(m_curl, CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSec);
}

CURLcode iFileTrans::perform(const std::string& url, long maxRedirects,
                             curl_write_callback write, void* data) {
  // The names wait at most the connect time-out, as libcurl's own lookup
  // would; a cancel ends the wait.
  curlResolved request(m_curl, [this] { return isCancelled(); });
  request.setLookupBound(static_cast<int64>(m_limits.connectSec) * 1000);
  request.setWriter(write, data);
  return request.perform(url, maxRedirects);
}

bool iFileTrans::enableProgress(curl_xferinfo_callback fn) {
  return setOption(m_curl, CURLOPT_NOPROGRESS, 0L) &&
         setOption(m_curl, CURLOPT_XFERINFOFUNCTION, fn) &&
         setOption(m_curl, CURLOPT_XFERINFODATA, this);
}

int iFileTrans::progressStep(double total, double done, const char* format, int extra) {
  if (isCancelled()) {
    resetConnection();
    return 1;
  }
  reportProgress(total, done, format, extra);
  return 0;
}

void iFileTrans::resetConnection() {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (m_curl == nullptr ||
      curl_easy_getinfo(m_curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
      socket == CURL_SOCKET_BAD)
    return;
  struct linger reset = {1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
}

void iFileTrans::reportProgress(double total, double done, const char* format, int extra) {
  if (total > -0.1 && total < 0.1) return;
  // The same count again (an upload waiting for its reply) says nothing new.
  if (m_reported && done == m_now) return;
  int64 now = tools::get_Startmsec();
  if (now - m_lastProgressTime < kProgressGapMs) return;
  m_lastProgressTime = now;
  m_reported = true;
  m_total = total;
  m_now = done;
  char text[128];
  std::snprintf(text, sizeof(text), format, total, done);
  if (!m_bProgress) return;
  IlogicMgr* logic = m_client->getLogicMgr();
  if (logic != nullptr)
    logic->sendProgress(m_localID, extra, static_cast<int>(done * 100 / total), text);
}

bool iFileTrans::httpFailed() {
  long status = 0;
  curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
  return status >= 400;
}

int iFileTrans::debugLine(CURL*, curl_infotype type, char* data, size_t size, void* job) {
  // Only libcurl's own remarks: headers and bodies may carry what the log
  // must not.
  if (type != CURLINFO_TEXT) return 0;
  while (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r')) --size;
  static_cast<iFileTrans*>(job)->m_client->loglog(enlog_debug, enlogm_comm, "other", "%.*s",
                                                  static_cast<int>(size), data);
  return 0;
}

}  // namespace imsdk
