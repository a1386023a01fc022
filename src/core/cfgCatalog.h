// The configuration catalogue: one row of facts per configuration item of
// getConfig and setConfig (enCfgType of core/torvane.h), the single place
// where they are written down. The C interface takes from it whether an
// item can be read or set by the host, whether it reads a value, and
// whether it needs a running client; the host's configuration reference
// (docs/config.md) is printed from it (tools/commandReference.cpp), whose
// test also fails while an item of enCfgType has no row here.
//
// Columns of IM_CFG_CATALOG, one X(...) per item in ascending order:
//   item   the cfg_* name
//   get    the type of the value getConfig fills, cfg_noValue when it
//          reads none (a null value is fine), cfg_refused when the host
//          cannot read the item (getConfig returns 0)
//   set    the same for setConfig
//   scope  client: acts on the client the id names, and returns 0 without
//          one; process: acts on every client of the process, or on the
//          settings under the root that they share, whatever the id
//   does   what the item is, in the reference's words
//   when   when a change takes effect
#ifndef IMSDK_CORE_CFGCATALOG_H
#define IMSDK_CORE_CFGCATALOG_H

#include <string>
#include <vector>

#include "cmd/recConfig.h"
#include "core/torvane.h"

namespace imsdk {

// Holds one X-macro table of configuration items and turns it, at compile time, into an array of
// plain rows that can be looked up by item number. The type named in a row's get or set column
// passes through cfgValueOf, which reduces it to refused, no value or value, while the spelling of
// the type is kept as text beside it. IM_CFG_FACTS builds each row, a static_assert checks the
// order of the finished array, and cfgFactsOf scans it. Nothing here changes at run time, so
// lookups need no lock, no set-up call and no particular order.
class IPluginSlot;

// The value-type marks of the get and set columns.
struct cfg_refused;
// Like cfg_refused, declared and never defined: cfgValueOf uses its type argument only to pick a
// specialisation, so an incomplete type is enough, and an attempt to create an object of a mark
// does not compile.
struct cfg_noValue;

// The scope column holds the bare word, and IM_CFG_FACTS pastes cfg_ in front of it. A new scope
// word therefore needs an enumerator spelled cfg_ plus that word, or the table stops compiling.
enum enCfgScope {
  // For such an item the id matters: cliMgr::setConfig, for example, returns 0 for cfg_setLogFlag
  // when it finds no client under the id.
  cfg_client = 0,
  // For such an item a missing client is no reason to refuse: cliMgr::setConfig handles
  // cfg_screenStatus by going through its whole client map without looking at the one the id
  // names. Rows refused in both directions carry this scope too, where it decides nothing.
  cfg_process = 1,
};

// clang-format off
#define IM_CFG_CATALOG(X)                                                                        \
  X(cfg_lastLogininfo, st_loginfoArray, st_LoginInfoBean, process,                               \
    "The remembered logins, kept in the settings file: set stores one, replacing the one of "    \
    "its `userid`; get gives them newest `time` first, at most 5 (entries already in the "       \
    "list are sorted in with them). A record of `userid` 0 is stored but never read back.",      \
    "at once")                                                                                   \
  X(cfg_netproxy, st_netProxy, st_netProxy, process,                                             \
    "The proxy of the pre-login, kept in the settings file; the other connections go direct. "   \
    "`type` 0 none, 2 HTTP 1.0, 3 SOCKS4, 4 SOCKS5, any other HTTP; `user` and `pw` are used "    \
    "only when both are set. Get returns 0 while none is stored.",                               \
    "at the next pre-login")                                                                     \
  X(cfg_net, cfg_noValue, cfg_noValue, process,                                                  \
    "Nothing: both return 1.",                                                                   \
    "—")                                                                                         \
  X(cfg_rootpath, std::string, cfg_refused, process,                                             \
    "The root folder, absolute and ending in \"/\".",                                            \
    "fixed by the first `initClient` of the process")                                            \
  X(cfg_headImgpath, std::string, cfg_refused, process,                                          \
    "The folder of the head images: the root followed by \"public/head/\".",                     \
    "fixed with the root")                                                                       \
  X(cfg_plugPower, cfg_refused, cfg_refused, process,                                            \
    "Not handled: both return 0.",                                                               \
    "—")                                                                                         \
  X(cfg_netStatus, cfg_refused, int, process,                                                    \
    "The device's network, for every client of the process. 0: no network; nothing goes out "  \
    "to the server (commands that need it, logins and transfers are answered -1), the push "    \
    "channel stops, and a session signed in online is lost, told at once by event 109 with "    \
    "`type` -1; a login of the same account is answered -1 and leaves the session as it was. "  \
    "Non-zero after 0: each session 0 left lost signs in again at once (event 2 with `localID` " \
    "0; the engine's 30 s spacing counts only its own attempts), followed by event 109 with "   \
    "`type` 0 once its synchronisation is done, unless its user logged out, was kicked off or "  \
    "was refused. An offline session goes on as it was.",                                        \
    "at once")                                                                                   \
  X(cfg_userImgPath, std::string, cfg_refused, client,                                           \
    "The signed-in user's image folder, `<root><user id>/image/`; 0 while nobody is signed in.", \
    "from the login's answer to the session's end")                                              \
  X(cfg_userAudioPath, std::string, cfg_refused, client,                                         \
    "The signed-in user's audio folder, `<root><user id>/audio/`; 0 while nobody is signed in.", \
    "from the login's answer to the session's end")                                              \
  X(cfg_userVideoPath, cfg_refused, cfg_refused, process,                                        \
    "Not handled: both return 0.",                                                               \
    "—")                                                                                         \
  X(cfg_usercachePath, std::string, cfg_refused, client,                                         \
    "The signed-in user's cache folder, `<root><user id>/cache/`; 0 while nobody is signed in.", \
    "from the login's answer to the session's end")                                              \
  X(cfg_userFilePath, std::string, cfg_refused, client,                                          \
    "The signed-in user's file folder, `<root><user id>/file/`; 0 while nobody is signed in.",   \
    "from the login's answer to the session's end")                                              \
  X(cfg_loginAddress, cfg_refused, st_loginAddress, process,                                     \
    "The pre-login's address and port for every client, asked when a login's `area` is no "      \
    "address or dotted host name; also the login address of the client the id names, which "     \
    "its next pre-login's answer replaces.",                                                     \
    "at the next pre-login")                                                                     \
  X(cfg_setLogFlag, cfg_refused, int, client,                                                    \
    "Which levels of the client's log lines are written, plug-ins' included: a mask of "         \
    "`1 << level` (0 debug, 1 trace, 2 notice, 3 warning, 4 error); 0 silences the client. "     \
    "Default: every level.",                                                                     \
    "from the call on; the lines of `initClient` come before")                                   \
  X(cfg_getPluginSlot, IPluginSlot*, cfg_refused, client,                                        \
    "The client's plug-in slot, the engine's interface to its plug-ins (not among the "          \
    "installed headers).",                                                                       \
    "—")                                                                                         \
  X(cfg_setAndroidRespMode, cfg_refused, cfg_refused, process,                                   \
    "Not handled: both return 0.",                                                               \
    "—")                                                                                         \
  X(cfg_setJvmInterfaceObjForResp, cfg_refused, cfg_refused, process,                            \
    "Not handled: both return 0.",                                                               \
    "—")                                                                                         \
  X(cfg_sdkVersion, std::string, cfg_refused, process,                                           \
    "The version stamp of the settings under the root (\"0.9.2\" when this library made "        \
    "them); not the library's version, which is the package's.",                                 \
    "stamped at the first `initClient` of the process")                                          \
  X(cfg_screenStatus, cfg_refused, int, process,                                                 \
    "The screen's state, for every client: `SCREEN_LIGHT` (1) or `SCREEN_BLACK` (0). Lit, a "    \
    "client that is not signed in and working, or whose server was last heard more than the "   \
    "login's `sessionTimeout` seconds ago, signs in again (not after a logout, a kick-off or a " \
    "refused login); one heard within it pulls what waits. Dark is only recorded, for the "      \
    "wake-up (91).",                                                                             \
    "on each client's network worker, 1 s after the call")                                      \
  X(cfg_textCoding, cfg_refused, int, process,                                                   \
    "Recorded for the process; no text is converted, whatever its value.",                      \
    "at once")                                                                                   \
  X(cfg_InterConnect, cfg_refused, int, client,                                                  \
    "Non-zero (the default): the client reaches users and groups of other enterprises through " \
    "their own servers, as the sub-server list names them; 0: it does not.",                    \
    "at the next login, and for each command after the call")                                    \
  X(cfg_appName, cfg_refused, cfg_refused, process,                                              \
    "Not handled: both return 0.",                                                               \
    "—")                                                                                         \
  X(cfg_loginExData, st_loginExData, cfg_refused, client,                                        \
    "Runs a pre-login with the record's `area` and `mark` and fills the rest from its answer "   \
    "(`oriJson` the whole answer); 0 when it fails. The call waits for the pre-login (at most "  \
    "about 20 s).",                                                                              \
    "at once")                                                                                   \
  X(cfg_notifyStatus, cfg_refused, int, client,                                                  \
    "Non-zero starts the push channel of a client that is signed in and synchronised (else 0); " \
    "0 stops it (0 when it was not running) and keeps the engine from starting it again until "  \
    "it is set non-zero.",                                                                       \
    "at once")                                                                                   \
  X(cfg_subserverInfo, std::vector<st_subSrv>, std::vector<st_subSrv>, client,                   \
    "The sub-server list, kept in the settings file: set stores the whole list under each "      \
    "entry's `userid`, all rows in one transaction (1: every row stored; 0: none); get appends " \
    "the list stored for the client's signed-in user.",                                          \
    "at once")                                                                                   \
  X(cfg_getLoginDatagain, cfg_noValue, cfg_refused, client,                                      \
    "Sends what the device holds to the callback again, with `localID` 0: the own record (14), " \
    "the contacts (6), the groups (32) and the recent conversations (30); empty while nobody "   \
    "is signed in.",                                                                             \
    "at once; the events follow")                                                                \
  X(cfg_language, int, int, process,                                                             \
    "The language of applications' names, kept in the settings file: 1 (the default) their "    \
    "\"name\", 2 their \"name_en\"; any other value gives empty names.",                         \
    "at the next login")
// clang-format on

// What an item takes in one direction.
enum enCfgValue {
  // Zero, so a plain truth test on the get or set field tells whether the direction is open at
  // all. It is not the same as cfgv_none: cfg_plugPower is refused and answers 0, while cfg_net
  // takes no value and answers 1.
  cfgv_refused = 0,  // the host cannot use the item this way
  // Also used for an item that is an action rather than a read: getting cfg_getLoginDatagain makes
  // the client send its data to the callback again and fills nothing in.
  cfgv_none = 1,     // no value is read or written; a null one is fine
  // cliMgr relies on this refusal: its intValue dereferences the pointer without a null test.
  // Changing the set column of an item such as cfg_netStatus from int to cfg_noValue would let a
  // null pointer reach that read.
  cfgv_value = 2,    // a value of the named type; a null one is refused
};

// The general case: whatever type is not one of the marks counts as a value, so int, std::string
// and IPluginSlot* need nothing of their own. A further mark must get its own specialisation,
// otherwise it is silently taken for a value type.
template <class T>
constexpr enCfgValue cfgValueOf() {
  return cfgv_value;
}
// The specialisations have to stand before kCfgCatalog, whose rows call cfgValueOf with the marks;
// specialising a template after it has been instantiated for the same type is an error that a
// compiler need not report.
template <>
constexpr enCfgValue cfgValueOf<cfg_refused>() {
  return cfgv_refused;
}
// constexpr is repeated because a specialisation does not inherit it. It also makes the function
// implicitly inline, so the header can be included in several source files without duplicate
// definitions.
template <>
constexpr enCfgValue cfgValueOf<cfg_noValue>() {
  return cfgv_none;
}

// An aggregate filled by position, so the fields must keep the order of the braces in
// IM_CFG_FACTS. Swapping two neighbours of the same type, such as does and when, would still
// compile and mix up the texts. The pointers refer to string literals, which live as long as the
// process and are never freed.
struct cfgFacts {
  // A plain int rather than enCfgType, so that it compares directly with whatever number a caller
  // passes in.
  int item;
  const char* name;
  enCfgValue get;
  // The column as it is spelled in the table, marks included: a refused direction holds the text
  // "cfg_refused" here. Test get before showing this as a type name.
  const char* getType;
  enCfgValue set;
  // May differ from getType for the same item: cfg_lastLogininfo reads an st_loginfoArray but is
  // set with a single st_LoginInfoBean.
  const char* setType;
  enCfgScope scope;
  const char* does;
  // A lone dash where no change can take effect, as for cfg_net or cfg_getPluginSlot, so it is
  // never null or empty.
  const char* when;
};

// The row of cfg_netStatus, for example, becomes {cfg_netStatus, "cfg_netStatus", cfgv_refused,
// "cfg_refused", cfgv_value, "int", cfg_process, ...}. The preprocessor splits arguments at commas
// and does not respect angle brackets, so std::vector<st_subSrv> works as a column but a type like
// std::map<int, int> would need an alias first.
#define IM_CFG_FACTS(item, get, set, scope, does, when) \
  {item, #item, cfgValueOf<get>(), #get, cfgValueOf<set>(), #set, cfg_##scope, does, when},
// inline gives the whole program one array, so a row's address is the same in every source file;
// constexpr has it ready before any start-up code runs. Its length follows from the table.
inline constexpr cfgFacts kCfgCatalog[] = {IM_CFG_CATALOG(IM_CFG_FACTS)};
#undef IM_CFG_FACTS

// Strictly ascending, so the test with <= rejects an equal number as well as a smaller one: items
// 3, 5, 5 fail at the third row. This is what guarantees that an item has a single row.
constexpr bool cfgCatalogInOrder() {
  // Starts at 1 because each row is compared with the one before it. Gaps between numbers pass, so
  // this check alone does not reveal an item without a row.
  for (size_t i = 1; i < sizeof(kCfgCatalog) / sizeof(kCfgCatalog[0]); i++)
    if (kCfgCatalog[i].item <= kCfgCatalog[i - 1].item) return false;
  return true;
}
// A misplaced or duplicate row stops the build of each source file that includes this header,
// rather than showing up at run time.
static_assert(cfgCatalogInOrder(), "the configuration catalogue's rows ascend");

// The row of an item; null for a number that is no item.
constexpr const cfgFacts* cfgFactsOf(int item) {
  // Iterates by reference because the address of the row is returned: a copy would be gone after
  // the return, whereas the array element stays valid for the whole process. The scan does not
  // depend on the order, only on numbers being unique.
  for (const cfgFacts& row : kCfgCatalog)
    if (row.item == item) return &row;
  // Reached for negative and unknown numbers alike, so a caller passing on a number from the host
  // must test the result before reading a field.
  return nullptr;
}

}  // namespace imsdk

#endif
