// dbPatchMgr: the plug-in's schema version and the conversion of an
// unversioned "zuj.db".
#include "plugin/dbPatchMgr.h"

#include <vector>

#include "common/tools.h"
#include "plugin/dbPlugin.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

using imsdk::tools;

const char* const kZujDbVersion = "0.0.1";

namespace {

const char kVersionFile[] = "dbpatch";
const char kZujFile[] = "zuj.db";

}  // namespace

dbPatchMgr::dbPatchMgr(zuj_plugin* plugin) : m_db(new dbUtils()), m_plugin(plugin) {}

dbPatchMgr::~dbPatchMgr() {}

bool dbPatchMgr::isNeedUpdataPluginDb() {
  imsdk::IPluginSlot* slot = m_plugin->getPlugInSlot();
  std::string folder = tools::GBToUTF8(slot->getDbPath().c_str());
  std::string key = slot->getDbKey();
  if (!m_db->open((folder + kVersionFile).c_str(), key.c_str())) {
    m_plugin->logRefusal();
    m_plugin->log(imsdk::enlog_err, "dbPatchMgr::update()本地数据库打开失败:  %s",
                  folder.c_str());
    return false;
  }
  dbPlugin store(m_db.get());
  std::string version = store.getdDbVersion();
  int number = tools::getVerNumber(version.c_str());
  m_plugin->log(imsdk::enlog_err, "zujplugin version = %s", version.c_str());
  // Without a recorded version a "zuj.db" predates versioning and was
  // written plain; one that is not plain is left as it is.
  if (number == 0 && dbUtils::isPlainFile(folder + kZujFile)) m_plugin->setNeedRekey(folder);
  store.insert(kZujDbVersion, kZujDbVersionNumber);
  return false;
}

bool dbPatchMgr::update() {
  std::vector<IDbPatchDetail*> patches;
  m_plugin->getUpDbVt(patches);
  // The schema has had no patch yet; a list with patches has nobody to run
  // them and is reported as not done.
  return patches.empty();
}

}  // namespace imsdkzuj
