// The record model: the request base _sdkcmd_base, the response base
// _sdkrespcmd_base, the two generic responses and the session ticket.
// Records are shared with the host by declaration: member order, member
// types and the order of the virtual operations are fixed. No record has a
// virtual destructor; records are destroyed through their concrete type.
#ifndef IMSDK_CMD_RECBASE_H
#define IMSDK_CMD_RECBASE_H

#include <string>
#include <vector>

#include "cmd/recScheme.h"
#include "common/imTypes.h"

namespace imsdk {

// Base of every request record; alone it is the request of commands that
// carry nothing but the correlation number.
class _sdkcmd_base {
 public:
  // Resets for reuse: localID 0.
  virtual void init();
  // Byte size of the record's declared type: the length that travels with
  // the record (and reaches the host with a response).
  virtual int32 getSize() const;
  // Text dump for the log.
  virtual std::string output_parameter() const;

  int64 localID{0};  // the host's correlation number, copied into responses
};

// Base of every response record.
class _sdkrespcmd_base : public _sdkcmd_base {
 public:
  // Resets for reuse: code 0, then localID 0.
  void init() override;
  int32 getSize() const override;
  std::string output_parameter() const override;
  // Assigns other, a record of this very response type, to this one and
  // returns 1. The base copies localID and code only.
  virtual int32 copyfrom(_sdkrespcmd_base* other);
  // Sets the result code: the one way every answer, failures above all,
  // writes it. A record with a result field of its own overrides this to
  // set both, so a failure reads as one through either. Comes after the
  // operations above, whose slots it leaves in place.
  virtual void setResult(int32 result);

  int32 code{0};  // result code, an enErrCode or the server's own code
};

// Generic response: a result code, the server's text and a few values.
#define IM_FIELDS_resp_commonResult(F)                                                   \
  /* the server's text about the result */                                               \
  F(std::string, what, , PLAIN, DUMP, KEEP)                                              \
  /* a value some commands answer with (the command reference's notes say which) */      \
  F(int8, value_byte, , PLAIN, DUMP, KEEP)                                               \
  /* as value_byte */                                                                    \
  F(int16, value_i16, , PLAIN, DUMP, KEEP)                                               \
  /* as value_byte (the plug-in's 11008: the new room's id; 11017: the message count) */ \
  F(int32, value_i32, , PLAIN, DUMP, KEEP)                                               \
  /* as value_byte (the plug-in's 11019: the new note's id) */                           \
  F(int64, value_i64, , PLAIN, DUMP, KEEP)                                               \
  /* as value_byte (the plug-in's 11005: the task's body) */                             \
  F(std::string, value_str, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_commonResult (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_commonResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_commonResult)
};

// Generic list response.
#define IM_FIELDS_resp_commonListResult(F) \
  F(std::vector<int64>, memList, , PLAIN, DUMP, KEEP) /* the result list */
#define IM_POLICY_resp_commonListResult (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_commonListResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_commonListResult)
};

// The signed-in user's session ticket; every server call takes a copy.
struct st_Ticket {
  int64 sessionID{0};
  std::string ticket;
};

}  // namespace imsdk

#endif
