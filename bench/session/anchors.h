// The anchors the session benchmark sets its figures against, each the
// same work done with nothing of the engine's own: the user's files as
// plain SQLite on plain files (plainFiles), which replay the statements
// the engine ran (statementRecorder.h) - the login's (vs_replay), a posted
// round's (engineSetAnchor, vs_engine_set) - or do a round's work the plain
// way (workAnchor, vs_plain); and the login's critical path (critical_s,
// vs_critical), made of that replay and of the wire's (wireReplay.h).
#ifndef IMBENCH_SESSION_ANCHORS_H
#define IMBENCH_SESSION_ANCHORS_H

#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "statementRecorder.h"
#include "support/callRecord.h"
#include "support/serviceData.h"

namespace imsdk {
class cacheMgr;
}

namespace sessionbench {

using imsdk::cacheMgr;

// The user's four files as plain SQLite on plain files of their names in a
// fresh folder under the benchmark's root, one connection each, through
// vfs (null: the default, which counts their syncs); each statement text
// is prepared once and kept while this lives. The folder goes with it.
class plainFiles {
 public:
  explicit plainFiles(const std::string& name, const char* vfs = nullptr);
  ~plainFiles();
  plainFiles(const plainFiles&) = delete;
  plainFiles& operator=(const plainFiles&) = delete;

  sqlite3* db(int f) { return m_dbs[f]; }
  // The statement of text on file f, prepared at its first use; null when
  // it does not prepare.
  sqlite3_stmt* statement(int f, const std::string& text);
  // The CREATE text of the table called name on the connection from (empty
  // without one): read where that connection may be used.
  static std::string tableText(sqlite3* from, const std::string& name);
  // Runs sql (a table's CREATE text) on file f.
  void makeTable(int f, const std::string& sql);
  // Runs the statements in order, each stepped to its end; the wall time
  // from the first to the last, and in beforeMark (when given) the wall time
  // from the first to the statement at mark, that one left out.
  double replay(const std::vector<recordedStatement>& statements, size_t mark = 0,
                double* beforeMark = nullptr);

 private:
  std::string m_folder;
  sqlite3* m_dbs[4] = {nullptr, nullptr, nullptr, nullptr};
  std::map<std::string, sqlite3_stmt*> m_prepared[4];
};

// ---- the login's anchors ---------------------------------------------------------------

// The statements of a login's pull: from the first on a message table
// (the first pulled batch's) to the end; the index of the first.
size_t pullStatementsBegin(const std::vector<recordedStatement>& statements);

// The index of the call whose reply ends the pull's first batch: the last
// of the message fetches, from the first on, of the conversations whose
// rows the first stored batch holds (the pull's statements up to the first
// recent contact written, which ends a batch).
size_t firstBatchEnd(const std::vector<imtest::callRecord>& calls,
                     const std::vector<recordedStatement>& statements, size_t pullBegin);

// The fastest login the order of its steps allows with no time of the
// engine's own: the calls one at a time on one connection; the statements
// before the pull (the files' tables, the contacts' and groups' rows)
// stored beside the wire once the login's answer is in, up to the pull's
// first batch; then the pull's statements; never less than the whole wire.
double criticalPath(double wireAnswer, double wirePrefix, double wire, double replayBefore,
                    double replayAfter);

// ---- the posted messages' anchors -------------------------------------------------------

// What an anchor of the posted messages took: the wall time of its
// statements, its thread's CPU over them, the wall time inside the files'
// syncs, the syncs, and the bytes written to the files and their journals.
struct plainRound {
  double seconds = 0;
  double cpu = 0;
  double syncSeconds = 0;
  long syncs = 0;
  long long written = 0;

  void add(const plainRound& other) {
    seconds += other.seconds;
    cpu += other.cpu;
    syncSeconds += other.syncSeconds;
    syncs += other.syncs;
    written += other.written;
  }
};

// The first anchor of the posted messages: the work a round asks for,
// stated as what the files hold after it, done the plain way. Plain SQLite
// on plain files of its own that live as long as the benchmark, with the
// engine's table definitions (its tables grow round after round, as the
// engine's do); for each of the engine's batches of the round, one
// transaction per file, committed history, working set, main file, and in
// it: each message's row in the working and the history table; the
// conversation's settable mark and recent contact row written once, with
// the values its last message leaves; the working table cut back to its
// newest 3,000 rows whenever it holds more than 5,000 (one delete). Each
// statement prepared once; no read (the anchor knows its own rows).
class workAnchor {
 public:
  workAnchor(cacheMgr& cache, int64_t target);

  // The round's messages in batches of the given sizes (the rest in one).
  plainRound store(const std::vector<imtest::serviceData::message>& msgs,
                   const std::vector<size_t>& batches);

 private:
  static void run(sqlite3_stmt* st);
  void storeBatch(const std::vector<imtest::serviceData::message>& msgs, size_t from,
                  size_t to);

  // The working set's bounds (dbMessage's MSG_COUNT_HIGH_LEVEL and
  // MSG_COUNT_LOW_LEVEL).
  static const size_t kKeepAtMost = 5000;
  static const size_t kKeepAfterCut = 3000;

  plainFiles m_files;
  const int64_t m_target;
  sqlite3_stmt* m_rows[2] = {nullptr, nullptr};
  sqlite3_stmt* m_cut = nullptr;
  sqlite3_stmt* m_mark = nullptr;
  sqlite3_stmt* m_contact = nullptr;
  std::pair<sqlite3_stmt*, sqlite3_stmt*> m_commit[4];
  // The ids the working table holds, oldest first.
  std::deque<int64_t> m_kept;
};

// The second anchor of the posted messages: exactly the statements the
// engine ran on the user's files for a round of its own (recorded with
// their values, savepoints and transaction statements among them, from a
// round of another conversation that is not timed), replayed by plain
// SQLite on plain files of its own that live as long as the benchmark,
// each text prepared once. Its tables grow as that conversation's do.
class engineSetAnchor {
 public:
  engineSetAnchor(cacheMgr& cache, int64_t target);
  plainRound replay(const std::vector<recordedStatement>& statements);

 private:
  plainFiles m_files;
};

}  // namespace sessionbench

#endif
