// dbPlugin: the store of the plug-in's schema version, the table
// im_zujplugin in the host's version database "dbpatch". One row per
// version the plug-in's schema reached: the version text and its number.
#ifndef IMSDK_PLUGIN_DBPLUGIN_H
#define IMSDK_PLUGIN_DBPLUGIN_H

#include <string>

#include "dbMgr/dbBasic.h"

namespace imsdkzuj {

using imsdk::dbBasic;
using imsdk::dbUtils;

class dbPlugin : public dbBasic {
 public:
  explicit dbPlugin(dbUtils* db);
  ~dbPlugin() override;

  // The version with the highest number, creating the table when missing;
  // "" without a connection or a row.
  std::string getdDbVersion();
  // Records a version; false without a connection or when the version is
  // there already (it is the key).
  bool insert(const std::string& version, int number);
};

}  // namespace imsdkzuj

#endif
