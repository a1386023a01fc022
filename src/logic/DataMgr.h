// DataMgr: a client's data manager, which hands out the table stores over
// the signed-in user's databases. It holds nothing until the local store
// gives it database handles.
#ifndef IMSDK_LOGIC_DATAMGR_H
#define IMSDK_LOGIC_DATAMGR_H

namespace imsdk {

class DataMgr {
 public:
  DataMgr();
  virtual ~DataMgr();

  DataMgr(const DataMgr&) = delete;
  DataMgr& operator=(const DataMgr&) = delete;
};

}  // namespace imsdk

#endif
