// chatLogic: the offline-message synchronisation of a login - one cursor per
// conversation, the pages the device has not seen (fetched in rounds bounded
// in pages and messages, syncBounds, until the conversation is complete),
// their split into unread and already-seen messages, the stored rows, the
// conversation marks and the host's events. A gap a pushed message shows is
// filled by the same pull. Fetching and storing overlap: while one batch of
// rounds is stored on the store sequence the next is fetched, and it is
// handed over once the one before is decided - at most one batch is stored
// while one is fetched. A batch is decided, and the host told of the
// messages each of its rounds stored new to it, as soon as its group
// commits, not when the next fetch ends (see cacheMgr::toldPosition for
// what the files keep of it). Each round moves the conversation's settable
// mark over what it stored without a hole (storedRun): a page that fails
// ends the run there, and a round that is not stored ends the
// conversation's pull (a round of it fetched meanwhile is dropped), so
// that the next pull starts at the hole.
//
// Who owns what: the pull's thread owns the pull's state (pullState, the
// rounds fetched) and hands each batch to the store sequence, which owns
// the files; the batch's follow-up (an orderedFollowUp of the pull) owns
// the batch handed over until the pull's thread waits for it, before it
// reads what the follow-up wrote (the rounds' outcome, unreadGroups).
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "cacheMgr/cacheMgr.h"
#include "cacheMgr/msgStoreBatch.h"
#include "chatLogic/chatLogic.h"
#include "chatLogic/msgConverter.h"
#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "cmd/serverParams.h"
#include "common/orderedFollowUp.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbMessage/storedRun.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "logic/syncBounds.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

using com::yox::im::service::MessageStorageBean;

// Page size of a pull; negative: the messages after the given id.
const int kPullPage = -30;
const int64 kMentionAll = -1;
// Conversations and messages of the pull stored per commit: they bound
// what is held in memory between the fetch and the store (twice: one batch
// is stored while the next is fetched). A batch ends at whichever comes
// first; its last conversation may bring up to one round
// (syncBounds::kMaxPulledMessages) beyond the message bound. Each commit
// costs a sync round on three files, so a batch takes two rounds' worth.
const size_t kConversationsPerCommit = 50;
const size_t kMessagesPerCommit = 2 * syncBounds::kMaxPulledMessages;

bool mentions(const st_msgBean& msg, int64 myID) {
  const std::vector<int64>& rel = msg.relatedUsers;
  return std::find(rel.begin(), rel.end(), kMentionAll) != rel.end() ||
         std::find(rel.begin(), rel.end(), myID) != rel.end();
}

const remoteOp kCursors{net_cmd_getAllMessageCursors2, LogTagChat,
                        "get getAllMessageCursors error!", ""};
// The caller reads the answer's code.
const remoteOp kMessages{net_cmd_getMessages, LogTagChat, "", ""};

// What the host is told of a stored round's messages of one kind: those
// the round's task found new to it (toHost); the round's messages go.
template <class ToHost, class Kind>
void countRound(std::vector<resp_msgBean>& round, ToHost toHost, Kind& told) {
  // The newest is found first and taken once, not copied at each newer one.
  const bool had = told.count != 0;
  st_msgBean* newest = nullptr;
  for (resp_msgBean& r : round) {
    if (!toHost(r.msg)) continue;
    ++told.count;
    if (newest != nullptr ? r.msg.messageID > newest->messageID
                          : !had || r.msg.messageID > told.newest.messageID)
      newest = &r.msg;
  }
  if (newest != nullptr) told.newest = std::move(*newest);
  std::vector<resp_msgBean>().swap(round);
}

}  // namespace

