// DataMgr: construction, re-binding and hand-out of the table stores.
#include "logic/DataMgr.h"

#include <utility>

#include "core/CLockHelper.h"
#include "dbMgr/Database.h"
#include "dbMgr/dbBuddy/dbBuddy.h"
#include "dbMgr/dbBuddy/dbReContact.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "dbMgr/dbFile/dbFileTsp.h"
#include "dbMgr/dbGroup/dbGroup.h"
#include "dbMgr/dbGroup/dbGroupMemTsp.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbMessage/IMsgStoreHost.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "dbMgr/dbUser/dbExtendedField.h"
#include "dbMgr/dbUser/dbLocalSetting.h"
#include "dbMgr/dbUser/dbServer.h"
#include "dbMgr/dbUser/dbStranger.h"
#include "dbMgr/dbUser/dbUser.h"
#include "dbMgr/storeSequence.h"

namespace imsdk {

namespace {

template <class S>
Database* make(dbUtils* db) {
  return new S(db);
}

// The stores built by init(), in construction order, with their files.
struct SlotStore {
  eDataType kind;
  eStoreHandle handle;
  Database* (*make)(dbUtils*);
};
const SlotStore kSlotStores[] = {
    {eBuddy, eUserHandle, make<dbBuddy>},
    {eGroup, eUserHandle, make<dbGroup>},
    {eGroupMemTsp, eGroupMemHandle, make<dbGroupMemTsp>},
    {eFileInfo, eUserHandle, make<dbFileInfo>},
    {eFileTsp, eUserHandle, make<dbFileTsp>},
    {eLocalSetting, eUserHandle, make<dbLocalSetting>},
    {eSysMsg, eUserHandle, make<dbSysMsg>},
    {eRecontact, eUserHandle, make<dbReContact>},
    {eServer, eUserHandle, make<dbServer>},
    {eStranger, eUserHandle, make<dbStranger>},
    {eTimestamp, eUserHandle, make<dbTimestamp>},
    {eUser, eUserHandle, make<dbUser>},
    {eExtendedField, eUserHandle, make<dbExtendedField>},
};

}  // namespace

DataMgr::DataMgr() : m_dataStoreType(eDatabase), m_cache(nullptr), m_generation(0) {}

DataMgr::~DataMgr() {}

void DataMgr::setDataStore(eStoreType type) {
  CLockHelper guard(&m_lock, true);
  m_dataStoreType = type;
}

void DataMgr::setCache(void* cache) {
  CLockHelper guard(&m_lock, true);
  m_cache = cache;
}

void DataMgr::setHandle(eStoreHandle kind, dbUtils* db) {
  CLockHelper guard(&m_lock, true);
  m_storeHandles[kind] = db;
}

dbUtils* DataMgr::getHandle(eStoreHandle kind) {
  CLockHelper guard(&m_lock, true);
  auto it = m_storeHandles.find(kind);
  return it == m_storeHandles.end() ? nullptr : it->second;
}

void DataMgr::retire(Entry& e) {
  if (e.store) m_retired.push_back(std::move(e.store));
  e = Entry();
}

// The stores' tables are made and checked outside the lock, as in
// createDb: a statement may wait in SQLite's busy handler for another
// connection of the file.
void DataMgr::init() {
  std::vector<Database*> kept;
  std::vector<std::pair<const SlotStore*, dbUtils*>> fresh;
  uint64_t generation = 0;
  {
    CLockHelper guard(&m_lock, true);
    generation = ++m_generation;
    m_storePtrs.resize(eMax);
    for (const SlotStore& s : kSlotStores) {
      auto h = m_storeHandles.find(s.handle);
      dbUtils* db = h == m_storeHandles.end() ? nullptr : h->second;
      Entry& e = m_storePtrs[s.kind];
      if (e.store && e.handle == db) {
        // The same connection object now holds the current user's file.
        kept.push_back(e.store.get());
        e.generation = generation;
      } else {
        fresh.emplace_back(&s, db);
      }
    }
  }
  for (Database* store : kept) store->init(true);
  std::vector<std::unique_ptr<Database>> built;
  for (const auto& f : fresh) built.emplace_back(f.first->make(f.second));
  CLockHelper guard(&m_lock, true);
  for (size_t i = 0; i < fresh.size(); ++i) {
    Entry& e = m_storePtrs[fresh[i].first->kind];
    retire(e);
    e.store = std::move(built[i]);
    e.handle = fresh[i].second;
    e.generation = generation;
  }
}

std::map<int64, DataMgr::Entry>* DataMgr::targetMap(eDataType kind) {
  switch (kind) {
    case eMessage: return &m_messages;
    case eMessageBack: return &m_backMessages;
    case eGroupMember: return &m_groupMembers;
    default: return nullptr;
  }
}

Database* DataMgr::makeTargetStore(eDataType kind, dbUtils* handle, void* cache,
                                   int64 targetId) {
  if (kind == eGroupMember) return new dbGroupMember(handle, targetId);
  return new dbMessage(targetId, handle, static_cast<IMsgStoreHost*>(cache));
}

DataStore* DataMgr::create(eDataType kind, long long targetId) {
  storeSequence::check(m_sequence.load(), "DataMgr::create");
  {
    CLockHelper guard(&m_lock, true);
    if (m_dataStoreType == eNone) return nullptr;
  }
  return createDb(kind, targetId);
}

// Tables are made and checked outside the lock: it guards the maps only,
// never a statement.
DataStore* DataMgr::createDb(eDataType kind, long long targetId) {
  bool recheck = false;
  if (Database* target = targetStore(kind, targetId, recheck)) {
    target->init(recheck);
    return target;
  }
  Database* store = nullptr;
  {
    CLockHelper guard(&m_lock, true);
    if (kind < 0 || static_cast<size_t>(kind) >= m_storePtrs.size()) return nullptr;
    store = m_storePtrs[kind].store.get();
  }
  if (store != nullptr) store->init(false);
  return store;
}

Database* DataMgr::targetStore(eDataType kind, int64 targetId, bool& recheck) {
  // A store built outside the lock, with the connection and cache it was
  // built for: kept when the target still has none, else dropped.
  std::unique_ptr<Database> built;
  dbUtils* builtDb = nullptr;
  void* builtCache = nullptr;
  for (;;) {
    dbUtils* db = nullptr;
    void* cache = nullptr;
    {
      CLockHelper guard(&m_lock, true);
      std::map<int64, Entry>* targets = targetMap(kind);
      if (targets == nullptr) return nullptr;
      eStoreHandle hk = kind == eMessage
                            ? eMsgHanle
                            : (kind == eMessageBack ? eBackMsgHandle : eGroupMemHandle);
      auto h = m_storeHandles.find(hk);
      db = h == m_storeHandles.end() ? nullptr : h->second;
      cache = kind == eGroupMember ? nullptr : m_cache;
      Entry& e = (*targets)[targetId];
      if (e.store && (e.handle != db || e.cache != cache)) retire(e);
      if (!e.store && built && builtDb == db && builtCache == cache) {
        e.store = std::move(built);
        e.handle = db;
        e.cache = cache;
        e.generation = m_generation;
        recheck = false;
        return e.store.get();
      }
      if (e.store) {
        // After an init() the connection may hold another user's file, in
        // which this target's table was never made.
        recheck = e.generation != m_generation;
        e.generation = m_generation;
        return e.store.get();
      }
    }
    built.reset(makeTargetStore(kind, db, cache, targetId));
    builtDb = db;
    builtCache = cache;
  }
}

DataStore* DataMgr::getSysConfig(const std::string& rootPath) { return settings(rootPath); }

dbSysConfig* DataMgr::settings(const std::string& rootPath) {
  // Made by the first call, with its root path, and never destroyed, like a
  // processWide object: a stop may still use the settings while the
  // process exits.
  static dbSysConfig* const sysconfig = new dbSysConfig(rootPath);
  return sysconfig;
}

}  // namespace imsdk
