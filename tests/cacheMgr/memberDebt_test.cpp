// memberDebt: only a refresh that committed pays its group; what the row is
// told and when; a row the session could not read; writes the file did not
// take, kept and written later.
#include "cacheMgr/memberDebt.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "cacheMgr/listRepair.h"

namespace imsdk {
namespace {

using groups = std::vector<int64>;

const int64 kUser = 41;

// A debt over rows kept in memory; reads and writes fail while the file is
// held (readHeld, writeHeld).
struct debtFixture {
  listRepair refused;
  std::map<int64, groups> rows;
  std::vector<groups> writes;
  std::vector<int64> laters;  // the settle() delays asked for
  bool readHeld = false;
  bool writeHeld = false;
  memberDebt debt{refused,
                  [this](int64 user, groups& named) {
                    if (readHeld) return false;
                    named = rows.count(user) != 0 ? rows[user] : groups();
                    return true;
                  },
                  [this](int64 user, const groups& g) {
                    if (writeHeld) return false;
                    writes.push_back(g);
                    if (g.empty())
                      rows.erase(user);
                    else
                      rows[user] = g;
                    return true;
                  },
                  [this](int64 ms) { laters.push_back(ms); }};

  groups row() { return rows.count(kUser) != 0 ? rows[kUser] : groups(); }
};

TEST(memberDebt, OnlyARefreshThatCommittedAfterTheLastAskPaysItsGroup) {
  struct step {
    const char* name;
    bool committed;
    bool askedAgainDuringTheRun;
    bool endBegunDuringTheRun;
    groups rowAtTheEnd;
  };
  const step cases[] = {
      {"committed: paid", true, false, false, {}},
      {"failed: owed", false, false, false, {3}},
      {"committed, asked again meanwhile: owed", true, true, false, {3}},
      {"committed after the end began: owed", true, false, true, {3}},
  };
  for (const step& c : cases) {
    SCOPED_TRACE(c.name);
    debtFixture f;
    f.debt.open(kUser, {});
    f.debt.queued({3});
    const uint64_t run = f.debt.begins(3);
    if (c.askedAgainDuringTheRun) f.debt.queued({3});
    if (c.endBegunDuringTheRun) f.debt.ending();
    f.debt.ran(3, run, c.committed);
    EXPECT_TRUE(f.debt.close());
    EXPECT_EQ(f.row(), c.rowAtTheEnd);
  }
}

TEST(memberDebt, TheRowNamesAGroupBeforeItsRefreshBeginsNotOnTheAskersThread) {
  debtFixture f;
  f.debt.open(kUser, {7});
  f.debt.queued({3});
  EXPECT_TRUE(f.writes.empty());  // the asker does not wait for the file
  ASSERT_EQ(f.laters, (std::vector<int64>{0}));
  const uint64_t run = f.debt.begins(3);
  EXPECT_EQ(f.row(), (groups{3, 7}));
  EXPECT_TRUE(f.debt.settle());  // nothing more to write
  EXPECT_EQ(f.writes.size(), 1u);
  f.debt.ran(3, run, true);
  f.debt.close();
  EXPECT_EQ(f.row(), (groups{7}));
}

TEST(memberDebt, WhatTheLastSessionLeftIsHandedOnWhileItIsOwed) {
  debtFixture f;
  f.rows[kUser] = {2, 9};
  f.debt.open(kUser, {2, 9});
  groups carried;
  ASSERT_TRUE(f.debt.carried(carried));
  EXPECT_EQ(carried, (groups{2, 9}));
  f.debt.ran(2, f.debt.begins(2), true);
  f.debt.ran(9, f.debt.begins(9), false);
  // A synchronisation after a re-login stores only what is still owed.
  ASSERT_TRUE(f.debt.carried(carried));
  EXPECT_EQ(carried, (groups{9}));
  f.debt.close();
  EXPECT_EQ(f.row(), (groups{9}));
}

TEST(memberDebt, AWriteTheFileDidNotTakeIsWrittenLaterAndAtTheEnd) {
  debtFixture f;
  f.debt.open(kUser, {});
  f.debt.queued({5});
  f.writeHeld = true;
  f.debt.begins(5);
  EXPECT_TRUE(f.writes.empty());
  ASSERT_EQ(f.laters.size(), 2u);
  EXPECT_EQ(f.laters.back(), 1000);  // tried again on the schedule
  EXPECT_FALSE(f.debt.settle());
  EXPECT_EQ(f.laters.back(), 2000);
  f.writeHeld = false;
  EXPECT_TRUE(f.debt.settle());
  EXPECT_EQ(f.row(), (groups{5}));
  f.debt.close();
  EXPECT_EQ(f.row(), (groups{5}));
}

TEST(memberDebt, NothingWrittenIsNoFailure) {
  debtFixture f;
  f.debt.open(kUser, {});
  f.debt.queued({5});
  f.writeHeld = true;
  const uint64_t run = f.debt.begins(5);
  f.writeHeld = false;
  // Paid: the row, never written, already names nothing.
  f.debt.ran(5, run, true);
  const size_t asked = f.laters.size();
  EXPECT_TRUE(f.debt.settle());
  EXPECT_TRUE(f.writes.empty());
  EXPECT_EQ(f.laters.size(), asked);
}

TEST(memberDebt, WhatTheEndCouldNotWriteIsKeptForTheUser) {
  struct step {
    const char* name;
    bool sameUserSignsInFirst;  // before the file is free again
    groups rowMeanwhile;        // what another writer put in the row
  };
  const step cases[] = {
      {"written when the file is free, merged with the row", false, {2}},
      {"taken over by the user's next session", true, {}},
  };
  for (const step& c : cases) {
    SCOPED_TRACE(c.name);
    debtFixture f;
    f.debt.open(kUser, {});
    f.debt.queued({5, 6});
    f.writeHeld = true;
    EXPECT_FALSE(f.debt.close());
    EXPECT_TRUE(f.writes.empty());
    if (!c.rowMeanwhile.empty()) f.rows[kUser] = c.rowMeanwhile;
    if (c.sameUserSignsInFirst) {
      f.debt.open(kUser, {}, true);
      groups carried;
      ASSERT_TRUE(f.debt.carried(carried));
      EXPECT_EQ(carried, (groups{5, 6}));
    }
    f.writeHeld = false;
    EXPECT_TRUE(f.debt.settle());
    groups expected = c.rowMeanwhile;
    expected.insert(expected.end(), {5, 6});
    EXPECT_EQ(f.row(), expected);
  }
}

TEST(memberDebt, ARowTheSessionCouldNotReadIsReadAgainAndNeverOverwritten) {
  struct step {
    const char* name;
    bool readLater;
    groups lastWrite;  // what the row is last told (empty: never written)
  };
  const step cases[] = {
      {"never read: the row stays as the last session left it", false, {}},
      {"read later: its groups join this session's", true, {2, 4, 9}},
  };
  for (const step& c : cases) {
    SCOPED_TRACE(c.name);
    debtFixture f;
    f.rows[kUser] = {2, 9};
    f.readHeld = true;
    f.debt.open(kUser, {}, false);
    groups carried;
    EXPECT_FALSE(f.debt.carried(carried));
    f.debt.queued({4});
    f.debt.begins(4);  // read again: still held
    EXPECT_TRUE(f.writes.empty());
    if (c.readLater) {
      f.readHeld = false;
      EXPECT_TRUE(f.debt.settle());
      EXPECT_TRUE(f.debt.carried(carried));
      EXPECT_EQ(carried, (groups{2, 9}));
    }
    f.debt.close();
    if (c.lastWrite.empty()) {
      EXPECT_TRUE(f.writes.empty());
      EXPECT_EQ(f.row(), (groups{2, 9}));
      // What the session asked for is kept, and joins the row once it can
      // be read.
      f.readHeld = false;
      EXPECT_TRUE(f.debt.settle());
      EXPECT_EQ(f.row(), (groups{2, 4, 9}));
    } else {
      ASSERT_FALSE(f.writes.empty());
      EXPECT_EQ(f.writes.back(), c.lastWrite);
    }
  }
}

}  // namespace
}  // namespace imsdk
