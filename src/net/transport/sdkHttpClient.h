// sdkHttpClient: the library's HTTP client transport with the engine's
// request head and body accounting.
//
// - flush sends one POST whose head is exactly, each line ended by CR LF:
//   "POST <path> HTTP/1.1", "Host: <host>", "Content-Type: yox imsdk",
//   "Content-Length: <body length>", "Accept: yox imsdk",
//   "User-Agent: yox/0.9.1 (yox imsdk)", then an empty line and the body.
// - Reading a reply, the body's Content-Length is the message size: the
//   bytes left in it are what the protocol measures an announced container
//   against (limitedProtocol.h), and a body larger than the configured
//   largest message is refused before it is read.
// - A read that ends because the connection ended (peer close, or RdyClose
//   on the socket) raises TTransportException UNKNOWN; the socket's own
//   read time-out passes through with its own type.
// - open and close drop any half-read reply.
// Everything else is the library's.
#ifndef IMSDK_NET_TRANSPORT_SDKHTTPCLIENT_H
#define IMSDK_NET_TRANSPORT_SDKHTTPCLIENT_H

#include <cstdint>
#include <memory>
#include <string>

#include <thrift/transport/THttpClient.h>
#include <thrift/transport/TVirtualTransport.h>

#include "common/takenByLegacy.h"

#ifdef IM_LEGACY
#pragma push_macro("imsdk")
#undef imsdk
#endif
namespace imsdk {

class IM_TAKEN_BY_LEGACY sdkHttpClient
    : public apache::thrift::transport::TVirtualTransport<
          sdkHttpClient, apache::thrift::transport::THttpClient> {
  using base =
      apache::thrift::transport::TVirtualTransport<sdkHttpClient,
                                                   apache::thrift::transport::THttpClient>;

 public:
  sdkHttpClient(std::shared_ptr<apache::thrift::transport::TTransport> transport,
                const std::string& host, const std::string& path);

  void open() override;
  void close() override;
  uint32_t read(uint8_t* buf, uint32_t len);
  void flush() override;

  // The request head for a body of bodyLength bytes.
  static std::string requestHead(const std::string& host, const std::string& path,
                                 uint32_t bodyLength);

 protected:
  void parseHeader(char* header) override;

 private:
  void dropReply();
};

// The older core uses these from libtorvane.so.
IM_TAKEN_INTO_LEGACY(sdkHttpClient)
}  // namespace imsdk
#ifdef IM_LEGACY
#pragma pop_macro("imsdk")
#endif

#endif
