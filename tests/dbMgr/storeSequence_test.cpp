// The user's store sequence: tasks handed over by run() and post(), the
// refusals (stopped, from the sequence itself, another session's work),
// the stop that drains what was queued before it, the group commit of
// posted tasks with a savepoint per task, a failed group taking back its
// own tasks alone, a run() taken ahead of a stream of posted tasks, and
// the checker of the test build.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/workSession.h"
#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbUtils.h"
#include "dbMgr/storeSequence.h"
#include "dbTestSupport.h"
#include "support/commitCount.h"

namespace imsdk {
namespace {

// A file with one table of ids, owned by a running sequence whose group
// holds it.
class storeSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(seq.start(0));
    ASSERT_TRUE(seq.run([this] {
      db.boundTo(&seq);
      seq.setGroupFiles({&db});
      return db.open(dir.file("seq.db").c_str(), "") &&
             db.excuteNonQuery("create table ids(id integer primary key)");
    }));
  }
  void TearDown() override {
    seq.stop([this] {
      db.close();
      return true;
    });
  }

  // A task that inserts id (and fails after it when fail is set).
  storeSequence::task insert(int id, bool fail = false) {
    return [this, id, fail] {
      const bool ok =
          db.excuteNonQuery(("insert into ids values(" + std::to_string(id) + ")").c_str());
      return ok && !fail;
    };
  }

  // The ids in the table, read on the sequence.
  std::vector<int> ids() {
    std::vector<int> out;
    seq.run([&] {
      dbDataReader r = db.excuteQuery("select id from ids order by id");
      while (r.read()) {
        int32 id = 0;
        r.getColumnValue(0, id);
        out.push_back(id);
      }
      return true;
    });
    return out;
  }

  dbtest::TempDir dir;
  storeSequence seq;
  dbUtils db;
};

TEST_F(storeSequenceTest, RunAnswersWithTheTaskAndPostsRunInOrder) {
  EXPECT_TRUE(seq.run(insert(1)));
  EXPECT_FALSE(seq.run([] { return false; }));
  std::vector<int> order;
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(seq.post([&order, i] {
      order.push_back(i);
      return true;
    }));
  // A batch's task runs after every task posted before it.
  storeSequence::batch after(seq);
  ASSERT_TRUE(after.post([&order] {
    order.push_back(5);
    return true;
  }));
  EXPECT_TRUE(after.finish());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // A plain post of another thread is not overtaken: a read sees it.
  std::thread([this] { seq.post(insert(2)); }).join();
  EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
}

TEST_F(storeSequenceTest, RefusesAWaitForItselfAnotherSessionAndAStoppedSequence) {
  // From a task: run() and a batch's finish() would wait for themselves.
  bool inner = true;
  bool finished = true;
  ASSERT_TRUE(seq.run([&] {
    inner = seq.run([] { return true; });
    storeSequence::batch b(seq);
    finished = b.finish();
    return true;
  }));
  EXPECT_FALSE(inner);
  EXPECT_FALSE(finished);

  // Work of another session than the sequence's.
  storeSequence owned;
  ASSERT_TRUE(owned.start(7));
  {
    workSession::scope other(8);
    EXPECT_FALSE(owned.run([] { return true; }));
    EXPECT_FALSE(owned.post([] { return true; }));
  }
  {
    workSession::scope same(7);
    EXPECT_TRUE(owned.run([] { return workSession::current() == 7; }));
  }
  owned.stop();
  EXPECT_FALSE(owned.running());
  EXPECT_FALSE(owned.run([] { return true; }));
  EXPECT_FALSE(owned.post([] { return true; }));
}

TEST_F(storeSequenceTest, AStopRunsWhatWasQueuedBeforeItThenItsLastTask) {
  storeSequence own;
  ASSERT_TRUE(own.start(0));
  std::vector<int> ran;
  std::atomic<bool> release{false};
  // The first task holds the sequence until every other one is queued.
  ASSERT_TRUE(own.post([&] {
    while (!release.load()) std::this_thread::yield();
    ran.push_back(0);
    return true;
  }));
  for (int i = 1; i <= 3; ++i)
    ASSERT_TRUE(own.post([&ran, i] {
      ran.push_back(i);
      return true;
    }));
  std::thread stopper([&] {
    own.stop([&] {
      ran.push_back(-1);
      return true;
    });
  });
  // Once the stop is under way nothing more is taken.
  while (own.running()) std::this_thread::yield();
  EXPECT_FALSE(own.post([] { return true; }));
  release.store(true);
  stopper.join();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, -1}));
  // Started again, it takes work again.
  ASSERT_TRUE(own.start(0));
  EXPECT_TRUE(own.run([] { return true; }));
}

