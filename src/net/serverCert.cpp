// Trust anchor setting and server certificate check; see serverCert.h.
#include "net/serverCert.h"

#include <cstring>
#include <memory>
#include <vector>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include "common/processWide.h"
#include "common/threadSafety.h"
#include "core/CLockHelper.h"
#include "core/CLocker.h"

namespace imsdk {

// The built-in root, compiled from the PEM file the build names (generated
// source in the build tree).
extern const char kBuiltinServerRootPem[];

namespace {

// The trust anchor setting: empty means the built-in root.
struct rootSetting {
  CLocker lock;
  std::string pem IM_GUARDED_BY(lock);
};

// Process-wide: threads of a client the host left running may still open
// connections while the process exits.
rootSetting& setting() { return processWide<rootSetting>(); }

struct x509Free {
  void operator()(X509* c) const { X509_free(c); }
};
struct storeFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct storeCtxFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

}  // namespace

void setServerRootCert(const std::string& pem) {
  rootSetting& s = setting();
  CLockHelper guard(&s.lock, true);
  s.pem = pem;
}

std::string serverRootPem() {
  rootSetting& s = setting();
  CLockHelper guard(&s.lock, true);
  return s.pem.empty() ? std::string(kBuiltinServerRootPem) : s.pem;
}

int getServerRootCert(char* buffer, int capacity) {
  const std::string pem = serverRootPem();
  const int length = static_cast<int>(pem.size());
  if (buffer == nullptr || capacity < length) return 0;
  std::memcpy(buffer, pem.data(), pem.size());
  return length;
}

X509* ___getRootCert() {
  std::vector<char> buffer(8192, 0);
  int length = getServerRootCert(buffer.data(), static_cast<int>(buffer.size()));
  if (length <= 0) return nullptr;
  BIO* bio = BIO_new_mem_buf(buffer.data(), length);
  if (bio == nullptr) return nullptr;
  X509* root = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return root;
}

bool ___crtVerify(X509* serverCert) {
  if (serverCert == nullptr) return false;
  std::unique_ptr<X509, x509Free> root(___getRootCert());
  std::unique_ptr<X509_STORE, storeFree> store(X509_STORE_new());
  std::unique_ptr<X509_STORE_CTX, storeCtxFree> ctx(X509_STORE_CTX_new());
  if (!root || !store || !ctx) return false;
  if (X509_STORE_add_cert(store.get(), root.get()) != 1) return false;
  // No untrusted certificates: whatever chain the server sent beyond its own
  // certificate is not offered, so only a certificate issued by the root
  // itself verifies.
  if (X509_STORE_CTX_init(ctx.get(), store.get(), serverCert, nullptr) != 1) return false;
  return X509_verify_cert(ctx.get()) == 1;
}

bool __checkSCert(SSL* ssl, std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  if (ssl == nullptr) return fail("no TLS session");
  long verified = SSL_get_verify_result(ssl);
  if (verified != X509_V_OK) {
    return fail(std::string("handshake verification: ") +
                X509_verify_cert_error_string(verified));
  }
  std::unique_ptr<X509, x509Free> peer(SSL_get1_peer_certificate(ssl));
  if (!peer) return fail("no peer certificate");
  if (!___crtVerify(peer.get())) return fail("peer certificate not issued by the server root");
  return true;
}

}  // namespace imsdk
