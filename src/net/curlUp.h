// curlUp: one HTTP upload of a file as a multipart form with the single
// part "sendfile", keeping the server's reply text. The file is an open
// descriptor its caller checked (ownerOnly), read through libcurl's read
// callback from its start: libcurl never opens a file by name.
#ifndef IMSDK_NET_CURLUP_H
#define IMSDK_NET_CURLUP_H

#include <string>

#include "net/iFileTrans.h"

namespace imsdk {

class curlUp : public iFileTrans {
 public:
  // Replies longer than this fail the upload rather than being cut.
  static const size_t kMaxReply = 64 * 1024;

  // fd: the file to send (not owned; it must outlive the job); name: the
  // path it stands for, whose last component names the form's file.
  curlUp(IClient* client, std::atomic<bool>* cancel, const std::string& url, int fd,
         const std::string& name);
  ~curlUp() override;

  // Runs the upload; true when the server took the file and answered with
  // a success status. A descriptor that is not a regular file fails before
  // any network traffic.
  bool exec();
  bool CurlInit(const std::string& url);

  static size_t writer(char* data, size_t size, size_t count, void* job);
  static int progress(void* job, curl_off_t downloadTotal, curl_off_t downloaded,
                      curl_off_t uploadTotal, curl_off_t uploaded);
  // libcurl's reads of the file and its rewinds (a resent request).
  static size_t reader(char* buffer, size_t size, size_t count, void* job);
  static int seeker(void* job, curl_off_t offset, int origin);

  // The server's reply body.
  std::string m_reply;

 private:
  int m_fd;
  std::string m_name;
  std::string m_url;
  curl_off_t m_size;  // the file's size when the upload began
  curl_off_t m_at;    // the next byte libcurl reads
  curl_mime* m_form;
};

}  // namespace imsdk

#endif
