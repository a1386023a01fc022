// sdkHttpClient: request head, reply budgets, body accounting and
// end-of-connection signal; see sdkHttpClient.h.
#include "net/transport/sdkHttpClient.h"

#include "net/transport/replySkim.h"

#include <thrift/TConfiguration.h>
#include <thrift/transport/TTransportException.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace imsdk {

using apache::thrift::TConfiguration;
using apache::thrift::transport::THttpClient;
using apache::thrift::transport::TTransport;
using apache::thrift::transport::TTransportException;

namespace {

// The size both reply buffers start with, and keep between replies.
const uint32_t kStartBytes = 1024;

[[noreturn]] void refuse(const char* why) {
  throw TTransportException(TTransportException::CORRUPTED_DATA, why);
}

}  // namespace

sdkHttpClient::sdkHttpClient(std::shared_ptr<TTransport> transport, const std::string& host,
                             const std::string& path, int maxMessageBytes)
    : base(transport, host) {
  setPath(path);
  setConfiguration(std::make_shared<TConfiguration>(maxMessageBytes));
  resetConsumedMessageSize();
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
  releaseBuffers();
  readHeaders_ = true;
  chunked_ = false;
  chunkedDone_ = false;
  chunkSize_ = 0;
  contentLength_ = 0;
  m_headBytes = 0;
  m_textsLeftOut = 0;
  resetConsumedMessageSize();
}

void sdkHttpClient::releaseBuffers() {
  if (readBuffer_.getBufferSize() > kStartBytes && readBuffer_.available_read() == 0)
    readBuffer_.resetBuffer(kStartBytes);
  if (httpBufSize_ > kStartBytes && httpBufLen_ - httpPos_ <= kStartBytes) {
    const uint32_t pending = httpBufLen_ - httpPos_;
    std::memmove(httpBuf_, httpBuf_ + httpPos_, pending);
    char* smaller = static_cast<char*>(std::realloc(httpBuf_, kStartBytes + 1));
    if (smaller == nullptr) return;  // the larger block stays in use
    httpBuf_ = smaller;
    httpBufSize_ = kStartBytes;
    httpPos_ = 0;
    httpBufLen_ = pending;
    httpBuf_[httpBufLen_] = '\0';
  }
}

uint32_t sdkHttpClient::bufferedCapacity() const {
  return readBuffer_.getBufferSize() + httpBufSize_;
}

void sdkHttpClient::flush() {
  resetConsumedMessageSize();
  uint8_t* body;
  uint32_t length;
  writeBuffer_.getBuffer(&body, &length);
  m_requestRefused = length > static_cast<uint32_t>(getMaxMessageSize() - kEnvelopeBytes);
  if (m_requestRefused) {
    writeBuffer_.resetBuffer();
    throw TTransportException(TTransportException::BAD_ARGS, "request body too large");
  }
  const std::string head = requestHead(host_, path_, length);
  transport_->write(reinterpret_cast<const uint8_t*>(head.data()),
                    static_cast<uint32_t>(head.size()));
  transport_->write(body, length);
  transport_->flush();
  m_requestsWritten++;
  writeBuffer_.resetBuffer();
  readHeaders_ = true;
}

void sdkHttpClient::parseHeader(char* header) {
  THttpClient::parseHeader(header);
  if (contentLength_ > kMaxReadThrough) refuse("reply body too large");
}

uint32_t sdkHttpClient::read(uint8_t* buf, uint32_t len) {
  if (readBuffer_.available_read() == 0) {
    // Past the end of the body the message has no more bytes.
    if (!readHeaders_) return 0;
    try {
      if (readReply() == 0) return 0;
    } catch (const TTransportException& e) {
      // What the library's HTTP transport raises when the transport below
      // it yields no more bytes.
      if (e.getType() == TTransportException::END_OF_FILE &&
          std::strcmp(e.what(), "Could not refill buffer") == 0) {
        throw TTransportException(TTransportException::UNKNOWN, "connection ended");
      }
      throw;
    }
  }
  const uint32_t got = readBuffer_.read(buf, len);
  countConsumedMessageBytes(got);
  return got;
}

