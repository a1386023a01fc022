// curlUp: multipart HTTP upload of one file.
#include "net/curlUp.h"

#include <sys/stat.h>

#include "common/lockLedger.h"
#include "core/IClient.h"

namespace imsdk {

namespace {

// libcurl's counts: bytes of the whole request, and bytes handed to the
// connection so far (what the server has read may be less).
const char kProgressText[] = "Total %.0lf bytes, sent %.0lf bytes";
const char kFilePart[] = "sendfile";

}  // namespace

curlUp::curlUp(IClient* client, std::atomic<bool>* cancel, const std::string& url,
               const std::string& filePath)
    : iFileTrans(client, cancel), m_filePath(filePath), m_url(url), m_form(nullptr) {}

curlUp::~curlUp() {
  // The handle refers to the form: it goes first.
  if (m_curl != nullptr) {
    curl_easy_cleanup(m_curl);
    m_curl = nullptr;
  }
  curl_mime_free(m_form);
}

bool curlUp::exec() {
  if (isCancelled() || !CheckFile(m_filePath)) return false;
  if (isCancelled()) return false;
  if (!CurlInit(m_url)) return false;
  if (isCancelled()) return false;
  lockLedger::waiting("curlUp::exec");
  // An upload's answer is the first one: a redirect is not followed.
  CURLcode code = perform(m_url, 0, &curlUp::writer, this);
  m_client->loglog(enlog_trace, enlogm_comm, "other", "curlret = %d", static_cast<int>(code));
  return code == CURLE_OK && !httpFailed();
}

bool curlUp::CurlInit(const std::string& url) {
  if (!initHandle(url)) return false;
  if (curl_easy_setopt(m_curl, CURLOPT_HEADER, 0L) != CURLE_OK) return false;
  // Always on: it is where a cancel aborts the transfer.
  if (!enableProgress(&curlUp::progress)) return false;
  // libcurl names the part's file after the path's last component and
  // picks its content type.
  m_form = curl_mime_init(m_curl);
  curl_mimepart* part = m_form != nullptr ? curl_mime_addpart(m_form) : nullptr;
  return part != nullptr && curl_mime_name(part, kFilePart) == CURLE_OK &&
         curl_mime_filedata(part, m_filePath.c_str()) == CURLE_OK &&
         curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, m_form) == CURLE_OK;
}

bool curlUp::CheckFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

size_t curlUp::writer(char* data, size_t size, size_t count, void* job) {
  std::string& reply = static_cast<curlUp*>(job)->m_reply;
  size_t length = size * count;
  // Returning less than length ends the transfer with a write error.
  if (reply.size() + length > kMaxReply) return 0;
  reply.append(data, length);
  return length;
}

int curlUp::progress(void* job, curl_off_t, curl_off_t, curl_off_t uploadTotal,
                     curl_off_t uploaded) {
  auto* self = static_cast<curlUp*>(job);
  return self->progressStep(static_cast<double>(uploadTotal), static_cast<double>(uploaded),
                            kProgressText, self->m_sign);
}

}  // namespace imsdk