bool chatLogic::updateOfflineMsgs(bool repair, std::function<void()> beforeStore,
                                  const std::vector<int64>* groups) {
  featureLog(_plogic, enlog_trace, LogTagChat, "enter chatLogic::updateOfflineMsgs");

  st_getAllMessageCursors2 param;
  if (groups != nullptr) {
    param.groupids = *groups;
  } else {
    _cache->getGroupIDs(param.groupids);
  }
  com::yox::im::ap::AllMessageCursorResult cursors;
  if (!runRemote(_plogic, kCursors, param, cursors, nullptr).done) return false;
  featureLog(_plogic, enlog_trace, LogTagChat, "获取离线消息 cursor_size=%d",
             static_cast<int>(cursors.cursors.size()));

  pullState pull;
  pull.beforeStore = std::move(beforeStore);
  // What the files hold that the host was never told of goes first, once
  // a session: later in one, a pull's events may be on their way still.
  if (!repair) tellStoredUntold(cursors.cursors, pull);
  for (const auto& c : cursors.cursors)
    if (!repair || !_cache->pullHeldBack(c.targetID)) pull.cursors.push_back(c);
  pull.login = true;
  pullRounds(pull, [](pulledConversation&) {});

  std::vector<st_double64> refreshes;
  for (int64 groupID : pull.unreadGroups) {
    st_double64 refresh;
    refresh.targetID = groupID;
    refresh.sendtoReponse = false;
    refresh.append = 0;
    refreshes.push_back(refresh);
  }
  _cache->postMemberRefreshes(refreshes);
  featureLog(_plogic, enlog_trace, LogTagChat, "exit chatLogic::updateOfflineMsgs");
  return true;
}

bool chatLogic::pullConversation(int64 targetID, int64 upTo) {
  // A row of it a file refused waits for its own retry.
  if (_cache->pullHeldBack(targetID)) return false;
  com::yox::im::service::MessageStorageCursor cursor;
  cursor.targetID = targetID;
  cursor.maxReadID = 0;
  cursor.maxUnreadID = upTo;
  // A conversation without a mark begins at the server's read mark, as in
  // the login's pull: its cursor is asked for.
  const bool markless = storedMark(targetID) == 0;
  if (markless) {
    st_getAllMessageCursors2 param;
    _cache->getGroupIDs(param.groupids);
    com::yox::im::ap::AllMessageCursorResult cursors;
    if (!runRemote(_plogic, kCursors, param, cursors, nullptr).done) return false;
    for (const auto& c : cursors.cursors)
      if (c.targetID == targetID) cursor.maxReadID = c.maxReadID;
  }
  pullState pull;
  pull.cursors.push_back(cursor);
  bool moved = false;
  bool whole = false;
  pullRounds(pull, [&](pulledConversation& c) {
    moved = c.from > c.markBefore;
    // Every page answered and every round fetched stored.
    whole = !c.failed && c.from >= c.next;
  });
  // What the message names before it is not to be had from the server (at
  // or below its read mark): once the server answered and the pull stored
  // all it gave, the conversation's mark starts at the message, which
  // counts as unread. A pull cut short leaves it to the next.
  if (markless && whole && !getLogicMgr(_plogic)->syncStopping() &&
      startMarkAt(targetID, upTo))
    moved = true;
  return moved;
}

bool chatLogic::startMarkAt(int64 targetID, int64 msgID) {
  // A round that stored nothing started none (its conversation's mark is
  // read here, once the pull is over).
  bool started = false;
  _cache->onStores([&] {
    dbMsghelper helper(_cache->getDbUtils());
    if (helper.getMaxcanSetReaded(targetID) != 0) return true;
    // Only over a stored message: the mark never passes one.
    DataStore* back = backStore(targetID);
    st_dbMessageBean row;
    int64 id = msgID;
    if (back == nullptr || !back->request(eGetData, &row, &id) || row.msgID != msgID)
      return true;
    started = _cache->settleMark(helper, targetID, storedRun(0, msgID)) != 0;
    return true;
  });
  return started;
}

