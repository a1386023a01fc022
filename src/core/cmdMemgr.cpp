// cmdMemgr: pooled command records. Locks are held only while a slot is
// searched; records are made, reset and destroyed outside them (except in
// clear, which destroys a pool's records under its lock).
#include "core/cmdMemgr.h"

#include "core/CLockHelper.h"
#include "core/IClient.h"

namespace imsdk {

cmdMemgr::cmdMemgr(IClient* client) : m_client(client) {}

cmdMemgr::~cmdMemgr() {
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) clear(cmd, m_pools[cmd]);
}

void* cmdMemgr::getMem(unsigned short cmd, bool bisReq) {
  if (cmd >= logic_cmd_max) return nullptr;
  void* record = _getMem(cmd, bisReq);
  if (record == nullptr) return nullptr;
  // Whole, through the concrete type: an answer carries nothing of the
  // record's earlier use, neither its code nor its data.
  g_cmdData_reset(cmd, record, bisReq);
  m_lent.fetch_add(1, std::memory_order_relaxed);
  return record;
}

void* cmdMemgr::_getMem(unsigned short cmd, bool bisReq) {
  tag_pool& pool = bisReq ? m_pools[cmd].req : m_pools[cmd].resp;
  {
    CLockHelper guard(&pool.lock, true);
    for (int i = 0; i < kPoolSlots; i++) {
      if (pool.slots[i] != nullptr) {
        void* record = pool.slots[i];
        pool.slots[i] = nullptr;
        return record;
      }
    }
  }
  // The logic manager's getCmdData is this same table lookup.
  return g_cmdData_func(cmd, bisReq);
}

int cmdMemgr::freeMem(unsigned short cmd, void* record, bool bisReq) {
  if (cmd >= logic_cmd_max) return 0;
  if (record == nullptr) return 1;
  m_lent.fetch_sub(1, std::memory_order_relaxed);
  // What a record held (a password hash, a user's data) does not wait in
  // the pool.
  g_cmdData_reset(cmd, record, bisReq);
  tag_pool& pool = bisReq ? m_pools[cmd].req : m_pools[cmd].resp;
  {
    CLockHelper guard(&pool.lock, true);
    for (int i = 0; i < kPoolSlots; i++) {
      if (pool.slots[i] == nullptr) {
        pool.slots[i] = record;
        return 1;
      }
    }
  }
  _freeMem(cmd, record, bisReq);  // the pool is full
  return 1;
}

void cmdMemgr::_freeMem(unsigned short cmd, void* record, bool bisReq) {
  g_cmdData_free(cmd, record, bisReq);
}

void cmdMemgr::clear(unsigned short cmd, tag_memChannel& pools) {
  for (bool bisReq : {true, false}) {
    tag_pool& pool = bisReq ? pools.req : pools.resp;
    CLockHelper guard(&pool.lock, true);
    for (int i = 0; i < kPoolSlots; i++) {
      _freeMem(cmd, pool.slots[i], bisReq);
      pool.slots[i] = nullptr;
    }
  }
}

void cmdMemgr::checkMem() {
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) clear(cmd, m_pools[cmd]);
  if (m_client != nullptr) m_client->loglog(enlog_trace, enlogm_comm, "", "checkMem() end");
}

}  // namespace imsdk
