// cacheMgr: the message path. A message is stored first; only a stored
// message moves the conversation's read marks and its recent contact.
// Messages that arrive while the post-login synchronisation runs are
// buffered with the user whose session received them, and are stored only
// into that user's files.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "cacheMgr/cacheMgr.h"
#include "cacheMgr/msgStoreBatch.h"
#include "cacheMgr/userDb.h"
#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "cmd/recMessage.h"
#include "common/tools.h"
#include "common/workSession.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IlogicMgr.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMessage/storedRun.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"

namespace imsdk {

namespace {

const int32 kMaxPlainType = 255;

const int64 kMentionAll = -1;

// The repair's timer ticks once a second while anything is pending.
const int kRepairTickMs = 1000;

}  // namespace

bool cacheMgr::insertMessage(int64 targetID, st_dbMessageBean msg, void* pRelUsers,
                             hostTell tell) {
  const std::vector<int64>* rel = static_cast<const std::vector<int64>*>(pRelUsers);
  if (m_pLogic != nullptr && m_pLogic->isUpdate()) {
    log(enlog_trace, "chat", "insert msg to temp");
    bufferMessage(targetID, std::move(msg), rel, std::move(tell));
    return true;
  }
  // The row in both tables, its marks and its recent contact share the
  // commits of the batch this thread has open, or make one of their own.
  msgStoreBatch commitOnce(*this);
  // Messages held back by a synchronisation that has ended go first, so
  // that the conversation keeps its arrival order.
  if (tmpMsgCount() != 0) commitTmpMsgToDB();
  return postMessage(commitOnce, targetID, std::move(msg), rel, std::move(tell)) &&
         commitOnce.end();
}

bool cacheMgr::postMessage(msgStoreBatch& batch, int64 targetID, st_dbMessageBean msg,
                           const std::vector<int64>* rel, hostTell tell) {
  // What the caches know is read here: the task takes no engine lock.
  const int64 myID = getMyselfID();
  // Built here, once, and shared with the task's effects.
  auto entry = std::make_shared<st_dbReContactBean>(__set_st_dbRecontact(msg));
  if (tools::isGroup(targetID)) {
    entry->whereFrom = getBuddyName(msg.fromeUserID);
    entry->type = 2;
  }
  std::vector<int64> mentioned;
  if (rel != nullptr) mentioned = *rel;
  // The tell stays with the batch: the task only marks its message new to
  // the host.
  const bool hostHears = static_cast<bool>(tell);
  return batch.post(
      [this, targetID, row = std::move(msg), hasRel = rel != nullptr,
       mentioned = std::move(mentioned), myID,
       entry = std::shared_ptr<const st_dbReContactBean>(std::move(entry)),
       hostHears]() mutable {
        return storeMessage(targetID, row, hasRel ? &mentioned : nullptr, myID, entry,
                            hostHears);
      },
      batchTask{targetID, false}, std::move(tell));
}

bool cacheMgr::storeMessage(int64 targetID, st_dbMessageBean& msg,
                            const std::vector<int64>* rel, int64 myID,
                            const std::shared_ptr<const st_dbReContactBean>& entry,
                            bool hostHears) {
  DataStore* s = store(eMessage, targetID);
  // A row kept under a local id (names itself) is not the server's message:
  // it moves no told position.
  const bool serverID = msg.msgID != msg.lateMsgID;
  dbMsghelper helper(getDbUtils());
  const int64 told = serverID ? toldPosition(helper, targetID) : 0;
  bool fresh = false;
  if (s == nullptr || !s->request(eInsertData, &msg, &fresh)) return false;
  if (msg.msgType <= kMaxPlainType) moveReadMarks(targetID, msg, rel, myID);
  // The host hears of the message when its row is new, or is one the files
  // kept above the told position without their group's marks; a message
  // without a body stores nothing and is told as it comes. A message the
  // host sent moves the told position too: a pull does not count it.
  const bool newToHost = fresh || msg.body.empty() || (serverID && msg.msgID > told);
  storedEffects* fx = msgStoreBatch::effects();
  if (serverID && newToHost && hostHears && fx != nullptr) {
    // Its event follows the group's commit, and the file takes the told
    // position once the event reached the host.
    fx->told.push_back(tellFrom(targetID, msg.msgID, msg.msgID));
  } else if (serverID && newToHost) {
    // One the host sent reached it with the send's answer: the file takes
    // the position with the row.
    toldWithRows(targetID, msg.msgID);
  } else if (serverID) {
    toldUpTo(targetID, msg.msgID);
  }
  if (fx != nullptr) {
    if (tools::isGroup(targetID) && entry->whereFrom.empty()) {
      // A sender the caches did not know: the name the group's stored
      // members give.
      fx->contacts.push_back(*entry);
      fx->contacts.back().whereFrom = storedMemberName(msg.fromeUserID, targetID);
    } else {
      fx->posted = entry;
    }
    fx->newToHost = newToHost;
  }
  return true;
}

void cacheMgr::moveReadMarks(int64 targetID, const st_dbMessageBean& msg,
                             const std::vector<int64>* rel, int64 myID) {
  dbMsghelper helper(getDbUtils());
  const int64 local = settableMark(helper, targetID);
  log(enlog_trace, "chat", "%lld,%lld,%lld->cur: %lld last: %lld, local: %lld",
      static_cast<long long>(targetID), static_cast<long long>(msg.fromeUserID),
      static_cast<long long>(myID), static_cast<long long>(msg.msgID),
      static_cast<long long>(msg.lateMsgID), static_cast<long long>(local));
  const bool own = msg.fromeUserID == myID;
  // The message follows what is stored when it names the mark as its
  // predecessor, or when it starts a conversation that has no mark yet:
  // names no predecessor, and this session lost no message before it
  // (asked only then: a failed batch's task decided it on this sequence). One
  // that names no predecessor where the conversation has a mark (a push
  // without it, an own send's answer), or one that names a predecessor
  // the conversation has no mark for, extends nothing: the mark waits for
  // the pull it asks for.
  const bool follows = local != 0 ? msg.lateMsgID != 0 && msg.lateMsgID == local
                                  : msg.lateMsgID == 0 && !lostBefore(targetID);
  // A row kept under a local id names itself: it shows no gap.
  const bool showsGap =
      !follows && msg.lateMsgID != msg.msgID && (local != 0 || msg.lateMsgID != 0);
  // A message stored beyond a hole waits above the mark until it is filled.
  if (!follows && msg.msgID > local) m_settable.storedAbove(targetID);
  if (local != 0 && local >= msg.msgID) {
    // The mark has passed it already (stored by a pull first): no gap.
    if (!own)
      log(enlog_trace, "chat", "msg.msgID(%lld)<=msgID(%lld) !!!",
          static_cast<long long>(msg.msgID), static_cast<long long>(local));
  } else if (showsGap) {
    if (!own) log(enlog_trace, "chat", "msgID != msg.lateMsgID && msg.lateMsgID == 0 !!!");
    // The messages before it are pulled once the batch has committed; in a
    // conversation without a mark its event waits for that pull.
    if (storedEffects* fx = msgStoreBatch::effects()) {
      fx->gaps.emplace_back(targetID, msg.msgID);
      if (local == 0) fx->tellAfterGap = targetID;
    }
  }
  const int64 mark =
      settleMark(helper, targetID, follows ? storedRun(local, msg.msgID) : storedRun());
  // The user has read up to an own message once everything before it is
  // stored.
  if (own && follows && mark >= msg.msgID) {
    helper.setAllID(targetID, msg.msgID, mark);
    m_settable.kept(targetID, mark);
  }
  if (tools::isGroup(targetID) && rel != nullptr && !own &&
      (std::find(rel->begin(), rel->end(), kMentionAll) != rel->end() ||
       std::find(rel->begin(), rel->end(), myID) != rel->end())) {
    helper.setlastAtMsgID(targetID, msg.msgID);
  }
}

int64 cacheMgr::settableMark(dbMsghelper& helper, int64 targetID) {
  return m_settable.get(storeSeq(), getDbUtils(), m_userDb->openings(), helper, targetID);
}

int64 cacheMgr::toldPosition(dbMsghelper& helper, int64 targetID) {
  return m_settable.told(storeSeq(), getDbUtils(), m_userDb->openings(), helper, targetID);
}

void cacheMgr::toldUpTo(int64 targetID, int64 msgID) { m_settable.toldUpTo(targetID, msgID); }

int64 cacheMgr::tellFrom(int64 targetID, int64 low, int64 upTo, bool untold) {
  return m_settable.tell(targetID, low, upTo, untold);
}

void cacheMgr::toldWithRows(int64 targetID, int64 upTo, bool untold) {
  m_settable.toldWithRows(targetID, upTo, untold);
}

void cacheMgr::toldNow(const std::vector<int64>& tickets) {
  for (int64 t : tickets)
    m_settable.delivered(storeSeq(), getDbUtils(), m_userDb->openings(), t);
}

void cacheMgr::toldTaken(const std::vector<int64>& tickets) {
  for (int64 t : tickets) m_settable.taken(storeSeq(), t);
}

bool cacheMgr::toldPending(const void* event, std::vector<int64> tickets) {
  return m_toldEvents.posting(event, std::move(tickets));
}

bool cacheMgr::toldHanding(const void* event) { return m_toldEvents.handing(event); }

void cacheMgr::toldDropped(const void* event) { m_toldEvents.dropped(event); }

void cacheMgr::toldDelivered(const void* event) {
  // The file takes the event's positions with the next group the sequence
  // commits rather than in a commit of their own, so that a pull's or a
  // burst's events cost no commit each and split none of its groups. A
  // process that ends before that commit leaves what they told to the next
  // login.
  m_toldEvents.delivered(event, [this] { return handTold(); });
}

bool cacheMgr::handTold() {
  // Every group takes the tickets due as it ends (the pending writes): the
  // task only makes sure that one comes, and the tickets delivered until
  // then post nothing more.
  if (postStores([] { return true; })) return true;
  log(enlog_warn, "chat", "told positions not written: the files closed");
  return false;
}

void cacheMgr::closeTold() {
  m_toldEvents.closing([this] {
    // Bound to no session: the files' own session may have ended.
    workSession::scope none(0);
    return handTold();
  });
}

int64 cacheMgr::settleMark(dbMsghelper& helper, int64 targetID, const storedRun& run) {
  const int64 local = settableMark(helper, targetID);
  int64 mark = run.extend(local);
  // Rows stored earlier beyond a hole the run just filled follow on.
  if (mark != local && m_settable.mayFollowOn(targetID)) {
    storedRun::reach reach;
    int64 from = mark;
    DataStore* history = store(eMessageBack, targetID);
    if (history != nullptr && history->request(eFollowStored, &reach, &from)) {
      mark = reach.end;
      m_settable.walked(targetID, reach.rowsAbove);
    }
  }
  if (run.last() > mark) m_settable.storedAbove(targetID);
  if (local == 0 && !helper.isFindDb(targetID)) {
    // A conversation's first stored run starts its row.
    if (mark == 0) return 0;
    st_dbMsgHelper row;
    row.targetID = targetID;
    row.maxReadedID = 0;
    row.maxCansetReaded = mark;
    row.lastAtMsgID = 0;
    if (helper.add(row)) m_settable.kept(targetID, mark);
  } else if (mark != local) {
    // Written once per group, as the group's last message leaves it.
    m_settable.moved(targetID, mark);
  }
  // Taken back when the task's group fails.
  if (local == 0 && mark != 0) {
    if (storedEffects* fx = msgStoreBatch::effects()) fx->startedMarks.push_back(targetID);
  }
  return mark;
}

void cacheMgr::pullGap(int64 targetID, int64 msgID, heldTells held) {
  // The messages between the conversation's settable mark and this one are
  // missing: the "other" channel pulls them (task 166 with the
  // conversation), which also moves the marks. One pull per conversation
  // is queued or running; a later gap widens it.
  // The task carries the session it is made in behind the conversation.
  // A conversation with a row a file refused waits for its own retry.
  if (m_pLogic == nullptr || m_repair.heldBack(targetID)) {
    for (const auto& tell : held) tell();
    return;
  }
  {
    CLockHelper guard(&m_gapLocker, true);
    auto it = m_gapPulls.find(targetID);
    const bool due = it != m_gapPulls.end();
    gapPull& pull = m_gapPulls[targetID];
    pull.upTo = std::max(pull.upTo, msgID);
    for (auto& tell : held) pull.held.push_back(std::move(tell));
    if (due) return;
  }
  st_double64 range;
  range.targetID = targetID;
  range.sendtoReponse = false;
  range.append = msgID;
  if (m_pLogic->postTask(inner_cmd_updateMsg, &range, sizeof(range))) return;
  gapPullDone(targetID, 0, false);
}

int64 cacheMgr::gapPullEnd(int64 targetID) {
  CLockHelper guard(&m_gapLocker, true);
  auto it = m_gapPulls.find(targetID);
  return it == m_gapPulls.end() ? 0 : it->second.upTo;
}

int64 cacheMgr::gapPullDone(int64 targetID, int64 pulledTo, bool moved) {
  heldTells held;
  {
    CLockHelper guard(&m_gapLocker, true);
    auto it = m_gapPulls.find(targetID);
    if (it == m_gapPulls.end()) return 0;
    // Widened while it ran: it goes on, as long as it gets anywhere.
    if (moved && it->second.upTo > pulledTo) return it->second.upTo;
    held.swap(it->second.held);
    m_gapPulls.erase(it);
  }
  for (const auto& tell : held) tell();
  return 0;
}

bool cacheMgr::lostBefore(int64 targetID) {
  CLockHelper guard(&m_markLocker, true);
  return m_lostBefore.count(targetID) != 0;
}

void cacheMgr::marksDecided(const std::vector<int64>& started, bool stored) {
  CLockHelper guard(&m_markLocker, true);
  for (int64 t : started) {
    if (stored) {
      m_lostBefore.erase(t);
    } else {
      m_lostBefore.insert(t);
    }
  }
}

std::vector<const st_dbReContactBean*> cacheMgr::lastContacts(
    const std::vector<const storedEffects*>& effects) {
  std::vector<const st_dbReContactBean*> rows;
  std::unordered_map<int64, size_t> lastOf;
  auto take = [&](const st_dbReContactBean& c) {
    if (c.lastMsg.empty()) return;  // nothing to show, as setRecontact
    auto at = lastOf.find(c.targetID);
    if (at != lastOf.end()) {
      const st_dbReContactBean*& before = rows[at->second];
      if (before->msgType <= kMaxPlainType && before->lastMsgid < c.lastMsgid) {
        before = &c;
        return;
      }
    }
    lastOf[c.targetID] = rows.size();
    rows.push_back(&c);
  };
  for (const storedEffects* fx : effects) {
    if (fx->posted) take(*fx->posted);
    for (const st_dbReContactBean& c : fx->contacts) take(c);
  }
  return rows;
}

bool cacheMgr::mergeRecontacts(const std::vector<const storedEffects*>& effects) {
  const std::vector<const st_dbReContactBean*> rows = lastContacts(effects);
  DataStore* s = store(eRecontact);
  if (s == nullptr) return rows.empty();
  for (const st_dbReContactBean* c : rows) {
    st_dbReContactBean row = *c;
    if (!s->request(eMergeData, &row, nullptr)) return false;
  }
  return true;
}

void cacheMgr::batchEnded(const std::vector<const storedEffects*>& stored,
                          const std::vector<storedTell>& tells, const batchOutcome& outcome) {
  // Their rows were written with the batch; the list in memory follows,
  // as the rows did.
  for (const st_dbReContactBean* c : lastContacts(stored)) {
    st_dbReContactBean entry = *c;
    eFunctType op;
    changeRecontact(entry, op);
  }
  // One gap pull per conversation, to the newest message that showed it.
  std::map<int64, int64> gaps;
  for (const storedEffects* fx : stored)
    for (const auto& g : fx->gaps) gaps[g.first] = std::max(gaps[g.first], g.second);
  // The host hears of the stored messages new to it, in the order they
  // were stored; of those of a conversation without a mark once its gap
  // pull is over.
  std::map<int64, heldTells> held;
  for (const storedTell& tell : tells) {
    const int64 waits = tell.second->tellAfterGap;
    if (waits != 0 && gaps.count(waits) != 0) {
      held[waits].push_back(
          [told = *tell.first, tickets = tell.second->told] { told(tickets); });
      continue;
    }
    (*tell.first)(tell.second->told);
  }
  for (const auto& g : gaps) pullGap(g.first, g.second, std::move(held[g.first]));
  // What was not stored is pulled again.
  m_repair.batchEnded(tools::get_Startmsec(), outcome.unstored, outcome.refused,
                      outcome.pulled);
}

// Posted, not run here: the batch's owner may still hold its own locks.
// The pull reads every conversation's cursor and fetches what lies past the
// read marks the failed batch left as they were.
void cacheMgr::pullFailedBatch() {
  if (m_repair.takeDue(tools::get_Startmsec())) {
    failedBatchPull task;
    task.posted = tools::get_Startmsec();
    if (m_pLogic == nullptr || !m_pLogic->postTask(inner_cmd_updateMsg, &task, sizeof(task))) {
      log(enlog_err, "chat", "the pull of a message batch not stored could not be posted");
      m_repair.notRun();
    }
  }
  postDueLists();
  // The timer ticks while anything is pending, so that what falls due is
  // posted; a repeating timer keeps its slot until it is killed here.
  const bool pending = m_repair.pending() || m_lists.pending();
  CLockHelper guard(&m_repairTickLocker, true);
  if (pending && m_repairTick < 0 && m_client != nullptr) {
    const int id = m_client->setTimer(kRepairTickMs, true);
    m_repairTick = static_cast<short>(id >= 0 ? id : -1);
  } else if (!pending && m_repairTick >= 0) {
    m_client->killTimer(m_repairTick);
    m_repairTick = -1;
  }
}

void cacheMgr::repairLater() { m_repair.notRun(); }

unsigned cacheMgr::repairStarted() { return m_repair.started(tools::get_Startmsec()); }

void cacheMgr::repairEnded(unsigned run, bool ok) {
  m_repair.ended(run, tools::get_Startmsec(), ok);
  pullFailedBatch();
}

bool cacheMgr::pullHeldBack(int64 targetID) { return m_repair.heldBack(targetID); }

bool cacheMgr::repairTick(short timerID) {
  {
    CLockHelper guard(&m_repairTickLocker, true);
    if (timerID < 0 || timerID != m_repairTick) return false;
  }
  pullFailedBatch();
  return true;
}

void cacheMgr::forgetSessionMarks() {
  {
    CLockHelper guard(&m_gapLocker, true);
    m_gapPulls.clear();
  }
  m_repair.reset();
  m_lists.reset();
  {
    CLockHelper guard(&m_repairTickLocker, true);
    if (m_repairTick >= 0 && m_client != nullptr) m_client->killTimer(m_repairTick);
    m_repairTick = -1;
  }
  CLockHelper guard(&m_markLocker, true);
  m_lostBefore.clear();
}

void cacheMgr::bufferMessage(int64 targetID, st_dbMessageBean msg,
                             const std::vector<int64>* rel, hostTell tell) {
  tmpMsg t;
  t.userID = getUserId();
  t.targetID = targetID;
  t.msg = std::move(msg);
  t.hasRel = rel != nullptr;
  if (rel != nullptr) t.relUsers = *rel;
  t.tell = std::move(tell);
  CLockHelper guard(&m_tmpMsglocker, true);
  m_tmpMsgVt.push_back(std::move(t));
}

void cacheMgr::saveTmpMsg(st_dbMessageBean& msg) {
  bufferMessage(msg.targetID, msg, nullptr, hostTell());
}

size_t cacheMgr::tmpMsgCount() {
  CLockHelper guard(&m_tmpMsglocker, true);
  return m_tmpMsgVt.size();
}

void cacheMgr::commitTmpMsgToDB() {
  int64 owner = m_dbUserID.load();
  // Nothing can be written while no user's files are open.
  if (owner == 0) return;
  std::vector<tmpMsg> all;
  {
    CLockHelper guard(&m_tmpMsglocker, true);
    all.swap(m_tmpMsgVt);
  }
  size_t dropped = 0;
  msgStoreBatch commitOnce(*this);  // the whole buffer in the same groups
  for (tmpMsg& t : all) {
    if (t.userID != owner) {
      ++dropped;
      continue;
    }
    postMessage(commitOnce, t.targetID, std::move(t.msg), t.hasRel ? &t.relUsers : nullptr,
                std::move(t.tell));
  }
  commitOnce.end();
  if (dropped != 0) {
    log(enlog_warn, "chat", "dropped %d buffered messages of another user",
        static_cast<int>(dropped));
  }
}

bool cacheMgr::updateMsgID(req_sendMessage* clireq, int64& messageID, int64& lastMsgID,
                           int64& sendTime, int type) {
  st_dbMessageBean msg;
  msg.targetID = clireq->targetID;
  msg.body = clireq->message;
  msg.activeType = clireq->activeType;
  msg.msgType = type;
  msg.msgID = messageID;
  msg.lateMsgID = lastMsgID;
  msg.time = sendTime;
  int64 localID = clireq->localID;
  withStore(eMessage, msg.targetID,
            [&](DataStore& s) { return s.request(eUpdateMsgId, &msg, &localID); });
  st_dbReContactBean entry = __set_st_dbRecontact(msg);
  if (tools::isGroup(msg.targetID)) entry.type = 2;
  setRecontact(entry);
  return true;
}

void cacheMgr::updateMsgType(int64 targetID, int64 msgID, int type) {
  int32 t = type;
  withStore(eMessage, targetID,
            [&](DataStore& s) { return s.request(eUpdateMsgType, &t, &msgID); });
  m_chatChche.updateMsgType(targetID, msgID, type);
}

}  // namespace imsdk
