// Configuration store: the stored items as rows of the settings table, in
// the JSON forms the host's earlier releases wrote; the version record; the
// date conversions.
#include "logic/logicConfig.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "aphead_types.h"
#include "common/jsonAdapter.h"
#include "common/processWide.h"
#include "common/threadSafety.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IClientMgr.h"
#include "core/IlocalData.h"
#include "core/torvane.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "logic/DataMgr.h"
#include "logic/logicMgr.h"

namespace imsdk {

namespace {

const char kSdkVersion[] = "0.9.2";
// Applied after sorting, so the cut takes the oldest logins.
const size_t kMaxLogins = 5;

// The root path given by the first set of cfg_rootpath; it only makes that
// happen once per process.
struct settingsRoot {
  // Held over both the test and the assignment of path, so of two simultaneous first calls only
  // one goes on to sysdbUpdate.
  CLocker lock;
  std::string path IM_GUARDED_BY(lock);
};

// The settings store, or null while no root path is known (a store opened
// then would lie in the working directory).
DataStore* settings() {
  // Read from the client manager on each call, not from settingsRoot, so the store is looked up
  // under the root the manager holds now.
  std::string root = getClientMgr()->getRootpath();
  return root.empty() ? nullptr : DataMgr::getSysConfig(root);
}

// The value of row (user, type) into value; false when the settings file
// could not be read (held by another process past its bound, or not
// opened), which no get answers as "not stored". A row that is not stored
// reads as "".
bool readRow(int64 user, int type, std::string& value) {
  DataStore* store = settings();
  if (store == nullptr) return false;
  st_dbSysConfigBean row;
  std::vector<int64> key{user, type};
  if (!store->request(eGetData, &row, &key)) return false;
  // Assigned only on success: after a failed read the caller's text is unchanged, which
  // get_sdkversion relies on to return "".
  value = row.value;
  return true;
}

bool writeRow(int64 user, int type, const std::string& value) {
  DataStore* store = settings();
  if (store == nullptr) return false;
  st_dbSysConfigBean row;
  row.userID = user;
  // The column is an int8, so an item number has to stay within 127.
  row.type = static_cast<int8>(type);
  row.value = value;
  return store->request(eSetData, &row, nullptr);
}

// The cast is unchecked: value must be non-null and point to exactly the type listed for the item
// and the direction, get or set.
template <class T>
T& valueAs(void* value) {
  return *static_cast<T*>(value);
}

// ---- JSON forms -------------------------------------------------------------------

std::string loginJson(const st_LoginInfoBean& b) {
  jsonWriter w;
  // Numbers are written as strings because parse_Syscfg reads them with getString and skips
  // members of another type: userType 2 is stored as "2". A new field needs an entry here and one
  // there.
  w.setString("flag", std::to_string(b.flag))
      .setString("status", std::to_string(b.status))
      .setString("keepPwd", std::to_string(b.keepPwd))
      .setString("autoLogin", std::to_string(b.autoLogin))
      .setString("userid", std::to_string(b.userid))
      .setString("time", std::to_string(b.time))
      .setString("account", b.account)
      .setString("name", b.name)
      .setString("pwd", b.pwd)
      .setString("avatar", b.avatar)
      .setString("entArea", b.entArea)
      .setString("userType", std::to_string(b.userType))
      .setString("nationalCode", b.nationalCode);
  return w.compact();
}

// A stored text as a login record; all defaults when it is no JSON object.
// Members that are not strings are ignored.
st_LoginInfoBean parse_Syscfg(const std::string& value) {
  st_LoginInfoBean b;
  jsonReader r;
  if (!r.parse(value) || !r.isObject()) return b;
  std::string text;
  struct textMember {
    const char* name;
    std::string st_LoginInfoBean::*field;
  };
  // Pairs each JSON name with the field it fills, so one loop serves them all. The names must
  // match those in loginJson.
  static const textMember kTexts[] = {
      {"account", &st_LoginInfoBean::account},
      {"name", &st_LoginInfoBean::name},
      {"pwd", &st_LoginInfoBean::pwd},
      {"avatar", &st_LoginInfoBean::avatar},
      {"entArea", &st_LoginInfoBean::entArea},
      {"nationalCode", &st_LoginInfoBean::nationalCode},
  };
  for (const textMember& m : kTexts)
    if (r.getString(m.name, text)) b.*m.field = text;
  struct intMember {
    const char* name;
    int32 st_LoginInfoBean::*field;
  };
  static const intMember kInts[] = {
      {"flag", &st_LoginInfoBean::flag},         {"status", &st_LoginInfoBean::status},
      {"keepPwd", &st_LoginInfoBean::keepPwd},   {"autoLogin", &st_LoginInfoBean::autoLogin},
      {"userType", &st_LoginInfoBean::userType},
  };
  // A missing member keeps the record's default, while a string without leading digits becomes 0
  // through atoi.
  for (const intMember& m : kInts)
    if (r.getString(m.name, text)) b.*m.field = std::atoi(text.c_str());
  // The user id and the millisecond time are 64-bit: a time such as 1700000000000 would not fit
  // what atoi returns.
  if (r.getString("userid", text)) b.userid = std::atoll(text.c_str());
  if (r.getString("time", text)) b.time = std::atoll(text.c_str());
  return b;
}

std::string proxyJson(const st_netProxy& p) {
  jsonWriter w;
  w.setString("type", std::to_string(static_cast<int>(p.type)))
      .setString("port", std::to_string(p.port))
      .setString("addr", p.addr)
      .setString("user", p.user)
      .setString("pw", p.pw);
  return w.compact();
}

// The name and picture of a sub-server entry; the older core's entry has
// neither, so it writes none and reads none.
#ifdef IM_LEGACY
void putLook(jsonWriter&, const st_subSrv&) {}
// Both variants keep the same signatures, since subServersJson and getSubServers call them without
// a condition of their own.
void getLook(const jsonReader&, st_subSrv&) {}
#else
void putLook(jsonWriter& o, const st_subSrv& s) {
  o.setString("name", s.name).setString("avatar", s.avatar);
}
void getLook(const jsonReader& e, st_subSrv& s) {
  // The results are ignored on purpose: an entry without a name or avatar still counts as a
  // sub-server.
  e.getString("name", s.name);
  e.getString("avatar", s.avatar);
}
#endif

std::string subServersJson(const std::vector<st_subSrv>& list) {
  std::vector<jsonWriter> servers;
  for (const st_subSrv& s : list) {
    jsonWriter o;
    // Here userid is a JSON number, unlike in loginJson; getSubServers reads it back with
    // getInt64.
    o.setString("addr", s.addr).setInt("userid", s.userid);
    putLook(o, s);
    servers.push_back(o);
  }
  jsonWriter w;
  w.setArray("servers", servers);
  return w.pretty();
}

// ---- items ------------------------------------------------------------------------

int getLastLogins(st_loginfoArray& out) {
  DataStore* store = settings();
  std::vector<st_dbSysConfigBean> rows;
  if (store == nullptr || !store->request(eGetAllDatas, &rows, nullptr)) return 0;
  // Starts from what out already holds, so the caller's entries are sorted and cut together with
  // the stored ones.
  std::vector<st_LoginInfoBean> list = out._vt;
  for (const st_dbSysConfigBean& row : rows) {
    if (row.value.empty()) continue;
    st_LoginInfoBean b = parse_Syscfg(row.value);
    // The row's type is not looked at, so this test decides what counts as a login. A sub-server
    // text, for example, has user ids only inside "servers" and sets none at the top level.
    if (b.userid != 0) list.push_back(b);
  }
  sortLastLoginInfo(list);
  if (list.size() > kMaxLogins) list.resize(kMaxLogins);
  out._vt.swap(list);
  return 1;
}

int getProxy(st_netProxy& out) {
  std::string value;
  // A proxy that was never stored reads as "", which proxyOf refuses, so the get answers 0.
  return readRow(0, cfg_netproxy, value) && proxyOf(value, out) ? 1 : 0;
}

int64 signedInUser(IClient* client) {
  long long id = 0;
  // Without local data the id stays 0, the user id of rows that belong to no user.
  if (IlocalData* ld = client->getLData()) ld->getLocalData(ld_userid, id);
  return id;
}

int getSubServers(IClient* client, std::vector<st_subSrv>& out) {
  if (client == nullptr) return 0;
  std::string value;
  if (!readRow(signedInUser(client), cfg_subserverInfo, value)) return 0;
  jsonReader r;
  jsonReader servers;
  // A text without a "servers" array answers 0, whereas an empty array passes and answers 1 with
  // nothing appended.
  if (!r.parse(value) || !r.isObject() || !r.getValue("servers", servers) ||
      !servers.isArray())
    return 0;
  for (const jsonReader& e : r.getArray("servers")) {
    st_subSrv s;
    e.getString("addr", s.addr);
    e.getInt64("userid", s.userid);
    getLook(e, s);
    out.push_back(s);
  }
  return 1;
}

// The whole list in one transaction: 1 when every row is stored, 0 when
// none is.
int setSubServers(IClient* client, const std::vector<st_subSrv>& list) {
  if (client == nullptr) return 0;
  // An empty list writes nothing and still counts as done; lists stored before stay as they are.
  if (list.empty()) return 1;
  const std::string root = getClientMgr()->getRootpath();
  if (root.empty()) return 0;
  const std::string value = subServersJson(list);
  std::vector<st_dbSysConfigBean> rows;
  for (const st_subSrv& s : list) {
    st_dbSysConfigBean row;
    // Each listed user gets a row of their own holding the whole list, so whichever of them signs
    // in finds all of it. Users 5 and 9 give rows (5, 26) and (9, 26) with the same text.
    row.userID = s.userid;
    row.type = static_cast<int8>(cfg_subserverInfo);
    row.value = value;
    rows.push_back(row);
  }
  return DataMgr::settings(root)->setEach(rows) == dbSysConfig::file_done ? 1 : 0;
}

int pushLoginDataAgain(IClient* client) {
  if (client == nullptr) return 0;
  cacheMgr* cache = getCacheMgr(client->getLogicMgr());
  if (cache == nullptr) return 0;
  // The pushes go to the callback, and their results are not examined: 1 means they were asked
  // for, even if a cache had nothing to send.
  cache->sendMySelftoUI(cacheMgr::to_callback);
  cache->sendBuddyToUI(cacheMgr::to_callback);
  cache->sendGroupListtoUI(cacheMgr::to_callback);
  cache->sendContactoUI();
  return 1;
}

int getLanguage(int32& out) {
  std::string value;
  if (!readRow(0, cfg_language, value)) return 0;
  // A language never stored reads as "" and comes out as 1 with result 1; only a failed read
  // answers 0.
  out = languageOf(value);
  return 1;
}

int setRootPathOnce(const std::string* path) {
  {
    settingsRoot& root = processWide<settingsRoot>();
    CLockHelper guard(&root.lock, true);
    // A null or empty path does not use up the one effective call; a later call with a real path
    // still does the work.
    if (!root.path.empty() || path == nullptr || path->empty()) return 0;
    root.path = *path;
  }
  // Runs after the guard's block, so the lock is not held during file access. The manager's root
  // path must be set by now: otherwise sysdbUpdate finds no store, and no later call repeats it.
  sysdbUpdate();
  return 1;
}

int record_sdkversion() {
  writeRow(0, cfg_sdkVersion, kSdkVersion);
  return 1;
}

}  // namespace

int logic_getConfig(IClient* client, int type, void* value) {
  // The two items let through with null never touch value. A new case that dereferences it must
  // not be added to this exception.
  if (value == nullptr && type != cfg_net && type != cfg_getLoginDatagain) return 0;
  switch (type) {
    case cfg_lastLogininfo: return getLastLogins(valueAs<st_loginfoArray>(value));
    case cfg_netproxy: return getProxy(valueAs<st_netProxy>(value));
    case cfg_net: return 1;
    case cfg_rootpath: valueAs<std::string>(value) = getClientMgr()->getRootpath(); return 1;
    case cfg_headImgpath:
      // Joined without a separator, so the root path has to end with "/".
      valueAs<std::string>(value) = getClientMgr()->getRootpath() + "public/head/";
      return 1;
    case cfg_sdkVersion: {
      std::string version;
      if (!readRow(0, cfg_sdkVersion, version)) return 0;
      valueAs<std::string>(value) = version;
      return 1;
    }
    case cfg_subserverInfo:
      return getSubServers(client, valueAs<std::vector<st_subSrv>>(value));
    case cfg_getLoginDatagain: return pushLoginDataAgain(client);
    case cfg_language: return getLanguage(valueAs<int32>(value));
    default: return 0;
  }
}

// Items that can only be read, such as cfg_sdkVersion and cfg_headImgpath, fall to the default and
// answer 0.
int logic_setConfig(IClient* client, int type, void* value) {
  if (value == nullptr && type != cfg_net) return 0;
  switch (type) {
    case cfg_lastLogininfo: {
      // A set takes one record, while a get of the same item fills an st_loginfoArray. The row is
      // keyed by the record's user id, so each user has a separate login row.
      const st_LoginInfoBean& b = valueAs<st_LoginInfoBean>(value);
      return writeRow(b.userid, cfg_lastLogininfo, loginJson(b)) ? 1 : 0;
    }
    case cfg_netproxy:
      return writeRow(0, cfg_netproxy, proxyJson(valueAs<st_netProxy>(value))) ? 1 : 0;
    case cfg_net: return 1;
    case cfg_rootpath: return setRootPathOnce(static_cast<const std::string*>(value));
    case cfg_subserverInfo:
      return setSubServers(client, valueAs<std::vector<st_subSrv>>(value));
    case cfg_language:
      return writeRow(0, cfg_language, std::to_string(valueAs<int32>(value))) ? 1 : 0;
    default: return 0;
  }
}

bool proxyOf(const std::string& value, st_netProxy& out) {
  jsonReader r;
  if (value.empty() || !r.parse(value)) return false;
  std::string text;
  // Members missing from the text leave the fields of out as the caller had them. The port below
  // is reduced to 16 bits, so "70000" would become 4464.
  if (r.getString("type", text)) out.type = static_cast<int8>(std::atoi(text.c_str()));
  if (r.getString("port", text))
    out.port = static_cast<unsigned short>(std::atoi(text.c_str()));
  if (r.getString("addr", text)) out.addr = text;
  if (r.getString("user", text)) out.user = text;
  if (r.getString("pw", text)) out.pw = text;
  return true;
}

int32 languageOf(const std::string& value) {
  return value.empty() ? 1 : std::atoi(value.c_str());
}

std::string get_sdkversion() {
  std::string version;
  readRow(0, cfg_sdkVersion, version);
  return version;
}

// A row not stored reads as "" and so leads to a write, which gives a new settings file its
// version record.
void sysdbUpdate() {
  std::string stored;
  // A version the file could not show is no missing one: left as it is.
  if (!readRow(0, cfg_sdkVersion, stored)) return;
  // Byte-wise comparison, as the stored texts were always compared.
  if (stored.empty() || stored == "0.2.0" || stored < "0.2.3") record_sdkversion();
}

bool compLoginInfo(const st_LoginInfoBean& a, const st_LoginInfoBean& b) {
  // Strictly greater, as std::stable_sort requires: records with equal times compare false both
  // ways and keep their relative order.
  return a.time > b.time;
}

bool sortLastLoginInfo(std::vector<st_LoginInfoBean>& list) {
  if (list.size() > 1) std::stable_sort(list.begin(), list.end(), compLoginInfo);
  return true;
}

com::yox::im::service::YMD TimeT_YMD(int64 ms) {
  // Whole seconds are enough for a date: 1700000000999 becomes 1700000000.
  int64 seconds = ms / 1000;
  com::yox::im::service::YMD date;
  date.__set_year(static_cast<int16_t>(tools::getYear(seconds)));
  date.__set_month(static_cast<int8_t>(tools::getMonth(seconds)));
  date.__set_day(static_cast<int8_t>(tools::getDay(seconds)));
  return date;
}

int64 YMD_TimeT(com::yox::im::service::YMD& date) {
  // The time of day is gone once a time has become a date, so converting there and back yields the
  // day's start, not the original milliseconds.
  return tools::GetTime_t(date.year, date.month, date.day) * 1000;
}

}  // namespace imsdk
