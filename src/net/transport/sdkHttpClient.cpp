// sdkHttpClient: request head, body accounting and end-of-connection
// signal; see sdkHttpClient.h.
#include "net/transport/sdkHttpClient.h"

#include <cstring>

#include <thrift/transport/TTransportException.h>

namespace imsdk {

using apache::thrift::transport::THttpClient;
using apache::thrift::transport::THttpTransport;
using apache::thrift::transport::TTransport;
using apache::thrift::transport::TTransportException;

namespace {
// What the library's HTTP transport raises when the transport below it
// yields no more bytes.
const char kRefillFailed[] = "Could not refill buffer";
}  // namespace

sdkHttpClient::sdkHttpClient(std::shared_ptr<TTransport> transport, const std::string& host,
                             const std::string& path)
    : base(transport, host) {
  setPath(path);
}

std::string sdkHttpClient::requestHead(const std::string& host, const std::string& path,
                                       uint32_t bodyLength) {
  std::string head;
  head.reserve(160 + host.size() + path.size());
  head += "POST " + path + " HTTP/1.1\r\n";
  head += "Host: " + host + "\r\n";
  head += "Content-Type: yox imsdk\r\n";
  head += "Content-Length: " + std::to_string(bodyLength) + "\r\n";
  head += "Accept: yox imsdk\r\n";
  head += "User-Agent: yox/0.9.1 (yox imsdk)\r\n";
  head += "\r\n";
  return head;
}

void sdkHttpClient::open() {
  dropReply();
  THttpClient::open();
}

void sdkHttpClient::close() {
  dropReply();
  THttpClient::close();
}

void sdkHttpClient::dropReply() {
  writeBuffer_.resetBuffer();
  readBuffer_.resetBuffer();
  httpPos_ = 0;
  httpBufLen_ = 0;
  httpBuf_[0] = '\0';
  readHeaders_ = true;
  chunked_ = false;
  chunkedDone_ = false;
  chunkSize_ = 0;
  contentLength_ = 0;
  resetConsumedMessageSize();
}

void sdkHttpClient::flush() {
  resetConsumedMessageSize();
  uint8_t* body;
  uint32_t length;
  writeBuffer_.getBuffer(&body, &length);
  const std::string head = requestHead(host_, path_, length);
  transport_->write(reinterpret_cast<const uint8_t*>(head.data()),
                    static_cast<uint32_t>(head.size()));
  transport_->write(body, length);
  transport_->flush();
  writeBuffer_.resetBuffer();
  readHeaders_ = true;
}

void sdkHttpClient::parseHeader(char* header) {
  THttpClient::parseHeader(header);
  if (contentLength_ > static_cast<uint32_t>(getMaxMessageSize())) {
    throw TTransportException(TTransportException::CORRUPTED_DATA, "reply body too large");
  }
}

uint32_t sdkHttpClient::read(uint8_t* buf, uint32_t len) {
  const bool startsReply = readHeaders_ && readBuffer_.available_read() == 0;
  uint32_t got;
  try {
    got = THttpTransport::read(buf, len);
  } catch (const TTransportException& e) {
    if (e.getType() == TTransportException::END_OF_FILE &&
        std::strcmp(e.what(), kRefillFailed) == 0) {
      throw TTransportException(TTransportException::UNKNOWN, "connection ended");
    }
    throw;
  }
  if (startsReply && !chunked_) {
    // A new body: what is left of the message is what is left of it.
    resetConsumedMessageSize();
    resetConsumedMessageSize(contentLength_);
  }
  countConsumedMessageBytes(got);
  return got;
}

}  // namespace imsdk
