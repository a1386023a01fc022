// curlUp: multipart HTTP upload of one open file.
#include "net/curlUp.h"

#include <errno.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/lockLedger.h"
#include "core/IClient.h"

namespace imsdk {

namespace {

// libcurl's counts: bytes of the whole request, and bytes handed to the
// connection so far (what the server has read may be less).
const char kProgressText[] = "Total %.0lf bytes, sent %.0lf bytes";
const char kFilePart[] = "sendfile";
// The part's type where libcurl guesses none from the name: what it gives a
// part read from a named file.
const char kDefaultType[] = "application/octet-stream";

// The types libcurl gives a part read from a named file, by the name's
// extension (its own table); others take kDefaultType.
const char* typeOf(const std::string& name) {
  static const struct {
    const char* extension;
    const char* type;
  } kTypes[] = {{".gif", "image/gif"},       {".jpg", "image/jpeg"},
                {".jpeg", "image/jpeg"},     {".png", "image/png"},
                {".svg", "image/svg+xml"},   {".txt", "text/plain"},
                {".htm", "text/html"},       {".html", "text/html"},
                {".pdf", "application/pdf"}, {".xml", "application/xml"}};
  for (const auto& t : kTypes) {
    const std::string extension = t.extension;
    if (name.size() < extension.size()) continue;
    const std::string end = name.substr(name.size() - extension.size());
    if (strcasecmp(end.c_str(), t.extension) == 0) return t.type;
  }
  return kDefaultType;
}

// The last component of path.
std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

curlUp::curlUp(IClient* client, std::atomic<bool>* cancel, const std::string& url, int fd,
               const std::string& name)
    : iFileTrans(client, cancel),
      m_fd(fd),
      m_name(lastComponent(name)),
      m_url(url),
      m_size(0),
      m_at(0),
      m_form(nullptr) {}

curlUp::~curlUp() {
  // The handle refers to the form: it goes first.
  if (m_curl != nullptr) {
    curl_easy_cleanup(m_curl);
    m_curl = nullptr;
  }
  curl_mime_free(m_form);
}

bool curlUp::exec() {
  struct stat st;
  if (isCancelled() || m_fd < 0 || fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  m_size = static_cast<curl_off_t>(st.st_size);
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
  // The part is named and typed as libcurl names and types one read from
  // a named file.
  m_form = curl_mime_init(m_curl);
  curl_mimepart* part = m_form != nullptr ? curl_mime_addpart(m_form) : nullptr;
  return part != nullptr && curl_mime_name(part, kFilePart) == CURLE_OK &&
         curl_mime_data_cb(part, m_size, &curlUp::reader, &curlUp::seeker, nullptr, this) ==
             CURLE_OK &&
         curl_mime_filename(part, m_name.c_str()) == CURLE_OK &&
         curl_mime_type(part, typeOf(m_name)) == CURLE_OK &&
         curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, m_form) == CURLE_OK;
}

size_t curlUp::reader(char* buffer, size_t size, size_t count, void* job) {
  auto* self = static_cast<curlUp*>(job);
  const size_t want = size * count;
  for (;;) {
    const ssize_t n = ::pread(self->m_fd, buffer, want, static_cast<off_t>(self->m_at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CURL_READFUNC_ABORT;
    // A file cut short meanwhile ends the part early: libcurl fails the
    // upload rather than send less than it announced.
    self->m_at += n;
    return static_cast<size_t>(n);
  }
}

int curlUp::seeker(void* job, curl_off_t offset, int origin) {
  auto* self = static_cast<curlUp*>(job);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  self->m_at = offset;
  return CURL_SEEKFUNC_OK;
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
