// sdkHttpClient: the library's HTTP client transport with the engine's
// request head and the reading budgets of a reply.
//
// - flush sends one POST whose head is exactly, each line ended by CR LF:
//   "POST <path> HTTP/1.1", "Host: <host>", "Content-Type: yox imsdk",
//   "Content-Length: <body length>", "Accept: yox imsdk",
//   "User-Agent: yox/0.9.1 (yox imsdk)", then an empty line and the body.
// - A reply is read whole, head and body, at the first read after the
//   request, within budgets enforced where the bytes arrive, before anything
//   is buffered for them:
//   - each line of the head (status line, header, chunk-size line, trailer)
//     is at most kMaxHeaderLine bytes, and the head's lines together (a
//     "100 Continue" head and the trailers included) at most kMaxHeaderBytes;
//   - the body, announced by Content-Length or sent in chunks (each chunk,
//     its size line included, is charged before it is buffered), is at most
//     the largest message (kMaxMessageBytes unless the creator names
//     another);
//   a reply beyond them fails with TTransportException CORRUPTED_DATA -
//   except a body announced by Content-Length above the largest message
//   and at most kMaxReadThrough: it is read through as it arrives
//   (replySkim) and kept without its texts longer than
//   replySkim::kLongText; when what is left fits the largest message, the
//   reply is read from that and textsLeftOut() says how many texts it
//   lacks, otherwise it fails as above.
// - flush refuses a request body above the largest request (the largest
//   message less kEnvelopeBytes) before a byte of it is sent:
//   TTransportException BAD_ARGS, with requestRefused() set. What the
//   engine sends can thus come back to it in a reply.
// - The body's length is then the message size: the bytes left in it are
//   what the protocol measures an announced text or container against
//   (limitedProtocol.h), chunked or not; past its end there is nothing more
//   to read.
// - A read that ends because the connection ended (peer close, or RdyClose
//   on the socket) raises TTransportException UNKNOWN; the socket's own
//   read time-out passes through with its own type.
// - open and close drop any half-read reply and give back the memory a
//   large reply left in the buffers; so does the start of the next reply.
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
  // The largest service reply or push answer body. The largest legitimate
  // page of the local server's large account (10,000 contacts, 1,000
  // groups, 200 conversations) is its group list, 103 kB on the wire (the
  // group list is not paged); forty times that leaves room for accounts in
  // tens of thousands of groups.
  static constexpr int kMaxMessageBytes = 4 * 1024 * 1024;
  // Room a reply needs besides what a request put into it: the reply's
  // envelope and the fields the server adds around one message.
  static constexpr int kEnvelopeBytes = 64 * 1024;
  // The largest request body sent (4,128,768 bytes by default).
  static constexpr int kMaxRequestBytes = kMaxMessageBytes - kEnvelopeBytes;
  // The most of an over-budget body read through to leave its long texts
  // out; a larger one is refused unread.
  static constexpr uint32_t kMaxReadThrough = 64 * 1024 * 1024;
  static constexpr uint32_t kMaxHeaderLine = 8 * 1024;
  static constexpr uint32_t kMaxHeaderBytes = 64 * 1024;

  sdkHttpClient(std::shared_ptr<apache::thrift::transport::TTransport> transport,
                const std::string& host, const std::string& path,
                int maxMessageBytes = kMaxMessageBytes);

  void open() override;
  void close() override;
  uint32_t read(uint8_t* buf, uint32_t len);
  // Reads len bytes, as the library's loop over read() does; what the
  // reply in memory already holds is copied at once (the protocol reads
  // field by field, a few bytes each).
  uint32_t readAll(uint8_t* buf, uint32_t len) {
    if (readBuffer_.available_read() < len) return base::readAll(buf, len);
    const uint32_t got = readBuffer_.read(buf, len);
    countConsumedMessageBytes(got);
    return got;
  }
  // The whole reply was read with its first byte: nothing is left.
  uint32_t readEnd() override { return 0; }
  void flush() override;

  // Bytes the reply buffers hold reserved (kept between replies).
  uint32_t bufferedCapacity() const;
  // Requests written whole: flushes that handed every byte of their request
  // to the connection. A flush that failed left the server without a whole
  // request, so a count that did not move proves nothing was received.
  uint64_t requestsWritten() const { return m_requestsWritten; }
  // The latest flush refused its request as too large: nothing was sent.
  bool requestRefused() const { return m_requestRefused; }
  // Texts left out of the latest reply (0 for a reply read whole).
  uint32_t textsLeftOut() const { return m_textsLeftOut; }

  // The request head for a body of bodyLength bytes.
  static std::string requestHead(const std::string& host, const std::string& path,
                                 uint32_t bodyLength);

 protected:
  void parseHeader(char* header) override;

 private:
  // Reads the next reply's head and whole body into the read buffer and
  // makes the body's length the message size; the body's length.
  uint32_t readReply();
  void readHead();
  uint32_t readChunkedBody();
  // An over-budget body of length bytes, kept without its long texts.
  uint32_t skimBody(uint32_t length);
  // The body's next length bytes into buf, or passed over when buf is null.
  void bodyBytes(uint8_t* buf, uint32_t length);
  // The next line, its CR LF replaced by a zero byte; length is the
  // line's length on the wire (CR LF included). Longer lines fail.
  char* readLine(uint32_t& length);
  // Charges length bytes against the head's budget.
  void chargeHead(uint32_t length);
  // Gives back what the buffers grew to beyond their starting size.
  void releaseBuffers();
  void dropReply();

  uint32_t m_headBytes = 0;
  uint64_t m_requestsWritten = 0;
  bool m_requestRefused = false;
  uint32_t m_textsLeftOut = 0;
};

// The older core uses these from libtorvane.so.
IM_TAKEN_INTO_LEGACY(sdkHttpClient)
}  // namespace imsdk
#ifdef IM_LEGACY
#pragma pop_macro("imsdk")
#endif

#endif
