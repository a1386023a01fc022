// replySkim: a reply body above the reading budget, walked as one message of
// the binary protocol as its bytes arrive and kept without its long texts,
// so that what one long text made too large can still be read.
//
// - The walk reads the body from its source in order, never ahead; every
//   string or binary value longer than kLongText is read through and kept
//   as an empty value (leftOut() counts them), everything else is kept as
//   it came.
// - What is kept is at most keptBudget bytes, and nesting at most kMaxDepth
//   deep; a type code the protocol does not carry, a negative size, a
//   message name longer than kLongText or a source that ends fails the
//   walk with TTransportException CORRUPTED_DATA "reply body too large".
//   The caller bounds how much the source yields in all.
// Used by one thread; the transports' own (the older core takes them
// whole).
#ifndef IMSDK_NET_TRANSPORT_REPLYSKIM_H
#define IMSDK_NET_TRANSPORT_REPLYSKIM_H

#include <cstdint>
#include <functional>
#include <string>

namespace imsdk {

class replySkim {
 public:
  // Fills into with the body's next length bytes, or passes over them when
  // into is null; raises when the body has no more.
  using source = std::function<void(uint8_t* into, uint32_t length)>;

  static constexpr uint32_t kLongText = 64 * 1024;
  static constexpr int kMaxDepth = 64;

  replySkim(source from, uint32_t keptBudget);

  // Walks one message (strict or old form) into out.
  void walk(std::string& out);
  // Texts the last walk left out.
  uint32_t leftOut() const { return m_leftOut; }

 private:
  [[noreturn]] static void fail();
  // Reads length bytes and keeps them.
  void keep(uint32_t length);
  // Reads a big-endian integer of bytes bytes and keeps it.
  int64_t number(int bytes);
  void text(bool name);
  void value(int8_t type, int depth);
  void structure(int depth);

  source m_from;
  uint32_t m_budget;
  std::string* m_out = nullptr;
  uint32_t m_leftOut = 0;
};

}  // namespace imsdk

#endif
