// cmdAnswer: the one answer of a host command. Built by a handler, it takes
// the command's response record from the client's pool with the request's
// localID and posts it exactly once: at send(), or when the guard leaves
// scope, whichever way the handler ends. The answer goes out under the
// number the command's catalogue row names (its own for nearly all). A
// command without a response record is answered by its number alone.
// The answer belongs to the session of the work that makes it: once that
// session has ended, the end's cancellation was its answer, and send()
// posts nothing (sessionAnswers).
#ifndef IMSDK_LOGIC_CMDANSWER_H
#define IMSDK_LOGIC_CMDANSWER_H

#include <cstdint>
#include "cmd/recBase.h"

#include "common/imTypes.h"

namespace imsdk {

class logicMgr;

// The localID of the request record carried by a channel payload; 0
// without one.
int64 requestLocalID(void* data, unsigned int len);
// The synchronous call a channel payload carries (innerMsg::call); 0
// without one.
uint64_t requestCall(void* data, unsigned int len);

class cmdAnswer {
 public:
  cmdAnswer(logicMgr* logic, unsigned short cmd, void* data, unsigned int len, bool sync);
  ~cmdAnswer();

  // The response record, or null when the command has none.
  _sdkrespcmd_base* record() { return m_resp; }
  template <class T>
  T* as() {
    return static_cast<T*>(m_resp);
  }
  void setCode(int32 code);
  // The check that opens a handler, after which the handler builds the
  // wire request, calls, converts and answers. False when the command is
  // answered already: err_sdk_param when request (the request record, or
  // null when it is missing or unfit) is null; by the number alone when
  // the handler needs the response record (needsResponse) and there is
  // none. The handler then returns posted().
  bool check(const void* request, bool needsResponse = true);
  // The same for a command without a request record.
  bool check() { return check(this); }
  // Posts the answer now; false when it could not be posted. Later calls,
  // and the end of the scope, do nothing.
  bool send();
  // Whether send() posted the answer.
  bool posted() const { return m_posted; }
  // The command is answered otherwise: the record goes back to its pool
  // and nothing is posted.
  void dismiss();
  // The record goes to an operation that posts the answer itself: the
  // guard neither posts nor frees it.
  _sdkrespcmd_base* handOver();

  cmdAnswer(const cmdAnswer&) = delete;
  cmdAnswer& operator=(const cmdAnswer&) = delete;

 private:
  logicMgr* m_logic;
  unsigned short m_cmd;  // the number it is answered as
  bool m_sync;
  bool m_done;
  bool m_posted;
  _sdkrespcmd_base* m_resp;
  uint64_t m_ticket;  // sessionAnswers
};

}  // namespace imsdk

#endif
