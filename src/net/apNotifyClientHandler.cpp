// apNotifyClientHandler: cursor, record and post per notification call; see
// apNotifyClientHandler.h.
#include "net/apNotifyClientHandler.h"

#include <type_traits>

#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/innerMsg.h"
#include "net/notifyChannel.h"
#include "net/notifyRecords.h"

namespace com {
namespace yox {
namespace im {
namespace ap {

apNotifyClientHandler::apNotifyClientHandler()
    : m_pChannel(nullptr), m_sessionID(0), m_pClient(nullptr), m_posted(0) {}

apNotifyClientHandler::~apNotifyClientHandler() {}

void apNotifyClientHandler::attach(imsdk::notifyChannel* channel, int64_t sessionID,
                                   imsdk::IClient* client) {
  m_pChannel = channel;
  m_sessionID = sessionID;
  m_pClient = client;
}

template <unsigned short Type, class Value>
void apNotifyClientHandler::deliver(int64_t id, const Value& value) {
  if (m_pChannel == nullptr) return;
  // The cursor moves first: a notification whose post does not reach the
  // consumer is not fetched again.
  m_pChannel->moveCursor(id, m_sessionID);
  post<Type>(value);
}

template <unsigned short Type, class Value>
void apNotifyClientHandler::post(const Value& value) {
  using record_t = typename imsdk::notifyRecordOf<Type>::type;
  static_assert(std::is_same<record_t, Value>::value, "the call's argument is the record");
  if (m_pClient == nullptr) return;
  auto* record = static_cast<record_t*>(imsdk::notifyRecords::make(Type));
  *record = value;
  innerMsg msg;
  msg.pData = record;
  msg.len = imsdk::notifyRecords::length(Type);
  imsdk::IdispatchMgr* dispatch = m_pClient->getDispatchMgr();
  // The channel copies the innerMsg and from then on owns the record; one
  // that was not posted is nobody's and goes back at once.
  if (dispatch == nullptr ||
      dispatch->sendtoNotifyer(static_cast<short>(Type), &msg, msg.size(), false, 0) == 0) {
    imsdk::notifyRecords::release(Type, record);
    return;
  }
  ++m_posted;
}

#define IM_AP_NOTIFY_DEFINE(call, type, argument)                             \
  void apNotifyClientHandler::call(const int64_t id, const argument& value) { \
    deliver<type>(id, value);                                                 \
  }
IM_AP_NOTIFY_STRUCT_CALLS(IM_AP_NOTIFY_DEFINE)
#undef IM_AP_NOTIFY_DEFINE

void apNotifyClientHandler::notifyError(const int64_t id, const int32_t code) {
  deliver<net_notify_error>(id, code);
}

void apNotifyClientHandler::noticePullOutSideGroupInfo(const int64_t id,
                                                       const int64_t groupID) {
  deliver<net_notify_PullOutSideGroupInfo>(id, groupID);
}

void apNotifyClientHandler::noticeReply(const int64_t id) {
  if (m_pChannel != nullptr) m_pChannel->moveCursor(id, m_sessionID);
}

void apNotifyClientHandler::postError(int32_t code) {
  if (m_pChannel != nullptr) post<net_notify_error>(code);
}

}  // namespace ap
}  // namespace im
}  // namespace yox
}  // namespace com
