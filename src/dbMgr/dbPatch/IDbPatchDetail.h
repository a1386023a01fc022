// IDbPatchDetail: one schema upgrade step. exec() brings the user's files
// from the layout before the step to the step's own; m_strName is the
// version the step establishes ("0.3.0"), which the patch manager records
// once exec() has succeeded.
#ifndef IMSDK_DBMGR_DBPATCH_IDBPATCHDETAIL_H
#define IMSDK_DBMGR_DBPATCH_IDBPATCHDETAIL_H

#include <string>

#include "common/imTypes.h"
#include "dbMgr/dbPatch/IDbPatchHost.h"

class IDbPatchDetail {
 public:
  IDbPatchDetail() : m_pLogic(nullptr), m_errCode(0) {}
  // Virtual: the patch manager deletes steps through this interface.
  virtual ~IDbPatchDetail() {}
  virtual bool exec() = 0;
  void setLogic(imsdk::IDbPatchHost* pLogic) { m_pLogic = pLogic; }
  int32 getErrCode() const { return m_errCode; }
  const std::string& getName() const { return m_strName; }

 protected:
  imsdk::IDbPatchHost* m_pLogic;
  int32 m_errCode;
  std::string m_strName;
};

#endif
