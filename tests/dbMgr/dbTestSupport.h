// Helpers of the local-store tests: a private temporary folder per test,
// whole-file reads and writes, and an independent reference cipher for the
// on-disk format (AES-256-ECB per 16-byte block, key MD5(pass) + 16 zeros)
// that shares no code with the engine's codec.
#ifndef IMSDK_TESTS_DBMGR_DBTESTSUPPORT_H
#define IMSDK_TESTS_DBMGR_DBTESTSUPPORT_H

#include <ftw.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dbtest {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/imdbtest.XXXXXX";
    char* p = mkdtemp(tmpl);
    m_path = p != nullptr ? p : "";
  }
  ~TempDir() {
    if (!m_path.empty()) nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  const std::string& path() const { return m_path; }

 private:
  static int removeEntry(const char* p, const struct stat*, int, struct FTW*) {
    return ::remove(p);
  }
  std::string m_path;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The permission bits of path (0 when it is missing).
inline unsigned modeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
}

// The reference page key: MD5 of the pass phrase, then 16 zero bytes.
inline std::vector<unsigned char> referenceKey(const std::string& pass) {
  std::vector<unsigned char> key(32, 0);
  unsigned int n = 0;
  EVP_Digest(pass.data(), pass.size(), key.data(), &n, EVP_md5(), nullptr);
  return key;
}

// AES-256-ECB over every whole 16-byte block of bytes.
inline std::string referenceCipher(const std::string& bytes, const std::string& pass,
                                   bool encrypt) {
  std::vector<unsigned char> key = referenceKey(pass);
  std::string out(bytes.size(), '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int n = 0;
  size_t whole = bytes.size() - bytes.size() % 16;
  EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n,
                   reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<int>(whole));
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

inline std::string toHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// First column of the first row of sql on a plain connection of the stock
// SQLite (default VFS); "<error: ...>" when it fails.
inline std::string plainQuery(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    result = "<error: open>";
  } else {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
    } else if (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      result = t != nullptr ? reinterpret_cast<const char*>(t) : "";
    } else {
      result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

inline bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

}  // namespace dbtest

#endif