void chatLogic::pullRounds(pullState& pull,
                           const std::function<void(pulledConversation&)>& done) {
  pull.marks.assign(pull.cursors.size(), 0);
  // The rounds on the store sequence, and the next ones, fetched meanwhile.
  auto stored = std::make_unique<roundsInStore>();
  auto fetched = std::make_unique<roundsInStore>();
  // Decides the rounds on the store sequence, and tells the host of them,
  // as soon as their group commits.
  orderedFollowUp decider;
  readMarksAhead(pull);
  for (;;) {
    const bool more = fetchRounds(pull, *fetched);
    decider.wait();
    decideRounds(*stored);
    // A conversation is done once its last round is decided, in the
    // cursors' order.
    while (!pull.open.empty() && pull.open.front().inHand == 0 &&
           (!pull.open.front().more || !more)) {
      done(pull.open.front());
      pull.open.pop_front();
    }
    if (!more) break;
    // Nothing of the pull waits on the sequence now: a read goes ahead of
    // the rounds handed over next.
    readMarksAhead(pull);
    stored.swap(fetched);
    beforeStoring(pull);
    handOver(*stored);
    if (!stored->rounds.empty()) {
      roundsInStore* handed = stored.get();
      decider.hand([this, handed, &pull] { tellRounds(*handed, pull.unreadGroups); });
    }
    fetched = std::make_unique<roundsInStore>();
  }
  // What a batch did not store is pulled again.
  _cache->pullFailedBatch();
}

void chatLogic::beforeStoring(pullState& pull) {
  if (!pull.beforeStore) return;
  std::function<void()> run = std::move(pull.beforeStore);
  pull.beforeStore = nullptr;
  run();
}

bool chatLogic::fetchRounds(pullState& pull, roundsInStore& into) {
  logicMgr* logic = getLogicMgr(_plogic);
  // A stop ends the pull: what was fetched and not stored is left for the
  // next pull, which starts at the conversations' marks.
  if (logic->syncStopping()) return false;
  // One conversation that has more goes on, a round at a time, from the
  // end of the round fetched last; the conversations after it wait.
  for (pulledConversation& c : pull.open) {
    if (!c.more) continue;
    pulledRound r;
    r.conversation = &c;
    r.targetID = c.targetID;
    r.from = c.next;
    into.rounds.push_back(std::move(r));
    break;
  }
  if (into.rounds.empty()) {
    if (pull.next >= pull.cursors.size()) return false;
    // Each batch tells the host of its conversations: none is fetched
    // while the host is behind.
    if (pull.login) {
      _plogic->getIClient()->getDispatchMgr()->holdWhileHostBehind(
          "the offline pull", [logic] { return !logic->syncStopping(); });
      if (logic->syncStopping()) return false;
    }
    // The first rounds of the next conversations, a batch bounded in
    // conversations and messages.
    size_t held = 0;
    while (pull.next < pull.cursors.size() && into.rounds.size() < kConversationsPerCommit &&
           held < kMessagesPerCommit && !logic->syncStopping()) {
      const size_t i = pull.next++;
      pulledConversation c;
      c.cursor = pull.cursors[i];
      c.targetID = c.cursor.targetID;
      c.markBefore = i < pull.marksTo ? pull.marks[i] : storedMark(c.targetID);
      c.from = c.markBefore;
      pull.open.push_back(c);
      pulledRound r;
      r.conversation = &pull.open.back();
      r.targetID = c.targetID;
      r.from = c.from;
      fetchRound(c.cursor, r);
      held += r.unread.size() + r.device.size();
      into.rounds.push_back(std::move(r));
    }
  } else {
    fetchRound(into.rounds.front().conversation->cursor, into.rounds.front());
  }
  const bool stopped = logic->syncStopping();
  for (pulledRound& r : into.rounds) {
    pulledConversation& c = *r.conversation;
    if (stopped) {
      c.more = false;
      continue;
    }
    ++c.inHand;
    c.failed = c.failed || r.failed;
    c.next = r.covered;
    // A round that got no further ends the pull.
    c.more = r.cut && r.covered > r.from;
  }
  if (stopped) into.rounds.clear();
  return !stopped;
}

