// cmdMemgr: a client's pools of command records. For every command number
// below 160 and each direction it keeps up to 20 records that were used and
// given back; a take with an empty pool makes a new record through the
// command table. Records are reset whole on every take and every return -
// every field, the base's localID and code included, as a newly made record
// of the type reads, whatever the type's own init() keeps - and are
// destroyed through the concrete type that the command table names.
#ifndef IMSDK_CORE_CMDMEMGR_H
#define IMSDK_CORE_CMDMEMGR_H

#include <atomic>

#include "cmd/cmdTable.h"
#include "core/CLocker.h"

namespace imsdk {

class IClient;

class cmdMemgr {
 public:
  enum { kPoolSlots = 20 };  // records kept per command and direction

  // The cached records of one command and direction; null slots are empty.
  struct tag_pool {
    CLocker lock;
    void* slots[kPoolSlots] IM_GUARDED_BY(lock){};
  };

  // The pools of one command number.
  struct tag_memChannel {
    tag_pool req;   // request records
    tag_pool resp;  // response records
  };

  // client is not owned; it receives the pools' log line.
  explicit cmdMemgr(IClient* client);
  // Destroys every cached record; records lent out are not touched.
  virtual ~cmdMemgr();

  // A record of the command that reads as new (request when bisReq), or null for a
  // command above 159 or a direction without a record.
  void* getMem(unsigned short cmd, bool bisReq);
  // The record before its reset: from the pool, else newly made.
  void* _getMem(unsigned short cmd, bool bisReq);
  // Gives a record back under the command and direction it was taken for.
  // 1 when the pools took it (cached or destroyed), 0 for a command above
  // 159 (the record is left alone). A null record is ignored.
  int freeMem(unsigned short cmd, void* record, bool bisReq);
  // Destroys one record through its concrete type.
  void _freeMem(unsigned short cmd, void* record, bool bisReq);
  // Destroys the cached records of one command and empties its slots.
  void clear(unsigned short cmd, tag_memChannel& pools);
  // Clears every pool and logs "checkMem() end".
  void checkMem();
  // Records handed out by getMem and not given back through freeMem yet: a
  // count that keeps rising while the traffic stays the same is a leak.
  long lentCount() const { return m_lent.load(std::memory_order_relaxed); }

  cmdMemgr(const cmdMemgr&) = delete;
  cmdMemgr& operator=(const cmdMemgr&) = delete;

 private:
  tag_memChannel m_pools[logic_cmd_max];
  IClient* m_client;
  std::atomic<long> m_lent{0};
};

}  // namespace imsdk

#endif
