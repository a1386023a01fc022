// fileServer: the local access server's plain-HTTP file endpoints for tests
// and benchmarks. Serves stored files by GET, takes multipart uploads at
// "/upload.cgi" (part "sendfile") and answers each with the JSON description
// the engine reads the file's "url" from; while upload bytes are kept, that
// "url" serves the uploaded file back. Listens on 127.0.0.1 at a port the
// system picks. Tests script faults per path: slow sending, an HTML page in
// place of the file, HTTP 500, a dropped connection, a stalled answer, a
// redirect, a body without end or an over-long upload reply.
#ifndef IMTEST_SUPPORT_FILESERVER_H
#define IMTEST_SUPPORT_FILESERVER_H

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/threadSafety.h"

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace imtest {

class fileServer {
 public:
  // What a path answers instead of its normal reply.
  enum class fault {
    none,
    htmlPage,   // 200 with an HTML page ("<html><head>...") in place of the file
    status500,  // HTTP 500 with a short text body
    dropped,    // headers announce the whole body, half of it is sent, then the connection
                // closes
    stalled,    // headers, then no byte until the server stops or 30 s pass
    redirect,   // 302 to the script's target
    endless,    // 200 with a chunked body of no announced length that goes on while the
                // client reads, until it ends properly after kEndlessBytes
    longReply,  // upload only: a reply of 100 KiB
  };

  // One multipart upload as received.
  struct upload {
    std::string query;                          // the raw query text
    std::map<std::string, std::string> params;  // the query's keys and values
    std::string partName;
    std::string fileName;
    std::string contentType;
    std::string bytes;     // empty when bytes are not kept
    std::size_t size = 0;  // number of bytes received
  };

  // Where an endless body ends (more than any limit a test sets).
  static constexpr std::size_t kEndlessBytes = std::size_t(64) << 20;

  fileServer();
  // Stops the server when it still runs.
  ~fileServer();

  // Binds 127.0.0.1 at a system-chosen port and serves on a thread of its
  // own; false when binding failed. Returns once the server accepts.
  bool start();
  // The bound port, 0 before start.
  int port() const { return m_port; }
  // "http://127.0.0.1:<port>".
  std::string baseUrl() const;
  // Ends every answer in progress, joins the serving thread and closes the
  // listening socket, so the port is free when it returns.
  void stop();

  // Stores bytes under urlPath ("/a/b.bin"); a GET of that path answers them.
  void putFile(const std::string& urlPath, std::string bytes);
  // Scripts a fault for urlPath (the upload's path is "/upload.cgi");
  // fault::none removes the script. target is the redirect's location.
  void script(const std::string& urlPath, fault what, const std::string& target = "");
  // Limits sending of file bodies and reading of upload bodies to about
  // bytesPerSecond; 0 removes the limit.
  void setRate(std::size_t bytesPerSecond);
  // When false, uploads are recorded without their bytes (benchmarks).
  void keepUploadBytes(bool keep);

  // The uploads received so far, oldest first.
  std::vector<upload> uploads() const;
  void clearUploads();
  // Number of requests of any kind answered or begun.
  int requestCount() const { return m_requests.load(); }
  // Bytes of endless bodies handed to the connections so far.
  std::size_t endlessBytesSent() const { return m_endlessSent.load(); }
  // Bytes of stored files' bodies handed to the connections so far.
  std::size_t bodyBytesSent() const { return m_bodySent.load(); }
  // Bytes of upload parts read from the connections so far.
  std::size_t uploadBytesRead() const { return m_uploadRead.load(); }
  // Stored files' bodies being sent and uploads being read: 0 once the
  // server has finished (or given up) every one of them.
  int transfersUnderWay() const { return m_underWay.load(); }

  fileServer(const fileServer&) = delete;
  fileServer& operator=(const fileServer&) = delete;

 private:
  struct pathScript {
    fault what = fault::none;
    std::string target;
  };

  void serveGet(const httplib::Request& req, httplib::Response& res);
  void serveUpload(const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& reader);
  // Applies the path's fault, if any; true when the response is complete.
  bool answerFault(const std::string& path, httplib::Response& res, std::size_t bodySize);
  void sendBody(httplib::Response& res, std::shared_ptr<const std::string> body,
                const std::string& type);
  // Waits as long as the rate asks for after moving chunk bytes; false when
  // the server is stopping.
  bool pace(std::size_t chunk) const;
  pathScript scriptOf(const std::string& path) const;
  std::string uploadReply(const std::string& fileName, std::size_t size,
                          long long uploadId) const;
  // The URL path an upload is described and served under.
  static std::string uploadPath(const std::string& fileName, long long uploadId);

  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  int m_port;
  std::atomic<bool> m_stopping;
  std::atomic<std::size_t> m_rate;
  std::atomic<bool> m_keepBytes;
  std::atomic<int> m_requests;
  std::atomic<std::size_t> m_endlessSent;
  std::atomic<std::size_t> m_bodySent;
  std::atomic<std::size_t> m_uploadRead;
  std::atomic<int> m_underWay;

  mutable std::mutex m_lock;
  std::map<std::string, std::shared_ptr<const std::string>> m_files IM_GUARDED_BY(m_lock);
  std::map<std::string, pathScript> m_scripts IM_GUARDED_BY(m_lock);
  std::vector<upload> m_uploads IM_GUARDED_BY(m_lock);
};

}  // namespace imtest

#endif
