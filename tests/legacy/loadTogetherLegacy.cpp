// The load test's view of the older core: compiled with its namespace
// switch (legacyNamespace.h) and IM_LEGACY, linked against libimlegacy.so.
#include "loadTogetherLegacy.h"

#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recBuddy.h"
#include "cmd/recFile.h"
#include "cmd/recMessage.h"
#include "dbMgr/dbUtils.h"
#include "legacy/dbPushMsg.h"
#include "legacy/recOlderEnt.h"

namespace legacytest {

std::string pushMsgRoundTrip(const std::string& path) {
  imsdk::dbUtils db;
  if (!db.open(path.c_str(), "legacy-key")) return "open failed";
  imsdk::dbPushMsg store(&db);
  if (!store.initialize()) return "no table";
  std::vector<imsdk::st_dbPushMsgBean> in(2);
  in[0].msgID = 1;
  in[0].title = "one";
  in[1].msgID = 2;
  in[1].title = "two";
  if (store.addDbPushMsg(in) != 0) return "add failed";
  std::vector<imsdk::st_dbPushMsgBean> out;
  store.getAllDbPushMsg(out);
  std::string titles;
  for (const auto& m : out) titles += (titles.empty() ? "" : ",") + m.title;
  db.close();
  return titles;
}

std::string olderRecordDump() {
  auto* r = static_cast<imsdk::resp_qEnUS*>(
      static_cast<imsdk::_sdkcmd_base*>(imsdk::cmd_qEnUS(false)));
  imsdk::st_entpriseUserInfo u;
  u.userID = 42;
  u.enName = "older";
  r->vtEntUser.push_back(u);
  std::string dump = r->output_parameter();
  // Records have no virtual destructor by contract; r is of its concrete
  // type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  delete r;
#pragma GCC diagnostic pop
  return dump;
}

olderSizes olderRecordSizes() {
  return {sizeof(imsdk::st_msgBean), sizeof(imsdk::st_reContact), sizeof(imsdk::req_recvImg),
          sizeof(imsdk::req_recvFiles)};
}

const void* olderFactory() { return reinterpret_cast<const void*>(&imsdk::cmd_qEnUS); }

}  // namespace legacytest
