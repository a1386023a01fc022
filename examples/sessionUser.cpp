// sessionUser: the client, the callback's transcript lines (one describer per
// command in a table) and the bounded waits.
#include "sessionUser.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBuddy.h"
#include "cmd/recFile.h"
#include "cmd/recGroup.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"

using namespace imsdk;

namespace {

std::mutex g_printLock;  // one line at a time from every thread
// Set during static initialisation, so transcript times count from the program's start and not
// from the first line.
const auto g_began = std::chrono::steady_clock::now();

// Longer texts are cut: the transcript shows what arrived, not all of it.
std::string quoted(const std::string& text) {
  // The limit counts bytes: 40 are shown whole, 41 become the first 40 and "...". Only the printed
  // line is cut; the event keeps the full text, which waits may compare.
  const size_t kShown = 40;
  return "\"" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "\"";
}

// At most a few items, then how many more.
std::string listed(const std::vector<std::string>& items) {
  // Six items a to f give "a, b, c, d and 2 more"; four are listed without a remainder.
  const size_t kListed = 4;
  std::string out;
  for (size_t i = 0; i < items.size() && i < kListed; ++i) out += (i ? ", " : "") + items[i];
  if (items.size() > kListed)
    out += " and " + std::to_string(items.size() - kListed) + " more";
  return items.empty() ? "none" : out;
}

// The address in an upload's description ({"files":[{"url":...}]}).
std::string uploadAddress(const std::string& json) {
  // With exceptions turned off, malformed JSON gives a discarded value that is not an object, so
  // it ends in the same empty result as a missing or empty "files" list.
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (!doc.is_object() || !doc.contains("files") || !doc["files"].is_array() ||
      doc["files"].empty() || !doc["files"][0].is_object())
    return std::string();
  // A missing "url" falls back to a null value, which fails the string test below. The reference
  // keeps the returned temporary alive until the function ends.
  const nlohmann::json& url = doc["files"][0].value("url", nlohmann::json());
  return url.is_string() ? url.get<std::string>() : std::string();
}

// Casts the callback's untyped pointer back through _sdkcmd_base, the type the hosts take it to
// point to, before going down to R; going straight to R could miss an address adjustment. Nothing
// checks R at run time, so the command number must select the right record type.
template <class R>
const R& as(const void* record) {
  return *static_cast<const R*>(static_cast<const _sdkcmd_base*>(record));
}

}  // namespace

// This is the member free(), not the C library's. It does nothing if the session has already freed
// the client.
sessionUser::~sessionUser() { free(); }

bool sessionUser::start(const std::string& root) {
  // The engine is handed this object's address as its callback, so the object must stay in place
  // while the client exists; copying is deleted in the class.
  m_id = initClient(root.c_str(), this);
  if (m_id == 0) return false;
  int errorsOnly = 1 << 4;  // the engine's own console output: errors only
  setConfig(m_id, cfg_setLogFlag, &errorsOnly);
  return true;
}

void sessionUser::free() {
  if (m_id == 0) return;
  uninitClient(m_id);
  m_id = 0;
}

void sessionUser::say(const char* arrow, const std::string& text) const {
  // Pads the name to five columns: "bob" gets two blanks, "alice" none. The min keeps the unsigned
  // subtraction from wrapping around for longer names.
  note(m_name + std::string(5 - std::min<size_t>(m_name.size(), 5), ' ') + " " + arrow + " " +
       text);
}

void sessionUser::note(const std::string& text) {
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - g_began).count();
  std::lock_guard<std::mutex> guard(g_printLock);
  std::printf("[%6.2f] %s\n", seconds, text.c_str());
  // Flushed line by line, because the host's time limit ends the process with _exit, which would
  // drop buffered output.
  std::fflush(stdout);
}

// Reads m_names without locking, since describe() calls it with m_lock already held and a
// std::mutex cannot be locked twice by one thread. An id not learnt yet is shown as its number.
std::string sessionUser::nameOf(long long id) {
  auto it = m_names.find(id);
  return it == m_names.end() ? std::to_string(id) : it->second;
}

