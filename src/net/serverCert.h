// The server trust anchor and the check of a server's certificate.
//
// The trust anchor is one X.509 authority certificate in PEM form: the root
// built into the library unless the process has replaced it with
// setServerRootCert (tests give their own authority this way). A server's
// certificate passes only when it was issued directly by that root (no
// intermediate is offered to the verifier) and lies within its validity
// period. Every TLS connection of the engine checks this during its
// handshake (see sdkSslSocketFactory), which also compares the host name.
#ifndef IMSDK_NET_SERVERCERT_H
#define IMSDK_NET_SERVERCERT_H

#include <string>

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace imsdk {

// Replaces the trust anchor by the PEM text `pem`; an empty text restores
// the built-in root. Connections built afterwards use it.
void setServerRootCert(const std::string& pem);

// The current trust anchor's PEM text.
std::string serverRootPem();

// Copies the trust anchor's PEM text into buffer and returns its length;
// a capacity below that length returns 0 and writes nothing.
int getServerRootCert(char* buffer, int capacity);

// The trust anchor parsed (the caller frees it with X509_free), or null
// when its text holds no certificate.
X509* ___getRootCert();

// True when serverCert was issued directly by the trust anchor and is valid
// now; host names are not compared here.
bool ___crtVerify(X509* serverCert);

// True when the TLS session's handshake verification passed and its peer
// certificate passes ___crtVerify. On false, `why` (when given) receives the
// reason for the log.
bool __checkSCert(SSL* ssl, std::string* why = nullptr);

}  // namespace imsdk

#endif
