// The fixture of the feature-logic tests: a client whose channels run at
// once and whose network answers as the test scripts it (ScriptNet), with
// the user's real databases and caches open in a fresh folder, signed in
// as kUser. Answers posted to the host are kept (client.got()).
#ifndef IMSDK_TESTS_LOGIC_FEATUREFIXTURE_H
#define IMSDK_TESTS_LOGIC_FEATUREFIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>

#include "cacheMgr/cacheMgr.h"
#include "cacheMgr/sequencedStore.h"
#include "common/clockOffset.h"
#include "dbMgr/dbTestSupport.h"
#include "logic/DataMgr.h"
#include "scriptNet.h"

namespace logictest {

class featureFixture : public ::testing::Test {
 protected:
  static constexpr long long kUser = 100001;

  void SetUp() override {
    client.root = dir.path() + "/";
    client.setLocalData(ld_userid, kUser);
    client.setNetStat(enetState_Worker);
    ASSERT_TRUE(logic()->openUserData());
    client.clearAnswers();
  }
  void TearDown() override {
    client.clearAnswers();
    logic()->closeUserData();
    clockOffset::reset();
  }

  logicMgr* logic() { return client.logic.get(); }
  IlogicMgr* ilogic() { return client.logic.get(); }
  cacheMgr* cache() { return logic()->getCacheMgr(); }
  DataMgr* data() { return logic()->getDataMgr(); }
  // Runs f on the user's store sequence, after what was posted before: the
  // user's files and the data manager's stores are reached there alone.
  template <class F>
  bool onFiles(F f) {
    return cache()->onStores([&] { return f(); });
  }
  // The store of kind (and target) as a test reaches it: each of its calls
  // a task of that sequence.
  DataStore* storeOf(eDataType kind, int64 target = 0) {
    return m_stores.get(cache(), data(), kind, target);
  }
  ScriptNet& net() { return client.script; }
  // Time passes, ms of the engine's clock in steps of a second, with no
  // other traffic: the repair's timer ticks, and what it posts runs.
  void repairsFor(int64 ms) {
    for (int64 passed = 0; passed < ms; passed += 1000) {
      clockOffset::advance(std::min<int64>(1000, ms - passed));
      client.fireTimers();
      client.runPosted();
    }
  }

  dbtest::TempDir dir;
  ScriptClient client;

 private:
  imtest::sequencedStore::shelf m_stores;
};

}  // namespace logictest

#endif
