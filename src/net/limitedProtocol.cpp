// Binary protocol factory with reading limits; see limitedProtocol.h.
#include "net/limitedProtocol.h"

namespace imsdk {

using apache::thrift::protocol::TProtocol;
using apache::thrift::transport::TTransport;

std::shared_ptr<TProtocol> limitedProtocolFactory::getProtocol(
    std::shared_ptr<TTransport> transport) {
  return over(std::move(transport));
}

std::shared_ptr<TProtocol> limitedProtocolFactory::make(
    std::shared_ptr<TTransport> transport) {
  return over(std::move(transport));
}

}  // namespace imsdk
