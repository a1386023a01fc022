// cryptPassword: the password hash that replaces every password before it
// leaves the engine, and the small hexadecimal reader _httoi.
#ifndef IMSDK_COMMON_CRYPTPASSWORD_H
#define IMSDK_COMMON_CRYPTPASSWORD_H

#include <string>

namespace imsdk {

// MD5 of the password followed by the service's fixed salt, as 32
// lower-case hexadecimal characters. Salt and form are what the server
// expects and must not change.
std::string cryptPassword(const std::string& password);

// Value of a hexadecimal text: an optional leading "0X" (upper-case X
// only), then lower-case digits "0123456789abcdef" up to the first other
// character. 0 for a null, empty or non-hexadecimal text.
int _httoi(const char* text);

}  // namespace imsdk

#endif
