// fileEndpoint: the slot where the local server's plain-HTTP file endpoint
// plugs in (GET of stored files, POST /upload.cgi). The local server starts
// and stops it with its other endpoints and names its port in the pre-login
// reply's file addresses. fileEndpointOf adapts a file server class to it.
#ifndef IMTEST_SUPPORT_FILEENDPOINT_H
#define IMTEST_SUPPORT_FILEENDPOINT_H

namespace imtest {

class fileEndpoint {
 public:
  virtual ~fileEndpoint() = default;
  // Serves on 127.0.0.1; false when it could not.
  virtual bool start() = 0;
  // The bound port; -1 or 0 when not running.
  virtual int port() const = 0;
  virtual void stop() = 0;
};

}  // namespace imtest

#endif