void chatLogic::readMarksAhead(pullState& pull) {
  const size_t end = std::min(pull.cursors.size(), pull.next + kConversationsPerCommit);
  if (pull.marksTo >= end) return;
  const size_t begin = std::max(pull.marksTo, pull.next);
  _cache->onStores([&] {
    // The batch's marks are read in one read transaction: each read on its
    // own would take and give back the file's lock, and look for a journal.
    DbTranscationHelper reading(_cache->getDbUtils(), DbTranscationHelper::commitOnExit);
    dbMsghelper helper(_cache->getDbUtils());
    for (size_t i = begin; i < end; ++i)
      pull.marks[i] = helper.getMaxcanSetReaded(pull.cursors[i].targetID);
    return true;
  });
  pull.marksTo = end;
}

void chatLogic::handOver(roundsInStore& store) {
  // The pull asks for the repair of a batch not stored once it ends.
  store.batch = std::make_unique<msgStoreBatch>(*_cache, false);
  for (pulledRound& r : store.rounds) {
    pulledConversation& c = *r.conversation;
    // The round before was not stored: this one would lie beyond its hole.
    if (r.from != c.from) {
      --c.inHand;
      r.conversation = nullptr;
      std::vector<resp_msgBean>().swap(r.unread);
      std::vector<resp_msgBean>().swap(r.device);
      continue;
    }
    // A round that only passes a message too large to receive still
    // moves the mark over it.
    if (r.unread.empty() && r.device.empty() && !r.passes) continue;
    r.task = store.batch->posted();
    if (!postPulled(*store.batch, c.targetID, storedRun(r.from, r.covered), r.unread,
                    r.device))
      r.task = kNoTask;
  }
  // The batch commits once stored, while the next one is fetched.
  store.batch->close();
}

void chatLogic::tellRounds(roundsInStore& store, std::vector<int64>& unreadGroups) {
  store.batch->end();
  toldEvents events;
  for (pulledRound& r : store.rounds) {
    if (r.conversation == nullptr) continue;
    // Each round is decided by its own task: what its rows left in the
    // files, whatever became of the batch's other tasks.
    if (r.unread.empty() && r.device.empty() && !r.passes) {
      r.stored = true;
      continue;
    }
    const storedEffects* fx = store.batch->effectsOf(r.task);
    r.stored = fx != nullptr;
    if (!r.stored) continue;
    std::vector<int64> toHost(fx->pulled.begin(), fx->pulled.end());
    std::sort(toHost.begin(), toHost.end());
    auto isNew = [&toHost](const st_msgBean& m) {
      return std::binary_search(toHost.begin(), toHost.end(), m.messageID);
    };
    pulledKind unread;
    pulledKind device;
    countRound(r.unread, isNew, unread);
    countRound(r.device, isNew, device);
    if (fx->told.size() == 2) {
      device.tickets.push_back(fx->told[0]);
      unread.tickets.push_back(fx->told[1]);
    }
    addTold(events, r.targetID, unread, device, unreadGroups);
  }
  postTold(events);
}

