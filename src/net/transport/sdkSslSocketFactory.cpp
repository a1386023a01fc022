// sdkSslSocketFactory: client TLS context set-up; see sdkSslSocketFactory.h.
#include "net/transport/sdkSslSocketFactory.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include "net/serverCert.h"

namespace imsdk {

using apache::thrift::transport::TSSLException;

namespace {

// Room for a few full records (16 KiB of data each, plus their framing).
const size_t kReadAheadBytes = 64 * 1024;

// Chain verification of the handshake: the chain the server sent beyond its
// own certificate is dropped, so only a certificate issued by the root in
// the store verifies. The host name and time checks of the verification
// parameters still apply.
int verifyIssuedByRoot(X509_STORE_CTX* ctx, void*) {
  X509_STORE_CTX_set0_untrusted(ctx, nullptr);
  return X509_verify_cert(ctx);
}

}  // namespace

sdkSslSocketFactory::sdkSslSocketFactory() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) {
    char text[256];
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    throw TSSLException(std::string("SSL_CTX_new: ") + text);
  }
  m_ctx.reset(ctx, SSL_CTX_free);
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // Reads come back after each record so that the socket's read rounds, not
  // the TLS library, decide how long to wait.
  SSL_CTX_clear_mode(ctx, SSL_MODE_AUTO_RETRY);
  // Each read of the socket takes what has arrived, several records at
  // once, rather than a record's header and then its body.
  SSL_CTX_set_read_ahead(ctx, 1);
  SSL_CTX_set_default_read_buffer_len(ctx, kReadAheadBytes);
  // A peer that closes without a close notify reads as closed; HTTP bodies
  // carry their own length.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(ctx, verifyIssuedByRoot, nullptr);
  X509* root = ___getRootCert();
  if (root != nullptr) {
    // Without a root nothing verifies: every handshake is refused.
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), root);
    X509_free(root);
  }
  ERR_clear_error();
}

std::shared_ptr<sdkSslSocket> sdkSslSocketFactory::createSocket(const std::string& host,
                                                                int port) {
  return std::make_shared<sdkSslSocket>(m_ctx, host, port);
}

}  // namespace imsdk
