// apNotifyClientHandler: claim, record, post and cursor per notification
// call; see apNotifyClientHandler.h.
#include "net/apNotifyClientHandler.h"

#include <cstdarg>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "common/tools.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/innerMsg.h"
#include "net/notifyChannel.h"
#include "net/notifyRecords.h"

namespace com {
namespace yox {
namespace im {
namespace ap {

using imsdk::notifyChannel;

// Carries each notification call of the server into the client's notify channel. deliver() claims
// the delivery for the session, post() copies the argument into a record and offers it to the
// dispatcher, and endDelivery closes the claim, given the id when the cursor may pass it. attach()
// has to come first, as calls without a channel are dropped. A busy claim and a full ring are both
// waited out by sleeping and asking again while keepWaiting() allows it.
apNotifyClientHandler::apNotifyClientHandler()
    : m_pChannel(nullptr),
      m_sessionID(0),
      m_pClient(nullptr),
      m_loginSession(0),
      m_hasExpected(false),
      m_expected(0),
      m_posted(0),
      m_slotWaits(0) {}

apNotifyClientHandler::~apNotifyClientHandler() {}

void apNotifyClientHandler::attach(imsdk::notifyChannel* channel, int64_t sessionID,
                                   imsdk::IClient* client) {
  m_pChannel = channel;
  m_sessionID = sessionID;
  m_pClient = client;
}

void apNotifyClientHandler::expectCursor(int64_t cursor) {
  // A flag of its own lets 0 be expected as a cursor too; without it claimDelivery gets null.
  m_hasExpected = true;
  m_expected = cursor;
}

void apNotifyClientHandler::currentWhile(std::function<bool()> current) {
  m_current = std::move(current);
}

void apNotifyClientHandler::leftOutWhen(std::function<bool()> leftOut) {
  m_leftOut = std::move(leftOut);
}

void apNotifyClientHandler::log(imsdk::enlogLvl level, const char* format, ...) {
  if (m_pClient == nullptr) return;
  char text[512];
  va_list args;
  va_start(args, format);
  // Text past 511 characters is cut. The result is handed on through "%s", so percent signs in it
  // are not read as a format again.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  m_pClient->loglog(level, imsdk::enlogm_comm, "other", "%s", text);
}

// True obliges the caller to call endDelivery; after false there is no claim to end.
bool apNotifyClientHandler::claim(int64_t id) {
  for (;;) {
    switch (m_pChannel->claimDelivery(m_sessionID, m_hasExpected ? &m_expected : nullptr)) {
      case notifyChannel::claim::granted: return true;
      case notifyChannel::claim::delivered:
        log(imsdk::enlog_trace, "notify %lld already delivered by another poll",
            static_cast<long long>(id));
        return false;
      // This leaves only the switch: a busy claim goes on to the wait below and is asked for
      // again.
      case notifyChannel::claim::busy: break;
    }
    if (!keepWaiting()) {
      log(imsdk::enlog_warn, "notify %lld dropped while stopping; the server keeps it",
          static_cast<long long>(id));
      return false;
    }
    imsdk::tools::sleep(kSlotWaitMs);
  }
}

template <unsigned short Type, class Value>
void apNotifyClientHandler::deliver(int64_t id, const Value& value) {
  if (m_pChannel == nullptr || !claim(id)) return;
  // Asked once the claim is granted, so this path has to end the claim as well; it gives the id
  // although nothing was posted.
  if (m_leftOut && m_leftOut()) {
    // What cannot be read whole is passed, never asked for again.
    log(imsdk::enlog_warn, "notify %lld (%d) too large: passed", static_cast<long long>(id),
        Type);
    m_pChannel->endDelivery(m_sessionID, &id);
    return;
  }
  // The cursor moves only past a posted notification: the next poll tells
  // the server that everything up to the cursor has reached the channel.
  const bool posted = post<Type>(value);
  // The claim ends whether or not the post succeeded; null stands for a notification that was not
  // posted.
  m_pChannel->endDelivery(m_sessionID, posted ? &id : nullptr);
}

template <unsigned short Type, class Value>
bool apNotifyClientHandler::post(const Value& value) {
  using record_t = typename imsdk::notifyRecordOf<Type>::type;
  // make() is told only the type number and its result is cast, so this check ties the argument to
  // the record type before the copy.
  static_assert(std::is_same<record_t, Value>::value, "the call's argument is the record");
  if (m_pClient == nullptr) return false;
  auto* record = static_cast<record_t*>(imsdk::notifyRecords::make(Type));
  *record = value;
  innerMsg msg;
  msg.pData = record;
  msg.len = imsdk::notifyRecords::length(Type);
  // The message carries the login session, not the m_sessionID that claims are made under.
  msg.session = m_loginSession;
  imsdk::IdispatchMgr* dispatch = m_pClient->getDispatchMgr();
  // The channel has not taken the record yet, so it is released here, as on the other failing
  // exit.
  if (dispatch == nullptr) {
    imsdk::notifyRecords::release(Type, record);
    log(imsdk::enlog_err, "notify %d not posted (no dispatcher)", Type);
    return false;
  }
  // The channel copies the innerMsg and from then on owns the record; a
  // refusal means its ring is full (or it has stopped).
  auto send = [&] {
    return dispatch->sendtoNotifyer(static_cast<short>(Type), &msg, msg.size(), false, 0) != 0;
  };
  uint64_t waited = 0;
  for (;;) {
    notifyChannel::offer sent = notifyChannel::offer::full;
    // With a currency test the channel gets both test and send, and may answer stale; without one
    // a refused send leaves sent at full, so only keepWaiting() ends the loop.
    if (m_current) {
      sent = m_pChannel->offerWhile(m_current, send);
    } else if (send()) {
      sent = notifyChannel::offer::posted;
    }
    if (sent == notifyChannel::offer::posted) break;
    // A slot is waited for while the owner's poll is current.
    if (sent == notifyChannel::offer::stale || !keepWaiting()) {
      // One that was not posted is nobody's and goes back at once.
      imsdk::notifyRecords::release(Type, record);
      log(imsdk::enlog_err,
          "notify %d not posted (channel full or stopped); the cursor stays at %lld", Type,
          static_cast<long long>(m_pChannel->getNoftifyID()));
      return false;
    }
    // Warns once per record: after three refusals waited is 3, with one warning logged, and
    // m_slotWaits has grown by 3 on top of earlier records' waits.
    if (waited++ == 0) log(imsdk::enlog_warn, "notify channel full, waiting for a slot");
    ++m_slotWaits;
    imsdk::tools::sleep(kSlotWaitMs);
  }
  if (waited != 0) {
    log(imsdk::enlog_trace, "notify channel took the record after %llu waits",
        static_cast<unsigned long long>(waited));
  }
  ++m_posted;
  return true;
}

#define IM_AP_NOTIFY_DEFINE(call, type, argument)                             \
  void apNotifyClientHandler::call(const int64_t id, const argument& value) { \
    deliver<type>(id, value);                                                 \
  }
// Expands to one method per struct call in the list, each forwarding to deliver() with its own
// type number.
IM_AP_NOTIFY_STRUCT_CALLS(IM_AP_NOTIFY_DEFINE)
#undef IM_AP_NOTIFY_DEFINE

void apNotifyClientHandler::notifyError(const int64_t id, const int32_t code) {
  deliver<net_notify_error>(id, code);
}

void apNotifyClientHandler::noticePullOutSideGroupInfo(const int64_t id,
                                                       const int64_t groupID) {
  deliver<net_notify_PullOutSideGroupInfo>(id, groupID);
}

// Claims and ends with the id but posts nothing: the notification counts as delivered without a
// record reaching the channel.
void apNotifyClientHandler::noticeReply(const int64_t id) {
  if (m_pChannel == nullptr || !claim(id)) return;
  m_pChannel->endDelivery(m_sessionID, &id);
}

// Has no notification id, so it makes no claim and leaves the cursor alone; it may still wait for
// a slot inside post().
void apNotifyClientHandler::postError(int32_t code) {
  if (m_pChannel != nullptr) post<net_notify_error>(code);
}

}  // namespace ap
}  // namespace im
}  // namespace yox
}  // namespace com
