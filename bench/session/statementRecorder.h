// The engine's statements on the user's four files, recorded while it
// runs: each with its file and the values bound to it, as SQLite's trace
// shows them, for the anchors (anchors.h) to replay and for the counts a
// run may write out.
#ifndef IMBENCH_SESSION_STATEMENTRECORDER_H
#define IMBENCH_SESSION_STATEMENTRECORDER_H

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sessionbench {

// One value bound to a statement, as SQLite's expanded text shows it.
struct boundValue {
  int type = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or NULL
  int64_t integer = 0;
  double real = 0;
  std::string bytes;
};

// One statement the engine ran on one of the user's four files, with the
// values bound to it.
struct recordedStatement {
  int file = 0;
  std::string text;
  std::vector<boundValue> values;
};

// The user's files, by their names; a statement of any other file is not
// recorded.
extern const char* const kUserFiles[4];

// The user's files by their places in kUserFiles.
enum userFile { mainFile = 0, membersFile = 1, workingFile = 2, historyFile = 3 };

// Records what the engine runs on the user's files while it lives, each
// statement with its file and values, in one of two ways: the connections
// the process opens meanwhile that hold one of those files (a login's; an
// extension SQLite loads into each new connection), or connections open
// already that attach() names (a message round's). theWork leaves out the
// engine's savepoints and settings; everything keeps each statement but
// the lines SQLite traces for a trigger's body, which the trigger runs
// again wherever the statement is run.
class statementRecorder {
 public:
  enum kept { theWork, everything };
  explicit statementRecorder(kept what = theWork);
  ~statementRecorder();
  statementRecorder(const statementRecorder&) = delete;
  statementRecorder& operator=(const statementRecorder&) = delete;

  // Traces db, open already, as the user's file f; from the thread that
  // uses the connection (a connection without SQLite's mutex).
  static void attach(sqlite3* db, int f);
  static void detach(sqlite3* db);

  // What was recorded so far, taken out.
  std::vector<recordedStatement> take();

 private:
  // SQLite's hook for each new connection: traced when it holds one of
  // the user's files.
  static int opened(sqlite3* db, char**, const void*);
  bool skipped(const char* text) const;
  // SQLite's trace of one statement: kept with its file and values.
  static int traced(unsigned, void* file, void* p, void*);

  static std::atomic<statementRecorder*> m_active;
  const kept m_what;
  std::mutex m_lock;
  std::vector<recordedStatement> m_statements;
};

// The statements of a recorded round by their texts: how often each ran,
// per message of the round, most frequent first; written to the file
// IM_BENCH_STATEMENTS names (appended), if any.
void writeStatementCounts(const std::vector<recordedStatement>& statements, size_t messages,
                          const char* title);

}  // namespace sessionbench

#endif