void chatLogic::tellStoredUntold(
    const std::vector<com::yox::im::service::MessageStorageCursor>& cursors, pullState& pull) {
  std::map<int64, int64> serverRead;
  for (const auto& c : cursors) serverRead[c.targetID] = c.maxReadID;
  struct untoldRows {
    int64 targetID;
    storedTally tally;
    st_dbMessageBean unread;
    st_dbMessageBean seen;
    int64 unreadTicket;
    int64 seenTicket;
  };
  std::vector<untoldRows> found;
  const int64 myID = _cache->getMyselfID();
  _cache->onStores([&] {
    dbMsghelper helper(_cache->getDbUtils());
    std::vector<dbMsghelper::untold> marks;
    if (!helper.getUntold(marks)) return false;
    for (const dbMsghelper::untold& u : marks) {
      untoldRows f{u.targetID, storedTally(), st_dbMessageBean(), st_dbMessageBean(), 0, 0};
      const auto read = serverRead.find(u.targetID);
      f.tally.after = u.told;
      f.tally.upTo = u.mark;
      f.tally.readUpTo = read != serverRead.end() ? read->second : u.readMark;
      f.tally.myID = myID;
      DataStore* back = backStore(u.targetID);
      if (back == nullptr || !back->request(eTallyRange, &f.tally, nullptr)) continue;
      // Each kind's event, once it reached the host, tells up to the mark;
      // the file's position stays below the first of a kind not yet told.
      _cache->toldPosition(helper, u.targetID);
      if (f.tally.unread == 0 && f.tally.seen == 0) {
        // No row there to tell of (messages without a text).
        _cache->toldWithRows(u.targetID, u.mark, true);
        continue;
      }
      if (f.tally.seen != 0)
        f.seenTicket = _cache->tellFrom(u.targetID, f.tally.oldestSeen, u.mark, true);
      if (f.tally.unread != 0)
        f.unreadTicket = _cache->tellFrom(u.targetID, f.tally.oldestUnread, u.mark, true);
      if (f.tally.unread != 0) back->request(eGetData, &f.unread, &f.tally.newestUnread);
      if (f.tally.seen != 0) back->request(eGetData, &f.seen, &f.tally.newestSeen);
      found.push_back(f);
    }
    return true;
  });
  const msgConverter records(msgConvert::kHistoryRecord);
  toldEvents events;
  for (const untoldRows& f : found) {
    pulledKind unread;
    pulledKind seen;
    unread.count = f.tally.unread;
    seen.count = f.tally.seen;
    if (unread.count != 0) unread.newest = records.toRecord(f.unread);
    if (seen.count != 0) seen.newest = records.toRecord(f.seen);
    unread.newest.targetID = seen.newest.targetID = f.targetID;
    unread.tickets.push_back(f.unreadTicket);
    seen.tickets.push_back(f.seenTicket);
    addTold(events, f.targetID, unread, seen, pull.unreadGroups);
  }
  if (events.empty()) return;
  beforeStoring(pull);
  postTold(events);
}

void chatLogic::decideRounds(roundsInStore& store) {
  if (store.rounds.empty()) return;
  for (pulledRound& r : store.rounds) {
    if (r.conversation == nullptr) continue;
    pulledConversation& c = *r.conversation;
    --c.inHand;
    if (!r.stored) {
      // Nothing of the round is stored: the conversation's pull ends at the
      // mark it found, where the repair of the batch starts; a round of it
      // fetched meanwhile is not handed over.
      c.more = false;
      continue;
    }
    c.from = std::max(c.from, r.covered);
  }
  store.batch.reset();
  store.rounds.clear();
}

void chatLogic::addTold(toldEvents& out, int64 targetID, const pulledKind& unread,
                        const pulledKind& device, std::vector<int64>& unreadGroups) {
  struct {
    const pulledKind* told;
    unsigned short cmd;
    const char* line;
  } const kinds[] = {
      {&device, logic_cmd_devicemsgList, "获取离线消息, 对象:%lld 设备消息:%d"},
      {&unread, logic_cmd_unReadmsgList, "获取离线消息, 对象:%lld unread消息:%d"},
  };
  for (const auto& kind : kinds) {
    if (kind.told->count == 0) continue;
    st_ureadMsgList entry;
    entry.unReadCnt = kind.told->count;
    entry.msg = kind.told->newest;
    if (auto* event = takeEvent<resp_msgList>(_plogic, kind.cmd)) {
      event->msglist.push_back(entry);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      featureLog(_plogic, enlog_trace, LogTagChat, kind.line, static_cast<long long>(targetID),
                 entry.unReadCnt);
#pragma GCC diagnostic pop
      out.push_back(toldEvent{kind.cmd, event, kind.told->tickets});
    }
    const int64 group = entry.msg.targetID;
    if (kind.cmd == logic_cmd_unReadmsgList && tools::isGroup(group) &&
        std::find(unreadGroups.begin(), unreadGroups.end(), group) == unreadGroups.end())
      unreadGroups.push_back(group);
  }
}

void chatLogic::postTold(toldEvents& events) {
  // Each event carries the told tickets of its kind's messages: the file
  // takes what they tell once the event's callback returned
  // (cacheMgr::toldDelivered), so that it never runs ahead of what the host
  // got. Once the files close, no event goes: the next login tells what it
  // would have.
  for (toldEvent& e : events) {
    if (_cache->toldPending(e.record, std::move(e.tickets))) {
      postEvent(_plogic, e.cmd, e.record, false);
    } else {
      _plogic->getIClient()->freeCmdata(e.cmd, e.record, false);
    }
  }
  events.clear();
}

