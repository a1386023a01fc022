// sequencedStore: a test's way to one store of the signed-in user - a
// DataStore whose every call runs as a task of the user's store sequence,
// where the user's files and the data manager's stores are reached alone,
// after what was posted before it. A store the data manager does not hand
// out (no files open) answers every call as a store without a connection
// does: false, 0 or -1.
#ifndef IMSDK_TESTS_CACHEMGR_SEQUENCEDSTORE_H
#define IMSDK_TESTS_CACHEMGR_SEQUENCEDSTORE_H

#include <deque>
#include <string>
#include <vector>

#include "cacheMgr/cacheMgr.h"
#include "dbMgr/DataStore.h"
#include "logic/DataMgr.h"

namespace imtest {

class sequencedStore : public imsdk::DataStore {
 public:
  sequencedStore(imsdk::cacheMgr* cache, imsdk::DataMgr* data, imsdk::eDataType kind,
                 int64 target)
      : m_cache(cache), m_data(data), m_kind(kind), m_target(target) {}

  bool request(imsdk::eFunctType type, void* data, void* extra) override {
    return on(false, [&](DataStore& s) { return s.request(type, data, extra); });
  }
  void init(bool forceInit) override {
    on(false, [&](DataStore& s) {
      s.init(forceInit);
      return true;
    });
  }
  int count(imsdk::eKeyType type, const std::string& value, int flag) override {
    return on(-1, [&](DataStore& s) { return s.count(type, value, flag); });
  }
  int count(imsdk::eKeyType type, int64 value, int flag) override {
    return on(-1, [&](DataStore& s) { return s.count(type, value, flag); });
  }
  int64 gatMax(imsdk::eKeyType type) override {
    return on(int64{-1}, [&](DataStore& s) { return s.gatMax(type); });
  }
  int64 getMax(imsdk::eKeyType findType, int64 findData, imsdk::eKeyType type) override {
    return on(int64{-1}, [&](DataStore& s) { return s.getMax(findType, findData, type); });
  }
  int64 getMin(imsdk::eKeyType type) override {
    return on(int64{-1}, [&](DataStore& s) { return s.getMin(type); });
  }
  int64 getMin(imsdk::eKeyType findType, int64 findData, imsdk::eKeyType type) override {
    return on(int64{-1}, [&](DataStore& s) { return s.getMin(findType, findData, type); });
  }
  std::string getDataByType(imsdk::eKeyType findType, int64 findData,
                            imsdk::eKeyType type) override {
    return on(std::string(),
              [&](DataStore& s) { return s.getDataByType(findType, findData, type); });
  }
  std::string getName() override {
    return on(std::string(), [&](DataStore& s) { return s.getName(); });
  }
  bool updateOneData(imsdk::eKeyType type, const std::string& findData,
                     const std::string& newData) override {
    return on(false, [&](DataStore& s) { return s.updateOneData(type, findData, newData); });
  }
  bool updateOneData(imsdk::eKeyType type, int64 findData, int64 newData) override {
    return on(false, [&](DataStore& s) { return s.updateOneData(type, findData, newData); });
  }
  bool updateOneData(imsdk::eKeyType findType, int64 findData, imsdk::eKeyType type,
                     int64 newData) override {
    return on(false, [&](DataStore& s) {
      return s.updateOneData(findType, findData, type, newData);
    });
  }
  bool delData(imsdk::eKeyType type, const std::string& value) override {
    return on(false, [&](DataStore& s) { return s.delData(type, value); });
  }
  bool delData(imsdk::eKeyType type, int64 value) override {
    return on(false, [&](DataStore& s) { return s.delData(type, value); });
  }
  bool delDatas(imsdk::eKeyType type, std::vector<std::string>& values) override {
    return on(false, [&](DataStore& s) { return s.delDatas(type, values); });
  }
  bool delDatas(imsdk::eKeyType type, std::vector<int64>& values) override {
    return on(false, [&](DataStore& s) { return s.delDatas(type, values); });
  }
  bool delAll() override {
    return on(false, [&](DataStore& s) { return s.delAll(); });
  }

  // Stores handed out by a test, kept while it runs.
  class shelf {
   public:
    DataStore* get(imsdk::cacheMgr* cache, imsdk::DataMgr* data, imsdk::eDataType kind,
                   int64 target) {
      m_stores.emplace_back(cache, data, kind, target);
      return &m_stores.back();
    }

   private:
    std::deque<sequencedStore> m_stores;
  };

 private:
  // f(store) on the sequence; none when it was refused or there is no
  // store.
  template <class R, class F>
  R on(R none, F f) {
    R out = none;
    m_cache->onStores([&] {
      DataStore* s = m_data->create(m_kind, m_target);
      if (s == nullptr) return false;
      out = f(*s);
      return true;
    });
    return out;
  }

  imsdk::cacheMgr* m_cache;
  imsdk::DataMgr* m_data;
  imsdk::eDataType m_kind;
  int64 m_target;
};

}  // namespace imtest

#endif