// Copies what the session needs out of the record during the call, stores it under m_lock, then
// prints and wakes the waiters after releasing the lock. Printing takes g_printLock, so the two
// locks are not nested here. Without a record, localID and code stay 0.
int sessionUser::onMsg(unsigned short cmd, void* record, int) {
  hostEvent e;
  e.cmd = cmd;
  std::string line;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (record != nullptr) {
      const auto& base = as<_sdkrespcmd_base>(record);
      e.localID = base.localID;
      e.code = base.code;
      line = describe(cmd, record, e);
    } else {
      line = "event " + std::to_string(cmd) + " without a record";
    }
    // Events are kept for the object's lifetime, which lets a wait find a delivery that came
    // before the wait began.
    m_events.push_back(e);
  }
  say("<-", line);
  m_arrived.notify_all();
  return 0;
}

// Each row reads the record of its command into the event and says in one
// line what arrived. Called under m_lock.
std::string sessionUser::describe(unsigned short cmd, const void* record, hostEvent& e) {
  // The lambdas capture nothing and so convert to plain function pointers; the object comes in as
  // a parameter. Being defined inside a member function, they may use the private m_names.
  typedef std::string (*describer)(sessionUser&, const void*, hostEvent&);
  struct row {
    unsigned short cmd;
    describer fn;
  };
  static const row rows[] = {
      {logic_cmd_progress,
       [](sessionUser&, const void* r, hostEvent& ev) {
         // The login reports its pre-login done without a share, under
         // localID 2 whatever the login's own; a transfer reports its share
         // under the localID of its request.
         const int share = as<resp_Progress>(r).progess;
         if (share < 0 && ev.localID == logic_cmd_login)
           return std::string("login progress: pre-login done");
         // A share of 40 under localID 31 reads "progress of localID 31: 40%".
         return "progress of localID " + std::to_string(ev.localID) + ": " +
                (share < 0 ? std::string("a step done") : std::to_string(share) + "%");
       }},
      {logic_cmd_login,
       [](sessionUser&, const void* r, hostEvent& ev) {
         return "login answered: code " + std::to_string(ev.code) + ", user id " +
                std::to_string(as<resp_LoginResultBean>(r).userid);
       }},
      {logic_cmd_logout,
       [](sessionUser&, const void*, hostEvent& ev) {
         return "logout answered: code " + std::to_string(ev.code);
       }},
      {logic_cmd_getMyself,
       [](sessionUser& h, const void* r, hostEvent&) {
         const auto& me = as<resp_getMyself>(r).user.info;
         h.m_names[me.userid] = me.name;
         return "own record: " + me.name + " (" + std::to_string(me.userid) + ")";
       }},
      {logic_cmd_buddylist,
       [](sessionUser& h, const void* r, hostEvent& ev) {
         std::vector<std::string> names;
         for (const st_tinyBuddyBean& b : as<resp_buddyList>(r).tub) {
           h.m_names[b.userid] = b.name;
           // The ids are what a wait for a particular contact searches, so each row that lists
           // contacts or conversations must fill them.
           ev.ids.push_back(b.userid);
           names.push_back(b.name + " (" + std::to_string(b.userid) + ")");
         }
         return "contacts: " + listed(names);
       }},
      {logic_cmd_getGroups,
       [](sessionUser& h, const void* r, hostEvent& ev) {
         std::vector<std::string> names;
         for (const st_tinyGroupBean& g : as<resp_getGroupList>(r).groups) {
           h.m_names[g.groupID] = g.name;
           ev.ids.push_back(g.groupID);
           names.push_back("\"" + g.name + "\" (" + std::to_string(g.memberNums) +
                           " members)");
         }
         return "groups: " + listed(names);
       }},
      {logic_cmd_reContactList,
       [](sessionUser&, const void* r, hostEvent& ev) {
         std::vector<std::string> names;
         for (const st_reContact& c : as<resp_reContactList>(r)._vt) {
           ev.ids.push_back(c.targetID);
           names.push_back(c.nickName + " " + quoted(c.lastMsg));
         }
         return "recent conversations: " + listed(names);
       }},
      {logic_cmd_unReadmsgList,
       [](sessionUser& h, const void* r, hostEvent& ev) {
         std::vector<std::string> items;
         for (const st_ureadMsgList& u : as<resp_msgList>(r).msglist) {
           // Both ends of the last message are recorded, so a wait finds the contact whether that
           // message was sent or received.
           ev.ids.push_back(u.msg.sendUserID);
           ev.ids.push_back(u.msg.targetID);
           items.push_back(std::to_string(u.unReadCnt) + " from " +
                           h.nameOf(u.msg.sendUserID) + ", last " + quoted(u.msg.message));
         }
         return "unread messages: " + listed(items);
       }},
      {logic_cmd_msgStore,
       [](sessionUser& h, const void* r, hostEvent& ev) {
         const st_msgBean& m = as<resp_msgBean>(r).msg;
         ev.from = m.sendUserID;
         ev.text = m.message;
         return "message from " + h.nameOf(m.sendUserID) + " (id " +
                std::to_string(m.messageID) + "): " + quoted(m.message);
       }},
      {logic_cmd_sendMessage,
       [](sessionUser&, const void* r, hostEvent& ev) {
         return "message answered: code " + std::to_string(ev.code) + ", server id " +
                std::to_string(as<resp_sendMessage>(r).messageID);
       }},
      {logic_cmd_sendFiles,
       [](sessionUser&, const void* r, hostEvent& ev) {
         const auto& sent = as<resp_sendFiles>(r);
         // Only the first description is read. An empty text tells the session that there is no
         // address to download from.
         if (!sent.jsonVt.empty()) ev.text = uploadAddress(sent.jsonVt.front());
         return "upload answered: code " + std::to_string(ev.code) + ", stored at " +
                (ev.text.empty() ? std::string("(no address)") : ev.text);
       }},
      {logic_cmd_downloadFile,
       [](sessionUser&, const void*, hostEvent& ev) {
         return "download answered: code " + std::to_string(ev.code);
       }},
      {logic_cmd_present,
       [](sessionUser& h, const void* r, hostEvent&) {
         const auto& p = as<resp_present>(r);
         return "presence of " + h.nameOf(p.userID) + ": flag " + std::to_string(p.flag);
       }},
      {logic_cmd_netNotifyer,
       [](sessionUser&, const void* r, hostEvent& ev) {
         // An event of another command also has state 0 by default, so a wait for the channel
         // coming up must test cmd as well.
         ev.state = as<resp_netNotifyer>(r).type;
         return ev.state == 0 ? std::string("push channel up")
                              : "push channel down (" + std::to_string(ev.state) + ")";
       }},
  };
  for (const row& r : rows)
    if (r.cmd == cmd) return r.fn(*this, record, e);
  // Numbers beyond the engine's own belong to plug-ins.
  return (cmd > inner_cmd_max ? "plug-in event " : "event ") + std::to_string(cmd) +
         ": code " + std::to_string(e.code);
}

