// The long-poll request of the push path. SendEmptyRequest is declared
// two-way so that its call message has type 1 (call), as the server expects;
// the server answers it with one APNotify call instead of a reply, so callers
// use send_SendEmptyRequest only and never the receive step (imsdk::pollClient
// does exactly that).

namespace cpp com.yox.im.ap

struct SendEmptyRequestReq {
  1: i64 sessionID
  2: string ticket
  3: i64 notifyID
}

service APHold {
  void SendEmptyRequest(1: SendEmptyRequestReq req)
}
