// Server trust anchor and certificate check: the built-in root and its
// setting, the copy rules of getServerRootCert, and which certificates
// verify against the root (issued by it directly, valid now).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "net/serverCert.h"
#include "net/tlsFixture.h"

namespace {

using imtest::loopbackTlsServer;

// Lets a smart pointer own an OpenSSL certificate, so a test that leaves early through a failed
// ASSERT still frees it.
struct x509Free {
  void operator()(X509* c) const { X509_free(c); }
};
using x509Ptr = std::unique_ptr<X509, x509Free>;

// Returns null when the file is missing or holds no certificate, because readFile then gives text
// that the PEM reader cannot parse. The BIO reads straight from pem's memory without copying it,
// so pem has to live until BIO_free.
x509Ptr loadCert(const std::string& name) {
  std::string pem = loopbackTlsServer::readFile(loopbackTlsServer::certPath(name));
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return x509Ptr(cert);
}

// Runs each test against dev-ca.pem as the root. The setting outlives a test, so TearDown clears
// it; the empty string brings the built-in root back.
class serverCertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    imsdk::setServerRootCert(
        loopbackTlsServer::readFile(loopbackTlsServer::certPath("dev-ca.pem")));
  }
  void TearDown() override { imsdk::setServerRootCert(""); }
};

TEST(serverRoot, BuiltInRootIsTheConfiguredPemAndTheDefault) {
  imsdk::setServerRootCert("");
  const std::string builtIn = loopbackTlsServer::readFile(IM_TEST_BUILTIN_ROOT);
  ASSERT_FALSE(builtIn.empty());
  EXPECT_EQ(imsdk::serverRootPem(), builtIn);

  std::vector<char> buf(8192, 0);
  ASSERT_EQ(imsdk::getServerRootCert(buf.data(), static_cast<int>(buf.size())),
            static_cast<int>(builtIn.size()));
  EXPECT_EQ(std::string(buf.data(), builtIn.size()), builtIn);

  // The smart pointer takes over the returned certificate and frees it.
  x509Ptr root(imsdk::___getRootCert());
  ASSERT_TRUE(root);
  // OpenSSL answers 1 only for a certificate whose basic constraints mark it as a CA; other
  // nonzero results stand for weaker evidence.
  EXPECT_EQ(X509_check_ca(root.get()), 1);
}

TEST(serverRoot, CapacityBelowTheLengthCopiesNothing) {
  imsdk::setServerRootCert("");
  const int length = static_cast<int>(imsdk::serverRootPem().size());
  // The eight spare bytes and the '#' fill make a partial copy or a write past the end visible.
  std::vector<char> buf(static_cast<size_t>(length) + 8, '#');

  EXPECT_EQ(imsdk::getServerRootCert(buf.data(), length - 1), 0);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string(buf.size(), '#'));
  EXPECT_EQ(imsdk::getServerRootCert(buf.data(), 0), 0);
  EXPECT_EQ(imsdk::getServerRootCert(nullptr, 8192), 0);

  // A capacity equal to the length is enough, since no terminating zero is written; the next check
  // finds '#' right after the text.
  EXPECT_EQ(imsdk::getServerRootCert(buf.data(), length), length);
  EXPECT_EQ(buf[static_cast<size_t>(length)], '#');  // nothing past the text
}

TEST(serverRoot, SettingReplacesTheRootUntilCleared) {
  const std::string other =
      loopbackTlsServer::readFile(loopbackTlsServer::certPath("other-ca.pem"));
  imsdk::setServerRootCert(other);
  EXPECT_EQ(imsdk::serverRootPem(), other);
  EXPECT_TRUE(imsdk::___crtVerify(loadCert("other-leaf.pem").get()));
  EXPECT_FALSE(imsdk::___crtVerify(loadCert("server.pem").get()));

  imsdk::setServerRootCert("");
  EXPECT_EQ(imsdk::serverRootPem(), loopbackTlsServer::readFile(IM_TEST_BUILTIN_ROOT));
}

// The broken root is set twice: first on its own, then after dev-ca.pem has verified server.pem.
// The second round shows that a root which worked before is not kept in use once an unparsable one
// replaces it.
TEST(serverRoot, UnparsableRootVerifiesNothing) {
  imsdk::setServerRootCert(
      "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n");
  EXPECT_EQ(imsdk::___getRootCert(), nullptr);
  const std::string dev =
      loopbackTlsServer::readFile(loopbackTlsServer::certPath("dev-ca.pem"));
  imsdk::setServerRootCert(dev);
  EXPECT_TRUE(imsdk::___crtVerify(loadCert("server.pem").get()));
  imsdk::setServerRootCert(
      "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n");
  EXPECT_FALSE(imsdk::___crtVerify(loadCert("server.pem").get()));
  // This test has no fixture to restore the root, so it must clear the setting itself or later
  // tests would start with the broken one.
  imsdk::setServerRootCert("");
}

struct verifyCase {
  const char* file;
  bool passes;
};

TEST_F(serverCertTest, CrtVerifyAcceptsOnlyCertificatesIssuedByTheRootAndValidNow) {
  const std::vector<verifyCase> cases = {
      {"server.pem", true},
      {"wrongname.pem", true},  // names are the handshake's business
      {"dev-ca.pem", true},     // the root itself
      {"other-leaf.pem", false},
      {"expired.pem", false},
      {"inter-leaf.pem", false},  // issued through an intermediate
      {"inter-ca.pem", true},     // the intermediate is issued by the root
  };
  for (const verifyCase& c : cases) {
    SCOPED_TRACE(c.file);
    x509Ptr cert = loadCert(c.file);
    // A file that failed to load must stop the test here: ___crtVerify answers false for null, so
    // the cases that expect false would otherwise pass without testing anything.
    ASSERT_TRUE(cert);
    EXPECT_EQ(imsdk::___crtVerify(cert.get()), c.passes);
  }
  EXPECT_FALSE(imsdk::___crtVerify(nullptr));
}

TEST_F(serverCertTest, CheckSCertFailsWithoutSessionOrPeerCertificate) {
  std::string why;
  EXPECT_FALSE(imsdk::__checkSCert(nullptr, &why));
  EXPECT_EQ(why, "no TLS session");

  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  // A session that has not done a handshake has no peer certificate, so no server is needed for
  // this case.
  SSL* ssl = SSL_new(ctx);
  why.clear();
  EXPECT_FALSE(imsdk::__checkSCert(ssl, &why));
  EXPECT_EQ(why, "no peer certificate");
  SSL_free(ssl);
  SSL_CTX_free(ctx);
}

}  // namespace
