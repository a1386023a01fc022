// IReponseSink: where a client's host-bound responses go, on the client's
// "reponse" thread.
#ifndef IMSDK_CORE_IREPONSESINK_H
#define IMSDK_CORE_IREPONSESINK_H

namespace imsdk {

class IClient;

class IReponseSink {
 public:
  // msg is null for a message without payload, else an innerMsg whose pData
  // is the record and len its length. a and b are the caller's own.
  // Returns 0 when nobody took the message (no callback any more: the
  // process exits), else 1.
  virtual int onReponse(IClient* client, unsigned short cmd, void* msg, void* a, void* b) = 0;

 protected:
  IReponseSink() = default;
  ~IReponseSink() = default;
};

}  // namespace imsdk

#endif