uint32_t sdkHttpClient::readReply() {
  readBuffer_.resetBuffer();
  releaseBuffers();
  m_textsLeftOut = 0;
  readHead();
  uint32_t size = 0;
  if (chunked_)
    size = readChunkedBody();
  else if (contentLength_ > static_cast<uint32_t>(getMaxMessageSize()))
    size = skimBody(contentLength_);
  else
    size = readContent(contentLength_);
  readHeaders_ = false;
  // What is left of the message is what is left of the body.
  resetConsumedMessageSize();
  resetConsumedMessageSize(size);
  return size;
}

void sdkHttpClient::readHead() {
  contentLength_ = 0;
  chunked_ = false;
  chunkedDone_ = false;
  chunkSize_ = 0;
  m_headBytes = 0;
  bool statusLine = true;
  bool finished = false;
  for (;;) {
    uint32_t length = 0;
    char* line = readLine(length);
    chargeHead(length);
    if (*line == '\0') {
      if (finished) return;
      // The end of a "100 Continue" head: the status line comes again.
      statusLine = true;
    } else if (statusLine) {
      statusLine = false;
      finished = parseStatusLine(line);
    } else {
      parseHeader(line);
    }
  }
}

uint32_t sdkHttpClient::readChunkedBody() {
  const uint64_t budget = static_cast<uint64_t>(getMaxMessageSize());
  uint64_t charged = 0;
  uint32_t body = 0;
  for (;;) {
    uint32_t length = 0;
    const uint32_t size = parseChunkSize(readLine(length));
    charged += length;
    if (size == 0) break;
    // The chunk with its size line and closing CR LF, before a byte of it
    // is buffered.
    charged += static_cast<uint64_t>(size) + 2;
    if (charged > budget) refuse("reply body too large");
    body += readContent(size);
    readLine(length);
  }
  // Trailers, as far as the head's budget goes, up to the empty line.
  for (;;) {
    uint32_t length = 0;
    const char* line = readLine(length);
    chargeHead(length);
    if (*line == '\0') break;
  }
  chunkedDone_ = true;
  return body;
}

uint32_t sdkHttpClient::skimBody(uint32_t length) {
  uint32_t left = length;
  replySkim skim(
      [this, &left](uint8_t* into, uint32_t n) {
        // The message claims more than the body holds.
        if (n > left) refuse("reply body too large");
        left -= n;
        bodyBytes(into, n);
      },
      static_cast<uint32_t>(getMaxMessageSize()));
  std::string kept;
  try {
    skim.walk(kept);
    // Whatever follows the message in the body is not part of it.
    bodyBytes(nullptr, left);
  } catch (const TTransportException&) {
    refuse("reply body too large");
  }
  readBuffer_.write(reinterpret_cast<const uint8_t*>(kept.data()),
                    static_cast<uint32_t>(kept.size()));
  m_textsLeftOut = skim.leftOut();
  return static_cast<uint32_t>(kept.size());
}

void sdkHttpClient::bodyBytes(uint8_t* buf, uint32_t length) {
  while (length > 0) {
    if (httpPos_ == httpBufLen_) {
      httpPos_ = 0;
      httpBufLen_ = 0;
      refill();
    }
    const uint32_t give = std::min(length, httpBufLen_ - httpPos_);
    if (buf != nullptr) {
      std::memcpy(buf, httpBuf_ + httpPos_, give);
      buf += give;
    }
    httpPos_ += give;
    length -= give;
  }
}

char* sdkHttpClient::readLine(uint32_t& length) {
  static const char kEnd[] = "\r\n";
  uint32_t searched = 0;  // bytes after httpPos_ known to hold no line end
  for (;;) {
    char* start = httpBuf_ + httpPos_;
    const uint32_t held = httpBufLen_ - httpPos_;
    const void* end = memmem(start + searched, held - searched, kEnd, 2);
    if (end != nullptr) {
      const auto lineBytes = static_cast<uint32_t>(static_cast<const char*>(end) - start);
      if (lineBytes > kMaxHeaderLine) refuse("reply header line too long");
      start[lineBytes] = '\0';
      httpPos_ += lineBytes + 2;
      length = lineBytes + 2;
      return start;
    }
    if (held > kMaxHeaderLine) refuse("reply header line too long");
    // A CR at the end may be followed by the LF still to come.
    searched = held > 0 ? held - 1 : 0;
    shift();
    refill();
  }
}

void sdkHttpClient::chargeHead(uint32_t length) {
  m_headBytes += length;
  if (m_headBytes > kMaxHeaderBytes) refuse("reply head too large");
}

}  // namespace imsdk
