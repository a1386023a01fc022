// The JSON description of a file on the file server, as the host receives
// it for every sent file:
//   {"files":[{"code":0,"msg":"","filename":"a.txt","filesize":12,
//              "burstFlag":0,"url":"/f/a.txt"}]}
// (one line, no blanks). The file server's upload replies have the same
// form; only the "url" of the first element of "files" is read from them.
#ifndef IMSDK_LOGIC_FILEDESCRIPTION_H
#define IMSDK_LOGIC_FILEDESCRIPTION_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

// The description of a file already on the server. Texts are escaped as
// JSON strings, so a name holding a quote stays one value.
std::string send_file_json(const std::string& url, const std::string& fileName,
                           int32 fileSize);

// The "url" of the first element of "files" into url; false, leaving url
// as it was, when the text does not parse or holds no such value.
bool send_file_ending(const std::string& json, std::string& url);

}  // namespace imsdk

#endif
