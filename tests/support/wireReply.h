// wireReply: call and reply messages of the binary protocol that the local
// server reads or writes by hand, around the generated processor: the head
// of a call, a result that carries only a code, a real reply with its code
// overwritten, a reply announcing a huge list, and an exception reply.
//
// Every result of the service starts with the 32-bit code as field 1,
// except getAllTimeStamp's (field 202) and getNotifyMsgSize's, whose result
// is the 64-bit count itself.
#ifndef IMTEST_SUPPORT_WIREREPLY_H
#define IMTEST_SUPPORT_WIREREPLY_H

#include <cstdint>
#include <optional>
#include <string>

namespace imtest {

class wireReply {
 public:
  // Name and sequence id of the call message that body starts with; false
  // when body does not start with a call or one-way message head.
  static bool readHead(const std::string& body, std::string& name, int32_t& seqid);

  // A reply to name whose result holds only code (and what).
  static std::string codeOnly(const std::string& name, int32_t seqid, int32_t code,
                              const std::optional<std::string>& what);
  // reply with the code (and what) of its result replaced; an exception
  // reply or bytes that do not read as a reply come back unchanged.
  static std::string overwriteCode(const std::string& reply, int32_t code,
                                   const std::optional<std::string>& what);
  // A reply to name whose result has code 0 and then, as field listField, a
  // list of structures announcing 2^31-1 elements, and nothing after that.
  static std::string hugeList(const std::string& name, int32_t seqid, int16_t listField);
  // An exception reply to name with a TApplicationException type and message.
  static std::string exception(const std::string& name, int32_t seqid, int32_t type,
                               const std::string& message);
};

}  // namespace imtest

#endif
