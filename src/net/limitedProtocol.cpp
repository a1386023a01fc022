// Binary protocol factory with reading limits; see limitedProtocol.h.
#include "net/limitedProtocol.h"

namespace imsdk {

limitedProtocolFactory::limitedProtocolFactory()
    : apache::thrift::protocol::TBinaryProtocolFactory(kMaxStringBytes, kMaxContainerElements,
                             /*strict_read=*/false, /*strict_write=*/true) {}

std::shared_ptr<apache::thrift::protocol::TProtocol> limitedProtocolFactory::make(
    std::shared_ptr<apache::thrift::transport::TTransport> transport) {
  limitedProtocolFactory factory;
  return factory.getProtocol(std::move(transport));
}

}  // namespace imsdk
