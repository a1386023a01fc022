// Client of the long-poll call APHold::SendEmptyRequest. The server answers
// the poll with one APNotify call on the same connection, never with a reply,
// so the poll only writes and flushes its call message: the caller then lets
// APNotifyProcessor read the answer from the same protocol.
#ifndef IMSDK_NET_POLLCLIENT_H
#define IMSDK_NET_POLLCLIENT_H

#include <memory>

#include "APHold.h"

namespace imsdk {

class pollClient : public com::yox::im::ap::APHoldClient {
 public:
  explicit pollClient(std::shared_ptr<apache::thrift::protocol::TProtocol> prot);

  // Sends the poll (call message, sequence id 0, write-end, flush) and
  // returns without reading anything. Transport and protocol exceptions pass
  // to the caller, which owns reconnection.
  void SendEmptyRequest(const com::yox::im::ap::SendEmptyRequestReq& req) override;
};

}  // namespace imsdk

#endif