int chatLogic::getOfflineMsgs(com::yox::im::service::MessageStorageCursor cursor,
                              int64& localMaxSetReadedID,
                              std::vector<resp_msgBean>& unReadMsgs,
                              std::vector<resp_msgBean>& deviceMsgs) {
  pulledRound r;
  r.from = localMaxSetReadedID;
  fetchRound(cursor, r);
  unReadMsgs.swap(r.unread);
  deviceMsgs.swap(r.device);
  return r.cut ? 1 : 0;
}

void chatLogic::fetchRound(const com::yox::im::service::MessageStorageCursor& cursor,
                           pulledRound& r) {
  // A conversation with a mark goes on from it, whatever the server counts
  // as read: what was read elsewhere or sent by the user is stored too, or
  // the mark could not pass it. Without a mark the pull begins at the
  // server's read mark (the host is told of a message only once it is
  // stored, so it has been told of none the pull would leave out).
  int64 start = r.from;
  if (start == 0) start = cursor.maxReadID;
  r.covered = start;
  r.cut = false;
  r.unread.clear();
  r.device.clear();
  int64 deviceReadID = 0;
  std::vector<MessageStorageBean> collected;
  size_t pages = 0;
  int pageSize = -kPullPage;
  for (; start < cursor.maxUnreadID; ++pages) {
    // A round keeps the oldest messages; the next round goes on after the
    // newest of them once they are stored.
    if (pages == syncBounds::kMaxPullPages ||
        collected.size() >= syncBounds::kMaxPulledMessages) {
      r.cut = true;
      break;
    }
    com::yox::im::ap::MessageStorageResult page;
    // A page that fails ends the round where the pages before it ended.
    const int got = fetchPage(cursor.targetID, start, pageSize, page);
    if (got < 0) {
      r.failed = true;
      break;
    }
    r.passes = r.passes || got > 0;
    if (page.msgs.messageList.empty()) break;
    deviceReadID = std::max(deviceReadID, page.msgs.maxReadID);
    filterUnreadMsgs(page.msgs, start, collected);
    if (collected.size() > syncBounds::kMaxPulledMessages) {
      // The rest of this page comes in the next round.
      collected.resize(syncBounds::kMaxPulledMessages);
      r.covered = collected.back().messageID;
      r.cut = true;
      ++pages;
      break;
    }
    // The page holds every message after start up to its last one.
    for (const MessageStorageBean& m : page.msgs.messageList)
      r.covered = std::max(r.covered, m.messageID);
    // A page of only a message too large to receive goes on past it.
    if (collected.empty() && got == 0) break;
    const int64 late = page.msgs.messageIDOfLate;
    // A cursor that does not move forward would ask for the same page for
    // ever.
    if (late == 0 || late <= start) break;
    start = late;
  }
  if (r.cut) {
    featureLog(_plogic, enlog_trace, LogTagChat,
               "offline pull of %lld: a round of %zu messages, %zu pages; more to come",
               static_cast<long long>(cursor.targetID), collected.size(), pages);
  }
  const int64 myID = _cache->getMyselfID();
  auto unread = [&](const MessageStorageBean& m) {
    return m.messageID > deviceReadID && m.sendUserID != myID;
  };
  // Each list takes its room once: a record grown into copies itself.
  const size_t unreadCount =
      static_cast<size_t>(std::count_if(collected.begin(), collected.end(), unread));
  r.unread.reserve(unreadCount);
  r.device.reserve(collected.size() - unreadCount);
  for (const MessageStorageBean& m : collected)
    (unread(m) ? r.unread : r.device).push_back(__set_resp_msgBean(m));
}

int chatLogic::getMsgsFromNet(int64 targetID, int64 messageID, int size,
                              com::yox::im::ap::MessageStorageResult& result) {
  st_getMessages param;
  param.targetID = targetID;
  param.messageID = messageID;
  param.size = size;
  return runRemote(_plogic, kMessages, param, result, nullptr).done ? 0 : -1;
}

