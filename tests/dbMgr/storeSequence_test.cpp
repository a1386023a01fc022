// The user's store sequence: tasks handed over by run() and post(), the
// refusals (stopped, from the sequence itself, another session's work),
// the stop that drains what was queued before it, the group commit of
// posted tasks without a savepoint until one fails, a closed batch that
// commits without its caller, each task decided by
// its own group, a failed group taking back its own tasks alone (on every
// file), a run() taken ahead of a stream of posted tasks, a reader of the
// file that holds nothing past the bound, and the checker and the leaf of
// the test build.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/workSession.h"
#include "core/CLockHelper.h"
#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbUtils.h"
#include "dbMgr/storeSequence.h"
#include "dbTestSupport.h"
#include "support/commitCount.h"

namespace imsdk {
namespace {

// A file with one table of ids, owned by a running sequence whose group
// holds it, and a second file committed after it (as the main file after
// the message files), whose failure takes back the rows the first
// committed.
class storeSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(seq.start(0));
    ASSERT_TRUE(seq.run([this] {
      db.boundTo(&seq);
      later.boundTo(&seq);
      const bool opened = db.open(dir.file("seq.db").c_str(), "") &&
                          db.excuteNonQuery("create table ids(id integer primary key)") &&
                          later.open(dir.file("later.db").c_str(), "") &&
                          later.excuteNonQuery("create table marks(id integer primary key)");
      seq.setGroupFiles({&db, &later}, {&db});
      return opened;
    }));
  }
  void TearDown() override {
    seq.stop([this] {
      db.close();
      later.close();
      return true;
    });
  }

  // The number of statements run on db that hold word, while it is set.
  struct statementCount {
    std::string word;
    std::atomic<int> count{0};
    static int onStatement(unsigned, void* self, void*, void* text) {
      auto* me = static_cast<statementCount*>(self);
      if (std::string(static_cast<const char*>(text)).find(me->word) != std::string::npos)
        ++me->count;
      return 0;
    }
  };
  void countStatements(statementCount* counter) {
    seq.run([&] {
      sqlite3_trace_v2(db.handle(), counter != nullptr ? SQLITE_TRACE_STMT : 0,
                       counter != nullptr ? &statementCount::onStatement : nullptr, counter);
      return true;
    });
  }
  // Every commit of file fails (a commit hook that asks for a rollback)
  // while failing is set.
  void failCommits(dbUtils& file, bool failing) {
    int (*rollBack)(void*) = [](void*) { return 1; };
    seq.run([&] {
      sqlite3_commit_hook(file.handle(), failing ? rollBack : nullptr, nullptr);
      return true;
    });
  }
  // The ids in file's table, read on the sequence.
  std::vector<int> rowsOf(dbUtils& file, const char* table) {
    std::vector<int> out;
    seq.run([&] {
      dbDataReader r =
          file.excuteQuery((std::string("select id from ") + table + " order by id").c_str());
      while (r.read()) {
        int32 id = 0;
        r.getColumnValue(0, id);
        out.push_back(id);
      }
      return true;
    });
    return out;
  }

  // A task that inserts id (and fails after it when fail is set).
  storeSequence::task insert(int id, bool fail = false) {
    return [this, id, fail] {
      const bool ok =
          db.excuteNonQuery(("insert into ids values(" + std::to_string(id) + ")").c_str());
      return ok && !fail;
    };
  }

  std::vector<int> ids() { return rowsOf(db, "ids"); }

