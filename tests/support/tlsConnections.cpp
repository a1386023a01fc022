// tlsConnections: TLS context set-up and tracking of live TLS connections.
#include "support/tlsConnections.h"

#include <sys/socket.h>

#include "support/testLock.h"

namespace imtest {
namespace {

// What a tracked TLS session carries in its extra data.
struct trackedSession {
  // A plain pointer: the owner must still exist when the session is freed, because onFree calls
  // forget() on it.
  tlsConnections* owner;
  int fd;
};

struct exIndexes {
  int session;  // SSL: the trackedSession, freed with the session
  int context;  // SSL_CTX: the owning tlsConnections
};

// The indexes are made once per process, by the first call; onFree is used only then, and later
// calls get the same pair.
const exIndexes& indexes(CRYPTO_EX_free* onFree) {
  static const exIndexes made{SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, onFree),
                              SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr)};
  return made;
}

}  // namespace

bool tlsConnections::prepare(SSL_CTX& ctx, const std::string& certFile,
                             const std::string& keyFile) {
  if (SSL_CTX_use_certificate_chain_file(&ctx, certFile.c_str()) != 1) return false;
  if (SSL_CTX_use_PrivateKey_file(&ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) return false;
  if (SSL_CTX_check_private_key(&ctx) != 1) return false;
  SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
  SSL_CTX_set_ex_data(&ctx, indexes(onFree).context, this);
  SSL_CTX_set_info_callback(&ctx, onInfo);
  return true;
}

void tlsConnections::cutAll() {
  testLock lock(m_mutex);
  // Set under the lock that guards m_fds, so a connection is either in the set for the loop below
  // or finds m_cut set when track() adds it.
  m_cut = true;
  // Shut down, not closed: the descriptor still belongs to the HTTP library.
  for (int fd : m_fds) ::shutdown(fd, SHUT_RDWR);
}

size_t tlsConnections::live() {
  testLock lock(m_mutex);
  return m_fds.size();
}

void tlsConnections::onInfo(const SSL* ssl, int where, int /*ret*/) {
  if ((where & SSL_CB_HANDSHAKE_START) == 0) return;
  const exIndexes& ix = indexes(onFree);
  if (SSL_get_ex_data(ssl, ix.session) != nullptr) return;  // renegotiation or post-handshake
  auto* owner =
      static_cast<tlsConnections*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ix.context));
  if (owner != nullptr) owner->track(const_cast<SSL*>(ssl));
}

void tlsConnections::onFree(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
  auto* tracked = static_cast<trackedSession*>(ptr);
  // OpenSSL also calls this for sessions that were never tracked, with a null pointer.
  if (tracked == nullptr) return;
  tracked->owner->forget(tracked->fd);
  delete tracked;
}

void tlsConnections::track(SSL* ssl) {
  const int fd = SSL_get_fd(ssl);
  if (fd < 0) return;
  auto* tracked = new trackedSession{this, fd};
  testLock lock(m_mutex);
  // The session takes its record before the descriptor enters m_fds, so each entry has a record
  // whose release removes it. When this fails, the record is deleted here and the connection stays
  // untracked.
  if (SSL_set_ex_data(ssl, indexes(onFree).session, tracked) != 1) {
    delete tracked;
    return;
  }
  m_fds.insert(fd);
  if (m_cut) ::shutdown(fd, SHUT_RDWR);
}

void tlsConnections::forget(int fd) {
  testLock lock(m_mutex);
  m_fds.erase(fd);
}

}  // namespace imtest
