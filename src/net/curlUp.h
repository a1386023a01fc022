// curlUp: one HTTP upload of a local file as a multipart form with the single
// part "sendfile", keeping the server's reply text.
#ifndef IMSDK_NET_CURLUP_H
#define IMSDK_NET_CURLUP_H

#include <string>

#include "net/iFileTrans.h"

namespace imsdk {

class curlUp : public iFileTrans {
 public:
  // Replies longer than this fail the upload rather than being cut.
  static const size_t kMaxReply = 64 * 1024;

  curlUp(IClient* client, std::atomic<bool>* cancel, const std::string& url,
         const std::string& filePath);
  ~curlUp() override;

  // Runs the upload; true when the server took the file and answered with
  // a success status. A missing file fails before any network traffic.
  bool exec();
  bool CurlInit(const std::string& url);
  // The file exists.
  static bool CheckFile(const std::string& path);

  static size_t writer(char* data, size_t size, size_t count, void* job);
  static int progress(void* job, curl_off_t downloadTotal, curl_off_t downloaded,
                      curl_off_t uploadTotal, curl_off_t uploaded);

  // The server's reply body.
  std::string m_reply;

 private:
  std::string m_filePath;
  std::string m_url;
  curl_mime* m_form;
};

}  // namespace imsdk

#endif