  dbtest::TempDir dir;
  storeSequence seq;
  dbUtils db;
  dbUtils later;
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

// Held tasks reach the sequence kHandOff at a time, without the caller
// closing the batch, and the rest at finish(); each is still decided on
// its own, a failing one taken back alone wherever it lies.
TEST_F(storeSequenceTest, HeldTasksAreHandedOverTogetherAndEachIsDecidedOnItsOwn) {
  const int handOff = static_cast<int>(storeSequence::kHandOff);
  std::atomic<int> ran{0};
  auto counted = [&](int id, bool fail) {
    storeSequence::task t = insert(id, fail);
    return [&ran, t] {
      ++ran;
      return t();
    };
  };
  storeSequence::batch b(seq);
  for (int id = 1; id <= handOff; ++id) ASSERT_TRUE(b.hold(counted(id, id == 4)));
  // A hang check far above any hand-over.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ran.load() < handOff && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_GE(ran.load(), handOff);
  for (int id = handOff + 1; id <= handOff + 5; ++id)
    ASSERT_TRUE(b.hold(counted(id, id == handOff + 2)));
  EXPECT_FALSE(b.finish());
  EXPECT_EQ(b.failedTasks(), 2u);
  EXPECT_EQ(b.takenBack(), 0u);
  std::vector<int> expected;
  for (int id = 1; id <= handOff + 5; ++id) {
    const bool fails = id == 4 || id == handOff + 2;
    EXPECT_EQ(b.stored(static_cast<size_t>(id - 1)), !fails) << "task " << id - 1;
    EXPECT_EQ(b.refusedAlone(static_cast<size_t>(id - 1)), fails) << "task " << id - 1;
    if (!fails) expected.push_back(id);
  }
  EXPECT_EQ(ids(), expected);
}

// What a thread holds goes ahead of anything else it hands to the
// sequence: a plain post, another batch's tasks, and a run(), which sees
// them all.
TEST_F(storeSequenceTest, HeldTasksGoAheadOfTheirThreadsLaterWork) {
  std::vector<int> order;  // the sequence's own
  auto step = [&order](int n) {
    return [&order, n] {
      order.push_back(n);
      return true;
    };
  };
  storeSequence::batch first(seq);
  storeSequence::batch second(seq);
  ASSERT_TRUE(first.hold(step(1)));
  ASSERT_TRUE(second.hold(step(2)));
  ASSERT_TRUE(first.hold(step(3)));
  ASSERT_TRUE(seq.post(step(4)));
  ASSERT_TRUE(first.hold(step(5)));
  std::vector<int> seen;
  ASSERT_TRUE(seq.run([&] {
    seen = order;
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(first.finish());
  EXPECT_TRUE(second.finish());
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(first.stored(i)) << "task " << i;
  EXPECT_TRUE(second.stored(0));
}

// Held tasks the sequence refuses at their hand-over keep their numbers,
// none of them stored, so that the batch's later tasks keep theirs.
TEST(storeSequenceQueue, HeldTasksRefusedAtTheirHandOverKeepTheirNumbers) {
  storeSequence seq;
  storeSequence::batch b(seq);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(b.hold([] { return true; }));
  EXPECT_FALSE(b.handOver());
  EXPECT_TRUE(b.refused());
  ASSERT_TRUE(seq.start(0));
  ASSERT_TRUE(b.post([] { return true; }));
  EXPECT_FALSE(b.finish());
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(b.stored(i)) << "task " << i;
  EXPECT_TRUE(b.stored(3));
  seq.stop();
}

// A closed batch takes no more tasks, and its group commits once its last
// task has run, with nobody waiting for it (the file shows its rows to
// another connection); finish() still reports each task, a failing one
// taken back alone.
TEST_F(storeSequenceTest, AClosedBatchCommitsWithoutItsCallerAndFinishStillReports) {
  storeSequence::batch b(seq);
  for (int id = 1; id <= 3; ++id) ASSERT_TRUE(b.post(insert(id, id == 2)));
  b.close();
  EXPECT_FALSE(b.post(insert(9)));
  dbUtils reader;
  ASSERT_TRUE(reader.open(dir.file("seq.db").c_str(), ""));
  auto committed = [&reader] {
    int32 n = 0;
    dbDataReader r = reader.excuteQuery("select count(*) from ids");
    if (r.read()) r.getColumnValue(0, n);
    return n;
  };
  // A hang check far above any group's wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (committed() != 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(committed(), 2);
  reader.close();
  EXPECT_FALSE(b.finish());
  EXPECT_TRUE(b.stored(0));
  EXPECT_FALSE(b.stored(1));
  EXPECT_TRUE(b.stored(2));
  EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
}

// The common path pays nothing: a group's tasks run without savepoints.
// One that reports failure has the group rolled back and its tasks run
// again one by one, each under savepoints, so that exactly it is left out;
// the group then goes on without them.
TEST_F(storeSequenceTest, TasksRunWithoutSavepointsUntilOneFailsThenOneByOne) {
  statementCount savepoints;
  savepoints.word = "SAVEPOINT";
  countStatements(&savepoints);
  {
    storeSequence::batch plain(seq);
    for (int id = 1; id <= 10; ++id) ASSERT_TRUE(plain.post(insert(id)));
    EXPECT_TRUE(plain.finish());
  }
  EXPECT_EQ(savepoints.count.load(), 0);

  const int kTasks = 6;
  std::vector<int> runs(kTasks, 0);
  storeSequence::batch b(seq);
  for (int i = 0; i < kTasks; ++i) {
    storeSequence::task write = insert(100 + i, i == 3);
    ASSERT_TRUE(b.post([&runs, i, write] {
      ++runs[static_cast<size_t>(i)];
      return write();
    }));
  }
  EXPECT_FALSE(b.finish());
  countStatements(nullptr);
  EXPECT_GT(savepoints.count.load(), 0);
  EXPECT_EQ(runs, (std::vector<int>{2, 2, 2, 2, 1, 1}));
  for (size_t i = 0; i < kTasks; ++i) EXPECT_EQ(b.stored(i), i != 3) << "task " << i;
  std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 102, 104, 105};
  EXPECT_EQ(ids(), expected);
}

// Many failing tasks in one group: each failure runs again only the tasks
// since the last run one by one, so no task runs more than twice and the
// runs grow with the tasks, not with their square (a group of 256 failures
// among 512 tasks took some 66,000 runs when every failure ran the whole
// group again). Exactly the failing tasks are left out, and each is told
// its own outcome.
TEST_F(storeSequenceTest, ManyFailingTasksRunAtMostTwiceEach) {
  const int kTasks = 512;  // every second one fails: 256 failures
  std::vector<int> runs(kTasks, 0);
  storeSequence::batch b(seq);
  for (int i = 0; i < kTasks; ++i) {
    storeSequence::task write = insert(1000 + i, i % 2 == 1);
    ASSERT_TRUE(b.post([&runs, i, write] {
      ++runs[static_cast<size_t>(i)];
      return write();
    }));
  }
  EXPECT_FALSE(b.finish());
  EXPECT_EQ(b.failedTasks(), static_cast<size_t>(kTasks / 2));
  EXPECT_LE(*std::max_element(runs.begin(), runs.end()), 2);
  std::vector<int> expected;
  for (int i = 0; i < kTasks; ++i) {
    EXPECT_EQ(b.stored(static_cast<size_t>(i)), i % 2 == 0) << "task " << i;
    if (i % 2 == 0) expected.push_back(1000 + i);
  }
  EXPECT_EQ(ids(), expected);
}

// A group whose later file fails to commit takes back the rows its tasks
// inserted into the earlier file, which had committed: the files hold what
// they held before the group, and every task of it counts as taken back.
TEST_F(storeSequenceTest, ALaterFilesFailedCommitTakesBackTheEarlierFilesRows) {
  ASSERT_TRUE(seq.run(insert(1)));
  failCommits(later, true);
  storeSequence::batch failed(seq);
  for (int id = 2; id <= 4; ++id) {
    ASSERT_TRUE(failed.post([this, id] {
      const std::string value = std::to_string(id);
      return db.excuteNonQuery(("insert into ids values(" + value + ")").c_str()) &&
             later.excuteNonQuery(("insert into marks values(" + value + ")").c_str());
    }));
  }
  EXPECT_FALSE(failed.finish());
  EXPECT_EQ(failed.takenBack(), 3u);
  EXPECT_FALSE(failed.stored(0));
  EXPECT_EQ(ids(), (std::vector<int>{1}));
  EXPECT_TRUE(rowsOf(later, "marks").empty());

  failCommits(later, false);
  storeSequence::batch stored(seq);
  ASSERT_TRUE(stored.post(insert(5)));
  EXPECT_TRUE(stored.finish());
  EXPECT_EQ(ids(), (std::vector<int>{1, 5}));
}

// A run() cuts a batch into two groups (one of the batch's own thread comes
// after the batch's task before it): each task is decided by its own
// group, so the first group's task is stored although the second group
// failed.
TEST_F(storeSequenceTest, ATaskOfABatchIsDecidedByItsOwnGroup) {
  storeSequence::batch b(seq);
  ASSERT_TRUE(b.post(insert(10)));
  failCommits(db, true);
  ASSERT_TRUE(b.post(insert(11)));
  EXPECT_FALSE(b.finish());
  EXPECT_TRUE(b.stored(0));
  EXPECT_FALSE(b.stored(1));
  failCommits(db, false);
  EXPECT_EQ(ids(), (std::vector<int>{10}));
}

// Another connection holds a read on the file (as the plug-in's counts
// do) while a group larger than the page cache is stored and a host
// command waits behind it: the group neither spills in the middle (which
// waits for the reader at every page) nor waits for its commit past the
// bound, and the host command is answered while the reader still holds.
TEST_F(storeSequenceTest, AReaderHoldsNeitherAGroupNorAHostCommandPastTheBound) {
  ASSERT_TRUE(seq.run(
      [this] { return db.excuteNonQuery("create table blobs(id integer primary key, b)"); }));
  dbUtils reader;
  ASSERT_TRUE(reader.open(dir.file("seq.db").c_str(), ""));
  ASSERT_TRUE(reader.beginTransaction());
  ASSERT_TRUE(reader.excuteQuery("select count(*) from blobs").read());

  const int kRows = 4000;  // of 1 KB: twice SQLite's page cache
  storeSequence::batch big(seq);
  for (int i = 0; i < kRows; ++i) {
    ASSERT_TRUE(big.post([this, i] {
      return db.excuteNonQuery(
          ("insert into blobs values(" + std::to_string(i) + ", zeroblob(1024))").c_str());
    }));
  }
  std::atomic<bool> answered{false};
  std::thread host([&] {
    seq.run([] { return true; });
    answered.store(true);
  });
  // A hang check far above the bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!answered.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(answered.load()) << "the host command waited for the reader";
  EXPECT_FALSE(big.finish());  // its commit gave up: taken back
  reader.commitTransaction();
  host.join();
  int64 rows = -1;
  seq.run([&] {
    dbDataReader r = db.excuteQuery("select count(*) from blobs");
    if (r.read()) r.getColumnValue(0, rows);
    return true;
  });
  EXPECT_EQ(rows, 0);
}

// What tasks leave pending in memory (a mark each task moves to its own
// id) goes into the group once, before its commit, with the last value:
// into the later file's table "marks", which the pending write replaces,
// refusing the values from refuseFrom on. The writes counted, and the
// drops the sequence asked for.
struct pendingCase {
  const char* name;
  std::vector<int> failingTasks;  // report failure
  int refuseFrom;                 // the pending write refuses this value and above (0: none)
  bool laterFails;                // the later file's commit fails
  std::vector<bool> stored;
  std::vector<int> marks;  // the later file's table after the batch
  int writes;              // pending writes that reached the file
};

TEST_F(storeSequenceTest, PendingWritesGoIntoTheGroupOnceAndFollowItsOutcome) {
  const pendingCase kCases[] = {
      {"the common path", {}, 0, false, {true, true, true, true, true}, {5}, 1},
      // Run one by one once 3 fails: 1 and 2 with their writes, 4 and 5 in
      // the group again, whose write has the last.
      {"a failing task", {3}, 0, false, {true, true, false, true, true}, {5}, 3},
      // Each failure runs one by one what came since the one before: 1, then
      // 3, with their writes; 5 in the group again.
      {"two failing tasks", {2, 4}, 0, false, {true, false, true, false, true}, {5}, 3},
      // The group's write of 5 fails: one by one, 4 and 5 are taken back.
      {"a refused write", {}, 4, false, {true, true, true, false, false}, {3}, 3},
      {"a failed commit", {}, 0, true, {false, false, false, false, false}, {}, 1},
  };
  for (const pendingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    int pending = 0;
    int writes = 0;
    int drops = 0;
    ASSERT_TRUE(seq.run([&] {
      later.excuteNonQuery("delete from marks");
      seq.setPendingWrites([&](bool keep) {
        if (!keep) {
          ++drops;
          pending = 0;
          return true;
        }
        if (pending == 0) return true;
        const int value = pending;
        pending = 0;
        if (c.refuseFrom != 0 && value >= c.refuseFrom) return false;
        ++writes;
        return later.excuteNonQuery("delete from marks") &&
               later.excuteNonQuery(
                   ("insert into marks values(" + std::to_string(value) + ")").c_str());
      });
      return true;
    }));
    if (c.laterFails) failCommits(later, true);
    storeSequence::batch b(seq);
    for (int i = 1; i <= 5; ++i)
      ASSERT_TRUE(b.post([&, i] {
        if (std::find(c.failingTasks.begin(), c.failingTasks.end(), i) != c.failingTasks.end())
          return false;
        pending = i;
        return true;
      }));
    b.finish();
    failCommits(later, false);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(b.stored(i), c.stored[i]) << "task " << i + 1;
    EXPECT_EQ(rowsOf(later, "marks"), c.marks);
    EXPECT_EQ(writes, c.writes);
    // Nothing pending outlives a rollback.
    EXPECT_EQ(drops != 0, !c.failingTasks.empty() || c.refuseFrom != 0 || c.laterFails);
    EXPECT_EQ(pending, 0);
  }
  seq.run([this] {
    seq.setPendingWrites(nullptr);
    return true;
  });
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

// A batch keeps a long stream of posted tasks coming; a run() from another
// thread is taken once the task in hand and the group's commit are done,
// not after the stream. The first task holds the sequence until a stop has
// begun: a run() the sequence took was queued while the stream waited
// behind that task, and one that came later is refused (the case is tried
// again).
TEST(storeSequenceQueue, ARunGoesAheadOfAStreamOfPostedTasks) {
  const int kStream = 2000;
  // A hang check far above any attempt.
  const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int attempt = 0; std::chrono::steady_clock::now() < hang; ++attempt) {
    storeSequence seq;
    ASSERT_TRUE(seq.start(0));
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
    for (int i = 0; i < kStream; ++i) ASSERT_TRUE(b.post([&] { return ++ran > 0; }));
    int ranWhenRun = -1;
    bool taken = false;
    std::thread host([&] {
      taken = seq.run([&] {
        ranWhenRun = ran.load();
        return true;
      });
    });
    // Time for the run to be queued: the longer, the later the attempt.
    std::this_thread::sleep_for(std::chrono::milliseconds(1 << std::min(attempt, 8)));
    std::thread stopper([&] { seq.stop(); });
    while (seq.running()) std::this_thread::yield();
    holding.store(false);
    host.join();
    stopper.join();
    EXPECT_TRUE(b.finish());
    EXPECT_EQ(ran.load(), kStream);
    if (!taken) continue;
    // At most the task in hand ran before it.
    EXPECT_GE(ranWhenRun, 0);
    EXPECT_LE(ranWhenRun, 1);
    return;
  }
  ADD_FAILURE() << "no run was queued before the stop";
}

#ifdef IM_LOCK_LEDGER

// What another thread does with a connection its sequence owns, and the
// entry the checker names.
struct offSequenceUse {
  const char* name;
  void (*use)(dbUtils& db);
  const char* entry;
};

const offSequenceUse kOffSequenceUses[] = {
    {"AStatement", [](dbUtils& db) { db.excuteNonQuery("create table t(a)"); },
     "dbUtils::excuteNonQuery"},
    // A read through SQLite's own calls (a check of what a test or a
    // benchmark stored): its end can end the sequence's transaction and
    // close the journal its commit then writes to.
    {"ARawRead",
     [](dbUtils& db) {
       sqlite3_exec(db.handle(), "select count(*) from sqlite_master", nullptr, nullptr,
                    nullptr);
     },
     "dbUtils::handle"},
};

class storeSequenceChecker : public ::testing::TestWithParam<offSequenceUse> {};

TEST_P(storeSequenceChecker, UseOffItsSequenceStops) {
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
        GetParam().use(db);
      },
      std::string("store sequence checker: ") + GetParam().entry +
          " reached off the sequence");
}

INSTANTIATE_TEST_SUITE_P(Uses, storeSequenceChecker, ::testing::ValuesIn(kOffSequenceUses),
                         [](const ::testing::TestParamInfo<offSequenceUse>& p) {
                           return std::string(p.param.name);
                         });

// A thread that holds an engine lock waits in run() for a task that takes
// the same lock: the ledger stops the task as it takes it, instead of the
// two waiting for each other.
TEST(storeSequenceLeaf, ATaskThatTakesAnEngineLockStops) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        storeSequence seq;
        seq.start(0);
        CLocker lock;
        CLockHelper held(&lock, true);
        seq.run([&] {
          CLockHelper inner(&lock, true);
          return true;
        });
      },
      "an engine lock taken on the user's store sequence");
}

// An innermost lock (held around a few instructions) is the one kind a
// task may take.
TEST(storeSequenceLeaf, ATaskMayTakeAnInnermostLock) {
  storeSequence seq;
  ASSERT_TRUE(seq.start(0));
  CLocker lock(lockLedger::innermost);
  EXPECT_TRUE(seq.run([&] {
    CLockHelper inner(&lock, true);
    return true;
  }));
  seq.stop();
}

#endif

}  // namespace
}  // namespace imsdk