bool sessionUser::post(unsigned short cmd, void* request, int len, const std::string& what) {
  // Said before sending, because the answer arrives through the callback and its line could
  // otherwise come first.
  say("->", what);
  // The null result pointer makes the call asynchronous: a positive return means only that the
  // command was taken, and its outcome comes through onMsg.
  int posted = sendRequest(m_id, cmd, request, len, nullptr);
  if (posted <= 0) say("!!", "the engine did not take command " + std::to_string(cmd));
  return posted > 0;
}

// Searches the stored events from the oldest on at every wake-up, so an earlier match satisfies it
// at once and a timeout of 0 is a plain look at what has arrived. match runs under m_lock and must
// not call back into methods that take it.
bool sessionUser::waitFor(const std::function<bool(const hostEvent&)>& match, int timeoutMs,
                          hostEvent* got) {
  std::unique_lock<std::mutex> guard(m_lock);
  const hostEvent* found = nullptr;
  bool arrived = m_arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
    for (const hostEvent& e : m_events)
      if (match(e)) {
        found = &e;
        return true;
      }
    return false;
  });
  // Copied while m_lock is still held, since a later push_back could move the events and leave
  // found dangling. After a timeout, got is left unchanged.
  if (arrived && got != nullptr) *got = *found;
  return arrived;
}

bool sessionUser::waitAnswer(unsigned short cmd, long long localID, int timeoutMs,
                             hostEvent* got) {
  // The code is not tested: an answer carrying an error also returns true, and the caller must
  // look at got. Reusing a localID for the same command would find the older answer. Logout is
  // posted without a record and awaited under localID 0.
  return waitFor([&](const hostEvent& e) { return e.cmd == cmd && e.localID == localID; },
                 timeoutMs, got);
}

size_t sessionUser::count(unsigned short cmd) {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t n = 0;
  // Waiting removes nothing, so deliveries already waited for are counted too.
  for (const hostEvent& e : m_events) n += e.cmd == cmd ? 1 : 0;
  return n;
}
