// What the load test asks of the older core, from a unit compiled as the
// older core sees its own headers (loadTogetherLegacy.cpp).
#ifndef IMSDK_TESTS_LEGACY_LOADTOGETHERLEGACY_H
#define IMSDK_TESTS_LEGACY_LOADTOGETHERLEGACY_H

#include <cstddef>
#include <string>

namespace legacytest {

// Writes two push messages into a new file at path through the older
// core's store and reads them back; the titles read, joined by ",".
std::string pushMsgRoundTrip(const std::string& path);
// The dump of an older enterprise answer with one user, made by the older
// core's factory.
std::string olderRecordDump();
// Sizes of records whose older layout differs from the newer one.
struct olderSizes {
  size_t msgBean;    // st_msgBean: the same members, another order
  size_t reContact;  // st_reContact: ends with msgProp
  size_t recvImg;    // req_recvImg: no peer-to-peer flag
  size_t recvFiles;  // req_recvFiles: no peer-to-peer flag
};
olderSizes olderRecordSizes();
// The address of a function of the older core (its factory of the
// enterprise user query), for dladdr.
const void* olderFactory();

}  // namespace legacytest

#endif
