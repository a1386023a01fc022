// IlocalData: a client's session values (addresses, ports, user id, ticket,
// keys) under the keys of enLdata. Texts and 64-bit values are two separate
// stores: a key may hold one of each and nothing converts between them.
#ifndef IMSDK_CORE_ILOCALDATA_H
#define IMSDK_CORE_ILOCALDATA_H

#include <string>

namespace imsdk {

enum enLdata {
  ld_prelogin_address = 0,   // text
  ld_prelogin_port = 1,      // 64-bit
  ld_login_address = 2,      // text
  ld_login_upurl = 3,        // text
  ld_login_downUrl = 4,      // text
  ld_srv_version = 5,        // text
  ld_login_port = 6,         // 64-bit
  ld_login_pushport = 7,     // 64-bit
  ld_login_imgaddr = 8,      // text
  ld_userid = 9,             // 64-bit
  ld_privatekey = 10,        // text
  ld_ticket = 11,            // text
  ld_sessionid = 12,         // 64-bit
  ld_area = 13,              // text
  ld_sessiontimeout = 14,    // 64-bit
  ld_domain = 15,            // text
  ld_dbCryptKey = 16,        // text
  ld_clientKey = 17,         // text
  ld_lastPreLoginPort = 18,  // 64-bit
};

// No virtual destructor: the client object that implements it owns itself.
class IlocalData {
 public:
  // The text stored under key, or "" when there is none.
  virtual std::string getLocalData(enLdata key) = 0;
  // Stores or replaces the text under key.
  virtual void setLocalData(enLdata key, std::string& value) = 0;
  // Writes the 64-bit value stored under key to value and returns true;
  // false, with value untouched, when the key holds no 64-bit value.
  virtual bool getLocalData(enLdata key, long long& value) = 0;
  // Stores or replaces the 64-bit value under key.
  virtual void setLocalData(enLdata key, long long value) = 0;

 protected:
  IlocalData() = default;
  ~IlocalData() = default;
};

}  // namespace imsdk

#endif