int chatLogic::filterUnreadMsgs(com::yox::im::service::Messages& page, int64 lowerBound,
                                std::vector<MessageStorageBean>& out) {
  for (MessageStorageBean& m : page.messageList) {
    if (m.messageID > lowerBound && !m.message.empty()) out.push_back(std::move(m));
  }
  return static_cast<int>(page.messageList.size());
}

void chatLogic::transMsgVtTagrgetid(std::vector<resp_msgBean>& msgs) {
  const int64 myID = _cache->getMyselfID();
  for (resp_msgBean& r : msgs) {
    st_msgBean& m = r.msg;
    bool ownSide = tools::isGroup(m.receTargetID) || m.sendUserID == myID;
    m.targetID = ownSide ? m.receTargetID : m.sendUserID;
  }
}

void chatLogic::getMaxIDMsg(std::vector<resp_msgBean>& msgs, st_ureadMsgList& entry) {
  entry.unReadCnt = static_cast<int32>(msgs.size());
  const resp_msgBean* newest = nullptr;
  for (const resp_msgBean& r : msgs) {
    if (newest == nullptr || r.msg.messageID > newest->msg.messageID) newest = &r;
  }
  if (newest != nullptr) entry.msg = newest->msg;
}

void chatLogic::readyForStore(std::vector<resp_msgBean>& msgs) {
  if (msgs.empty()) return;
  transMsgVtTagrgetid(msgs);
  _cache->getChatcache().delMsgFromCache(msgs.front().msg.targetID);
}

int64 chatLogic::storedMark(int64 targetID) {
  int64 mark = 0;
  _cache->onStores([&] {
    mark = dbMsghelper(_cache->getDbUtils()).getMaxcanSetReaded(targetID);
    return true;
  });
  return mark;
}

chatLogic::pulledRows chatLogic::rowsOf(const std::vector<resp_msgBean>& msgs, int64 after,
                                        int64 myID, int64& atMsgID) {
  pulledRows out;
  out.rows.reserve(msgs.size());
  for (const resp_msgBean& r : msgs) {
    const st_msgBean& m = r.msg;
    if (m.messageID <= after) continue;
    out.rows.emplace_back();
    resp_toDBMsg(r, out.rows.back());
    if (out.rows.back().msgID > out.rows[out.newest].msgID) out.newest = out.rows.size() - 1;
    if (atMsgID == 0 && tools::isGroup(m.targetID) && m.sendUserID != myID &&
        mentions(m, myID))
      atMsgID = m.messageID;
  }
  return out;
}

bool chatLogic::storeRows(DataStore* store, pulledRows& list, int64 told) {
  if (list.rows.empty()) return true;
  // The insert itself tells which rows are new: the table's key refuses the
  // ids it holds. New rows, and rows the files kept above the told position
  // without their group's marks, move the recent contact and reach the
  // host: it has the others already. A row either file refuses fails the
  // whole list.
  std::vector<int64> fresh;
  if (store == nullptr || !store->request(eInsertDatas, &list.rows, &fresh)) return false;
  storedEffects* fx = msgStoreBatch::effects();
  if (fx == nullptr) return true;
  std::sort(fresh.begin(), fresh.end());
  for (const st_dbMessageBean& row : list.rows)
    if (row.msgID > told && !std::binary_search(fresh.begin(), fresh.end(), row.msgID))
      fresh.push_back(row.msgID);
  if (fresh.empty()) return true;
  st_dbReContactBean entry = __set_st_dbRecontact(list.rows[list.newest]);
  // A group conversation's entry is a group entry, as on the live path.
  if (tools::isGroup(entry.targetID)) entry.type = 2;
  fx->contacts.push_back(entry);
  fx->pulled.insert(fx->pulled.end(), fresh.begin(), fresh.end());
  return true;
}