TEST_F(storeSequenceTest, PostedTasksCommitTogetherAndAFailingOneAloneIsTakenBack) {
  imtest::commitCount* commits = nullptr;
  seq.run([&] {
    commits = new imtest::commitCount(&db);
    return true;
  });
  storeSequence::batch b(seq);
  for (int id = 1; id <= 6; ++id) ASSERT_TRUE(b.post(insert(id, id == 4)));
  EXPECT_FALSE(b.finish());
  EXPECT_EQ(b.failedTasks(), 1u);
  EXPECT_EQ(b.takenBack(), 0u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(b.stored(i), i != 3) << "task " << i;
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 5, 6}));
  int made = 0;
  seq.run([&] {
    made = commits->count();
    delete commits;
    return true;
  });
  // The batch was held open: its six tasks took one commit.
  EXPECT_EQ(made, 1);
}

TEST_F(storeSequenceTest, AFailedGroupTakesBackItsOwnTasksAndNothingOfARun) {
  ASSERT_TRUE(seq.run(insert(1)));
  // The file's commits fail (a commit hook that asks for a rollback) while
  // the batch's group commits.
  auto failCommits = [](void*) { return 1; };
  storeSequence::batch b(seq);
  ASSERT_TRUE(b.post([&] {
    sqlite3_commit_hook(db.handle(), failCommits, nullptr);
    return true;
  }));
  ASSERT_TRUE(b.post(insert(2)));
  ASSERT_TRUE(b.post(insert(3)));
  EXPECT_FALSE(b.finish());
  ASSERT_TRUE(seq.run([&] {
    sqlite3_commit_hook(db.handle(), nullptr, nullptr);
    return true;
  }));
  // A run after it commits on its own.
  ASSERT_TRUE(seq.run(insert(4)));
  EXPECT_EQ(ids(), (std::vector<int>{1, 4}));
}

// A logout closes the files while a batch holds a group open: the group
// commits before the close, and once the files open again a task's
// transaction and its rollback are its own - nothing of a failed two-row
// write stays.
TEST_F(storeSequenceTest, AfterACloseThatEndedAGroupATasksRollbackIsItsOwn) {
  {
    storeSequence::batch open(seq);
    ASSERT_TRUE(open.post(insert(1)));
    seq.stop([this] {
      db.close();
      return true;
    });
    EXPECT_TRUE(open.finish());
  }
  ASSERT_TRUE(seq.start(0));
  ASSERT_TRUE(seq.run([this] {
    seq.setGroupFiles({&db});
    return db.open(dir.file("seq.db").c_str(), "");
  }));
  EXPECT_FALSE(seq.run([this] {
    DbTranscationHelper tx(&db, DbTranscationHelper::rollbackOnExit);
    // The second row's key is taken: the task fails and rolls back.
    const bool ok = tx.isOwner() && db.excuteNonQuery("insert into ids values(2)") &&
                    db.excuteNonQuery("insert into ids values(1)");
    return ok && tx.commit();
  }));
  EXPECT_EQ(ids(), (std::vector<int>{1}));
  ASSERT_TRUE(seq.run(insert(3)));
  EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
}

TEST_F(storeSequenceTest, ARunGoesAheadOfAStreamOfPostedTasksWithinOneGroup) {
  // A batch keeps a long stream of posted writes coming; a run() from
  // another thread is taken once the task in hand and the group's commit
  // are done, not after the stream.
  const int kStream = 2000;
  std::atomic<int> ran{0};
  std::atomic<bool> holding{true};
  std::atomic<bool> held{false};
  storeSequence::batch b(seq);
  ASSERT_TRUE(b.post([&] {
    held.store(true);
    while (holding.load()) std::this_thread::yield();
    return true;
  }));
  // The sequence holds the first task before the run comes, or the run
  // would go ahead of it too.
  while (!held.load()) std::this_thread::yield();
  for (int i = 0; i < kStream; ++i) {
    ASSERT_TRUE(b.post([&, i] {
      ++ran;
      return db.excuteNonQuery(
          ("insert into ids values(" + std::to_string(100 + i) + ")").c_str());
    }));
  }
  int ranWhenRun = -1;
  std::thread host([&] {
    EXPECT_TRUE(seq.run([&] {
      ranWhenRun = ran.load();
      return db.excuteNonQuery("insert into ids values(1)");
    }));
  });
  // The run is queued while the first task holds the sequence.
  while (seq.runsWaiting() == 0) std::this_thread::yield();
  holding.store(false);
  host.join();
  EXPECT_TRUE(b.finish());
  // At most the task in hand ran before it.
  EXPECT_GE(ranWhenRun, 0);
  EXPECT_LE(ranWhenRun, 1);
  EXPECT_EQ(ids().size(), static_cast<size_t>(kStream + 1));
}

#ifdef IM_LOCK_LEDGER

TEST(storeSequenceChecker, AStatementOffItsSequenceStops) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        dbtest::TempDir dir;
        storeSequence seq;
        dbUtils db;
        seq.start(0);
        seq.run([&] {
          db.boundTo(&seq);
          return db.open(dir.file("c.db").c_str(), "");
        });
        db.excuteNonQuery("create table t(a)");
      },
      "store sequence checker: dbUtils::excuteNonQuery reached off the sequence");
}

#endif

}  // namespace
}  // namespace imsdk
