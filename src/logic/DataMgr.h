// DataMgr: a client's data manager, which hands out the table stores over
// the signed-in user's databases: one store per table kind, one per
// conversation (working set and history) and one per group's member table.
// Stores belong to the manager and live until it is destroyed, so a
// pointer handed out stays valid however often the user's files are
// reopened; a store whose connection or cache changed is replaced by a new
// one and the old one is kept aside until then.
#ifndef IMSDK_LOGIC_DATAMGR_H
#define IMSDK_LOGIC_DATAMGR_H

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/imTypes.h"
#include "core/CLocker.h"
#include "dbMgr/DataStore.h"

namespace imsdk {

class Database;
class dbSysConfig;
class dbUtils;
class storeSequence;

class DataMgr {
 public:
  DataMgr();
  virtual ~DataMgr();

  // The sequence that owns the stores from now on (null: none, the
  // default): in the test build a store handed out off that sequence stops
  // the process (storeSequence::check).
  void bindSequence(const storeSequence* sequence) { m_sequence.store(sequence); }

  void setDataStore(eStoreType type);
  // The IMsgStoreHost (passed as such) that message stores reach the
  // history file and the search names through.
  void setCache(void* cache);
  // Registers (or replaces) the connection of that kind (borrowed).
  void setHandle(eStoreHandle kind, dbUtils* db);
  // The registered connection, or null.
  dbUtils* getHandle(eStoreHandle kind);

  // Binds the per-kind stores to the registered connections and creates
  // their tables; per-target stores re-check their tables at their next
  // hand-out. Run after every opening of a user's files.
  void init();
  // Null for eNone or a kind without a store; else createDb.
  DataStore* create(eDataType kind, long long targetId);
  DataStore* createDb(eDataType kind, long long targetId);

  // The process-wide settings store, shared by every client, over
  // rootPath + "public/imsys.db"; the first call builds it (once, also when
  // several threads call together) and later calls return it whatever
  // rootPath they pass.
  static DataStore* getSysConfig(const std::string& rootPath);
  // The same store as itself, for the callers that answer with what an
  // operation on the shared file came to (dbSysConfig::enFile).
  static dbSysConfig* settings(const std::string& rootPath);

  DataMgr(const DataMgr&) = delete;
  DataMgr& operator=(const DataMgr&) = delete;

 private:
  // One store with what it was built on and the init() it last checked for.
  struct Entry {
    std::unique_ptr<Database> store;
    dbUtils* handle = nullptr;
    void* cache = nullptr;
    uint64_t generation = 0;
  };

  // A new store of a target; its table is made as it is built.
  static Database* makeTargetStore(eDataType kind, dbUtils* handle, void* cache,
                                   int64 targetId);
  // The target's store in its map, or one built and kept now; null when
  // the kind has no targets.
  Database* targetStore(eDataType kind, int64 targetId, bool& recheck);
  // Keeps e's store aside (callers may still hold it) and empties e.
  void retire(Entry& e) IM_REQUIRES(m_lock);
  std::map<int64, Entry>* targetMap(eDataType kind) IM_REQUIRES(m_lock);

  eStoreType m_dataStoreType IM_GUARDED_BY(m_lock);
  std::map<eStoreHandle, dbUtils*> m_storeHandles IM_GUARDED_BY(m_lock);
  std::vector<Entry> m_storePtrs IM_GUARDED_BY(m_lock);  // one per eDataType
  std::map<int64, Entry> m_messages IM_GUARDED_BY(m_lock);
  std::map<int64, Entry> m_backMessages IM_GUARDED_BY(m_lock);
  std::map<int64, Entry> m_groupMembers IM_GUARDED_BY(m_lock);
  std::vector<std::unique_ptr<Database>> m_retired IM_GUARDED_BY(m_lock);
  // Guards every other member; innermost: the store sequence takes it.
  CLocker m_lock{lockLedger::innermost};
  void* m_cache IM_GUARDED_BY(m_lock);
  uint64_t m_generation IM_GUARDED_BY(m_lock);  // counts init()
  std::atomic<const storeSequence*> m_sequence{nullptr};
};

}  // namespace imsdk

#endif