void chatLogic::saveMsgtoDb(int64 targetID, int64& maxId,
                            std::vector<resp_msgBean>& unreadMsgs,
                            std::vector<resp_msgBean>& deviceMsgs) {
  // The lists hold every message after maxId up to the newest of them.
  int64 last = maxId;
  for (const auto* list : {&unreadMsgs, &deviceMsgs})
    for (const resp_msgBean& r : *list) last = std::max(last, r.msg.messageID);
  msgStoreBatch commitOnce(*_cache);
  postPulled(commitOnce, targetID, storedRun(maxId, last), unreadMsgs, deviceMsgs);
}

bool chatLogic::postPulled(msgStoreBatch& batch, int64 targetID, const storedRun& run,
                           std::vector<resp_msgBean>& unreadMsgs,
                           std::vector<resp_msgBean>& deviceMsgs) {
  // What the caches know is read here, and the rows are made here: the
  // task takes no engine lock, and the store sequence only writes.
  readyForStore(unreadMsgs);
  readyForStore(deviceMsgs);
  const int64 myID = _cache->getMyselfID();
  auto lists = std::make_shared<pulledLists>();
  lists->device = rowsOf(deviceMsgs, run.after(), myID, lists->atMsgID);
  lists->unread = rowsOf(unreadMsgs, run.after(), myID, lists->atMsgID);
  return batch.post(
      [this, targetID, run, lists] { return storePulled(targetID, run, *lists); },
      batchTask{targetID, true});
}

bool chatLogic::storePulled(int64 targetID, const storedRun& run, pulledLists& lists) {
  DataStore* store = messageStore(targetID);
  dbMsghelper helper(_cache->getDbUtils());
  const int64 told = _cache->toldPosition(helper, targetID);
  // A row a file refuses fails the round: its mark stays where it was, and
  // the pull that follows fetches the round again.
  // What the round tells the host of each kind waits for that kind's event
  // (the already-seen, then the unread) to reach it: a ticket each, in
  // that order (0: none).
  storedEffects* fx = msgStoreBatch::effects();
  for (pulledRows* list : {&lists.device, &lists.unread}) {
    const size_t before = fx != nullptr ? fx->pulled.size() : 0;
    if (!storeRows(store, *list, told)) return false;
    if (!list->rows.empty()) _cache->toldUpTo(targetID, list->rows[list->newest].msgID);
    if (fx == nullptr) continue;
    int64 ticket = 0;
    if (fx->pulled.size() > before) {
      const auto range = std::minmax_element(
          fx->pulled.begin() + static_cast<std::ptrdiff_t>(before), fx->pulled.end());
      ticket = _cache->tellFrom(targetID, *range.first, *range.second);
    }
    fx->told.push_back(ticket);
  }
  const int64 atMsgID = lists.atMsgID;

  st_dbMsgHelper row;
  const bool hadRow = helper.get(targetID, row);
  // Without a table nothing was stored: the mark stays.
  const int64 mark =
      _cache->settleMark(helper, targetID, store != nullptr ? run : storedRun());
  if (!hadRow) {
    featureLog(_plogic, enlog_trace, LogTagChat, "saveMsgtoDb id = %lld, maxMsgId = %lld\n",
               static_cast<long long>(targetID), static_cast<long long>(mark));
    if (atMsgID != 0) helper.setlastAtMsgID(targetID, atMsgID);
    return true;
  }
  featureLog(_plogic, enlog_trace, LogTagChat, "saveMsgtoDb canReadID = %lld\n",
             static_cast<long long>(mark));
  // The mention mark stays until the conversation is read: a pull without
  // a mention leaves it, and an older unread mention stays the mark.
  if (atMsgID != 0 && row.lastAtMsgID == 0) helper.setlastAtMsgID(targetID, atMsgID);
  return true;
}

int chatLogic::pullUnReadMsg(int64& targetID) {
  int64 start = storedMark(targetID);
  for (;;) {
    com::yox::im::ap::MessageStorageResult page;
    if (getMsgsFromNet(targetID, start, kPullPage, page) != 0) return 0;
    const int64 late = page.msgs.messageIDOfLate;
    if (late == 0 || late <= start) return 1;
    start = late;
  }
}

}  // namespace imsdk
