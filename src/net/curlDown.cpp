// curlDown: HTTP download into a working file, renamed to the target on
// success.
#include "net/curlDown.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/lockLedger.h"
#include "common/ownerOnly.h"
#include "common/tools.h"

namespace imsdk {

namespace {

const char kProgressText[] = "总量 %4.2lf Mb,已下载 %4.2lf Mb";
const int kUniqueTries = 8;
const size_t kUniqueSuffix = 8;

// True when the chunk holds both "<html>" and "<head>".
bool isHtmlPage(const char* data, size_t length) {
  std::string chunk(data, length);
  return chunk.find("<html>") != std::string::npos &&
         chunk.find("<head>") != std::string::npos;
}

// The last component of path.
std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

curlDown::curlDown(IClient* client, std::atomic<bool>* cancel, const std::string& url,
                   int folderFd, const std::string& targetPath)
    : iFileTrans(client, cancel),
      m_pageCode(0),
      m_curlCode(CURLE_OK),
      m_url(url),
      m_folderFd(folderFd),
      m_targetPath(targetPath),
      m_target(lastComponent(targetPath)),
      m_file(nullptr),
      m_workMade(false),
      m_bFirstData(false),
      m_maxBytes(kMaxFileBytes),
      m_written(0) {}

curlDown::~curlDown() { closeWorkFile(); }

bool curlDown::exec() {
  // A target name of two characters or fewer leaves no working name.
  if (m_folderFd < 0 || m_target.size() <= 2) return false;
  m_workName = m_target.substr(0, m_target.size() - 2);
  bool ok = GetURLDataBycurl(m_url);
  // An empty body still makes an (empty) file.
  if (ok && m_file == nullptr) ok = openWorkFile();
  if (!closeWorkFile()) ok = false;
  // A cancel seen after the last byte: what arrived is still no file.
  if (ok && isCancelled()) ok = false;
  if (ok && renameat(m_folderFd, m_workName.c_str(), m_folderFd, m_target.c_str()) == 0) {
    m_workMade = false;
    return true;
  }
  removeWorkFile();
  return false;
}

bool curlDown::GetURLDataBycurl(const std::string& url) {
  if (isCancelled()) return false;
  bool ready = CurlInit(url);
  if (m_curl == nullptr) {
    std::printf("GetURLDataBycurl curl = NULl  %s\n", url.c_str());
    return false;
  }
  // A refused option (the scheme limits among them) stops the download.
  if (!ready || isCancelled()) return false;
  lockLedger::waiting("curlDown::GetURLDataBycurl");
  m_curlCode = perform(url, kMaxRedirects, &curlDown::writer, this);
  // An error status is a failed download, not a file (the page check has
  // already looked at its body).
  return m_curlCode == CURLE_OK && !httpFailed();
}

void curlDown::setExpectedSize(int64 bytes) { m_maxBytes = bytes > 0 ? bytes : kMaxFileBytes; }

bool curlDown::CurlInit(const std::string& url) {
  if (!initHandle(url)) return false;
  // libcurl refuses an announced length above the limit before the body;
  // write() counts what arrives unannounced.
  if (curl_easy_setopt(m_curl, CURLOPT_MAXFILESIZE_LARGE,
                       static_cast<curl_off_t>(m_maxBytes)) != CURLE_OK)
    return false;
  // Always on: it is where a cancel aborts the transfer.
  return enableProgress(&curlDown::progress);
}

size_t curlDown::writer(char* data, size_t size, size_t count, void* job) {
  return static_cast<curlDown*>(job)->write(data, size * count);
}

size_t curlDown::write(const char* data, size_t length) {
  if (!m_bFirstData) {
    m_bFirstData = true;
    if (isHtmlPage(data, length)) {
      m_pageCode = kHtmlPage;
      return 0;
    }
    // Any other error page is no file: end before one is made.
    if (httpFailed()) return 0;
  }
  // A body beyond the file's size ends the transfer (a write error) before
  // its excess reaches the disk.
  if (static_cast<int64>(length) > m_maxBytes - m_written) return 0;
  if (m_file == nullptr && !openWorkFile()) return 0;
  // Anything short of the whole chunk (a full disk) makes libcurl end the
  // transfer with a write error.
  const size_t wrote = std::fwrite(data, 1, length, m_file);
  m_written += static_cast<int64>(wrote);
  return wrote;
}

int curlDown::progress(void* job, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
                       curl_off_t) {
  return static_cast<curlDown*>(job)->progressStep(
      static_cast<double>(downloadTotal), static_cast<double>(downloaded), kProgressText, 0);
}

int curlDown::createExclusive(const std::string& name) {
  const std::string folder = m_targetPath.substr(0, m_targetPath.size() - m_target.size());
  return ownerOnly::openIn(m_folderFd, name, folder + name, O_WRONLY | O_CREAT | O_EXCL);
}

bool curlDown::openWorkFile() {
  int fd = createExclusive(m_workName);
  // The working name belongs to some other file: never overwrite it.
  for (int i = 0; fd < 0 && errno == EEXIST && i < kUniqueTries; ++i) {
    std::string unique = m_target.substr(0, m_target.size() - 2) + "." +
                         tools::getGUID().substr(0, kUniqueSuffix);
    fd = createExclusive(unique);
    if (fd >= 0) m_workName = unique;
  }
  if (fd < 0) return false;
  m_workMade = true;
  m_file = ::fdopen(fd, "wb");
  if (m_file == nullptr) {
    ::close(fd);
    return false;
  }
  return true;
}

void curlDown::removeWorkFile() {
  if (!m_workMade) return;
  unlinkat(m_folderFd, m_workName.c_str(), 0);
  m_workMade = false;
}

bool curlDown::closeWorkFile() {
  if (m_file == nullptr) return true;
  bool ok = std::ferror(m_file) == 0;
  if (std::fclose(m_file) != 0) ok = false;
  m_file = nullptr;
  return ok;
}

}  // namespace imsdk
