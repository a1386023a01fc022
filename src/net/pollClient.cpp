// Send-only long-poll client; see pollClient.h.
#include "net/pollClient.h"

namespace imsdk {

pollClient::pollClient(std::shared_ptr<apache::thrift::protocol::TProtocol> prot)
    : APHoldClient(std::move(prot)) {}

void pollClient::SendEmptyRequest(const com::yox::im::ap::SendEmptyRequestReq& req) {
  send_SendEmptyRequest(req);
}

}  // namespace imsdk
