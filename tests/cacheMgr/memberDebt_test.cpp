// memberDebt: what the owed-members row is told, and when a row the session
// could not read is left alone.
#include "cacheMgr/memberDebt.h"

#include <gtest/gtest.h>

#include <vector>

#include "cacheMgr/listRepair.h"

namespace imsdk {
namespace {

using groups = std::vector<int64>;

// A debt over a row kept in memory; the writer fails while failing is set.
struct debtFixture {
  listRepair refused;
  std::vector<groups> writes;
  bool failing = false;
  memberDebt debt{refused, [this](const groups& g) {
                    if (failing) return false;
                    writes.push_back(g);
                    return true;
                  }};
};

TEST(memberDebt, TheRowNamesAGroupBeforeItsRefreshAndExactlyWhatIsOwedAtTheEnd) {
  debtFixture f;
  f.debt.open({7});
  EXPECT_TRUE(f.debt.queued({3}));
  ASSERT_EQ(f.writes.size(), 1u);
  EXPECT_EQ(f.writes.back(), (groups{3, 7}));
  f.debt.paid(3);
  f.debt.close();
  ASSERT_EQ(f.writes.size(), 2u);
  EXPECT_EQ(f.writes.back(), (groups{7}));
}

TEST(memberDebt, AFailedWriteIsTriedAgainAtTheNextChangeAndAtTheEnd) {
  debtFixture f;
  f.debt.open({});
  f.failing = true;
  EXPECT_FALSE(f.debt.queued({5}));
  f.failing = false;
  f.debt.ending();
  f.debt.paid(5);  // the end has begun: still owed
  f.debt.close();
  ASSERT_EQ(f.writes.size(), 1u);
  EXPECT_EQ(f.writes.back(), (groups{5}));
}

TEST(memberDebt, ARowTheSessionCouldNotReadIsNeverOverwrittenUntilItIsRead) {
  struct step {
    const char* name;
    bool readLater;
    groups named;      // what the row named, once read
    groups lastWrite;  // what the row is last told (empty: never written)
  };
  const step cases[] = {
      {"never read: the row stays as the last session left it", false, {}, {}},
      {"read later: its groups join this session's", true, {2, 9}, {2, 4, 9}},
  };
  for (const step& c : cases) {
    SCOPED_TRACE(c.name);
    debtFixture f;
    f.debt.open({}, false);
    EXPECT_FALSE(f.debt.queued({4}));  // not recorded: the row is unknown
    EXPECT_TRUE(f.writes.empty());
    if (c.readLater) f.debt.learned(c.named);
    f.debt.close();
    if (c.lastWrite.empty()) {
      EXPECT_TRUE(f.writes.empty());
    } else {
      ASSERT_FALSE(f.writes.empty());
      EXPECT_EQ(f.writes.back(), c.lastWrite);
    }
  }
}

}  // namespace
}  // namespace imsdk
