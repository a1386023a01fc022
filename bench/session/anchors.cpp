// The session benchmark's anchors: plain SQLite on plain files, the
// login's critical path, and the posted messages' two anchors.
#include "anchors.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "APService.h"
#include "cacheMgr/cacheMgr.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbUtils.h"
#include "logic/sync/slowDisk.h"
#include "measures.h"
#include "sessionWorld.h"

namespace sessionbench {

namespace {

// Measures work() as a plainRound (on this thread).
template <class Work>
plainRound measured(Work work) {
  plainRound round;
  // The slowdisk figures are running totals, so each is read before and after the work and the
  // round keeps the difference. The CPU clock counts the calling thread alone, which is why work()
  // has to do everything on this thread.
  const long syncsBefore = slowdisk::syncs();
  const double syncTimeBefore = slowdisk::syncSeconds();
  const long long writtenBefore = slowdisk::writtenBytes();
  const double cpuBefore = threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const auto begin = clock_type::now();
  work();
  round.seconds = secondsSince(begin, clock_type::now());
  round.cpu = threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
  round.syncs = slowdisk::syncs() - syncsBefore;
  round.syncSeconds = slowdisk::syncSeconds() - syncTimeBefore;
  round.written = slowdisk::writtenBytes() - writtenBefore;
  return round;
}

// Makes conversation target's tables in an anchor's files as the engine's
// files define them (its marks and recent contacts in the main file, its
// table in the working and the history file), with its marks row and its
// recent contact row empty, as the engine's are before a round.
void makeConversation(plainFiles& files, cacheMgr& cache, int64_t target) {
  // The same name and definition serve the working and the history file, so one CREATE text is
  // read for the conversation and run on both.
  const std::string table = dbMessage::tableName(target);
  // The engine's connections are its store sequence's alone (no SQLite
  // mutex): their definitions are read there, the anchor's tables made here.
  std::string sql[4];
  cache.onStores([&] {
    sql[0] = plainFiles::tableText(cache.getDbUtils()->handle(), "im_msgHelper");
    sql[1] = plainFiles::tableText(cache.getDbUtils()->handle(), "im_reContact");
    sql[2] = plainFiles::tableText(cache.getMsgDbUtils()->handle(), table);
    return true;
  });
  files.makeTable(mainFile, sql[0]);
  files.makeTable(mainFile, sql[1]);
  files.makeTable(workingFile, sql[2]);
  files.makeTable(historyFile, sql[2]);
  const std::string id = std::to_string(target);
  // The anchor's later statements on this table and on im_reContact are updates. Without these two
  // rows they would match nothing, and the round would be timed without its writes to the main
  // file.
  sqlite3_exec(
      files.db(mainFile),
      ("insert into im_msgHelper(targetID,maxReadedID,maxCansetReaded,backUp1) values(" + id +
       ",0,0,0)")
          .c_str(),
      nullptr, nullptr, nullptr);
  sqlite3_exec(files.db(mainFile),
               ("insert into im_reContact(targetID) values(" + id + ")").c_str(), nullptr,
               nullptr, nullptr);
}

}  // namespace

// ---- plain SQLite on plain files ---------------------------------------------------------

plainFiles::plainFiles(const std::string& name, const char* vfs)
    : m_folder(root().path + name + "/") {
  // A folder left by an earlier run goes first, since CREATE fails on a table that already exists
  // and old rows would make the files larger than a fresh start. Two objects alive under one name
  // would therefore delete each other's files.
  removeTree(m_folder);
  mkdir(m_folder.c_str(), 0700);
  for (int f = 0; f < 4; ++f) {
    // As the engine's connections to the user's files: used by one
    // thread, without SQLite's mutex; temporary tables and sorts in
    // memory.
    sqlite3_open_v2((m_folder + kUserFiles[f]).c_str(), &m_dbs[f],
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, vfs);
    sqlite3_exec(m_dbs[f], "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
  }
}

plainFiles::~plainFiles() {
  for (int f = 0; f < 4; ++f) {
    // Statements are finalized before their connection is closed, because sqlite3_close refuses
    // with SQLITE_BUSY while one is left. A text that did not prepare is held as null, which
    // sqlite3_finalize ignores.
    for (auto& p : m_prepared[f]) sqlite3_finalize(p.second);
    sqlite3_close(m_dbs[f]);
  }
  removeTree(m_folder);
}

sqlite3_stmt* plainFiles::statement(int f, const std::string& text) {
  // The reference is to the map's own slot, so the prepare below stores its result for the next
  // call. The maps are kept per file because a statement belongs to the connection it was prepared
  // on. A failed prepare leaves the slot null and is tried again at the next call.
  sqlite3_stmt*& st = m_prepared[f][text];
  if (st == nullptr) sqlite3_prepare_v2(m_dbs[f], text.c_str(), -1, &st, nullptr);
  return st;
}

std::string plainFiles::tableText(sqlite3* from, const std::string& name) {
  std::string sql;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(from, "select sql from sqlite_master where name = ?", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  // The text is copied here because SQLite's pointer is valid only until the statement is stepped
  // again or finalized.
  if (sqlite3_step(st) == SQLITE_ROW)
    sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  return sql;
}

void plainFiles::makeTable(int f, const std::string& sql) {
  if (!sql.empty()) sqlite3_exec(m_dbs[f], sql.c_str(), nullptr, nullptr, nullptr);
}

double plainFiles::replay(const std::vector<recordedStatement>& statements, size_t mark,
                          double* beforeMark) {
  const auto begin = clock_type::now();
  for (size_t at = 0; at < statements.size(); ++at) {
    const recordedStatement& r = statements[at];
    // The time is taken before the statement at mark is prepared or run, and before it can be
    // skipped. With mark 3, beforeMark covers statements 0, 1 and 2.
    if (beforeMark != nullptr && at == mark)
      *beforeMark = secondsSince(begin, clock_type::now());
    sqlite3_stmt* stmt = statement(r.file, r.text);
    // A text that does not prepare is passed over and the replay goes on with the next one.
    if (stmt == nullptr) continue;
    for (size_t i = 0; i < r.values.size(); ++i) {
      const boundValue& v = r.values[i];
      // SQLite numbers parameters from 1, so values[0] goes to parameter 1. This name hides the
      // loop's index within the block.
      const int at = static_cast<int>(i) + 1;
      switch (v.type) {
        case SQLITE_INTEGER: sqlite3_bind_int64(stmt, at, v.integer); break;
        case SQLITE_FLOAT: sqlite3_bind_double(stmt, at, v.real); break;
        case SQLITE_TEXT:
          // SQLITE_STATIC spares a copy: the bytes belong to the recorded statement, which
          // outlives the step, and the bindings are cleared afterwards. The explicit length keeps
          // zero bytes inside the text.
          sqlite3_bind_text(stmt, at, v.bytes.data(), static_cast<int>(v.bytes.size()),
                            SQLITE_STATIC);
          break;
        case SQLITE_BLOB:
          sqlite3_bind_blob(stmt, at, v.bytes.data(), static_cast<int>(v.bytes.size()),
                            SQLITE_STATIC);
          break;
        default: sqlite3_bind_null(stmt, at); break;
      }
    }
    // Rows are fetched and dropped, so a recorded query costs its full read. The loop ends on
    // completion and on an error alike.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    // The reset ends the statement's read, which could otherwise hold its lock on the file. It
    // leaves the bindings in place, so they are cleared separately and no pointer or value carries
    // over to the next use of the same text.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
  const double took = secondsSince(begin, clock_type::now());
  // The loop never reaches a mark at or past the end, so the whole replay counts as before it.
  // This is the case when pullStatementsBegin finds no pull.
  if (beforeMark != nullptr && mark >= statements.size()) *beforeMark = took;
  return took;
}

// ---- the login's anchors ---------------------------------------------------------------

size_t pullStatementsBegin(const std::vector<recordedStatement>& statements) {
  // The name for target 0 without its last character is the part shared by the message tables, and
  // finding it in a text marks a statement on one of them.
  const std::string table = dbMessage::tableName(0);
  const std::string prefix = table.substr(0, table.size() - 1);
  for (size_t i = 0; i < statements.size(); ++i)
    if (statements[i].text.find(prefix) != std::string::npos) return i;
  return statements.size();
}

size_t firstBatchEnd(const std::vector<imtest::callRecord>& calls,
                     const std::vector<recordedStatement>& statements, size_t pullBegin) {
  const std::string table = dbMessage::tableName(0);
  const std::string prefix = table.substr(0, table.size() - 1);
  std::set<int64_t> batch;
  // Collects the conversations of the first stored batch: the digits after the prefix in each
  // statement are read as the target's number, up to the first statement that names im_reContact.
  for (size_t i = pullBegin; i < statements.size(); ++i) {
    const std::string& text = statements[i].text;
    if (text.find("im_reContact") != std::string::npos) break;
    const size_t at = text.find(prefix);
    if (at != std::string::npos)
      batch.insert(strtoll(text.c_str() + at + prefix.size(), nullptr, 10));
  }
  // calls.size() stands for no fetch found yet, and is also the result when there is none.
  size_t end = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name != "getMessages") continue;
    const int64_t target =
        calls[i].args<com::yox::im::ap::APService_getMessages_args>().targetID;
    // The first fetch is accepted whatever its target; a later one must belong to the batch. With
    // batch {7, 8} and fetches for 7, 7, 8 and 9 at calls 3 to 6, the loop stops at call 6 and
    // returns 5.
    if (end != calls.size() && batch.count(target) == 0) break;
    end = i;
  }
  return end;
}

double criticalPath(double wireAnswer, double wirePrefix, double wire, double replayBefore,
                    double replayAfter) {
  // With wireAnswer 0.1, wirePrefix 0.5, wire 0.9, replayBefore 0.2 and replayAfter 0.3, the pull
  // can start at max(0.5, 0.3) = 0.5 and end at 0.8, so the whole wire decides: 0.9. With
  // replayAfter 0.6 the result is 1.1.
  return std::max(std::max(wirePrefix, wireAnswer + replayBefore) + replayAfter, wire);
}

// ---- the posted messages' anchors -------------------------------------------------------

workAnchor::workAnchor(cacheMgr& cache, int64_t target) : m_files("work"), m_target(target) {
  // The tables have to exist before the statements below are prepared, since SQLite checks table
  // and column names at that point.
  makeConversation(m_files, cache, target);
  const std::string table = dbMessage::tableName(target);
  const std::string columns =
      "(toUserID,fromeUserID,body,msgType,msgID,lastMsgID,time_,burnAfterReading,status,"
      "targetID,msgProperties,year_,mon,day_,limitRange,formate,activeType,relatedMsgID,"
      "localID,relatedUsers,sourceID) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  m_rows[0] = m_files.statement(workingFile, "insert into " + table + columns);
  m_rows[1] = m_files.statement(historyFile, "insert into " + table + columns);
  m_cut = m_files.statement(workingFile, "delete from " + table + " where msgID <= ?");
  m_mark = m_files.statement(mainFile,
                             "update im_msgHelper set maxCansetReaded = ? where targetID = ?");
  m_contact =
      m_files.statement(mainFile,
                        "update im_reContact set lastMsgid = ?,time = ?,type = ?,top = "
                        "?,whereFrom = ?,msgType = ?,activeType = ?,lastMsg = ?,msgProp = ? "
                        "where targetID = ?");
  for (int f : {mainFile, workingFile, historyFile})
    m_commit[f] = {m_files.statement(f, "BEGIN"), m_files.statement(f, "COMMIT")};
}

plainRound workAnchor::store(const std::vector<imtest::serviceData::message>& msgs,
                             const std::vector<size_t>& batches) {
  return measured([&] {
    size_t from = 0;
    for (size_t b = 0; from < msgs.size(); ++b) {
      // Ten messages with batches {4, 3} are stored as 0-4, 4-7 and 7-10, the upper end excluded.
      // A size of 0 is raised to 1 below so that the loop advances, and a size beyond the messages
      // left is cut to them.
      const size_t size = b < batches.size() ? batches[b] : msgs.size() - from;
      const size_t to = std::min(msgs.size(), from + std::max<size_t>(1, size));
      storeBatch(msgs, from, to);
      from = to;
    }
  });
}

// One step is enough because the statements run here return no rows. The reset readies the
// statement for its next use but keeps its bindings.
void workAnchor::run(sqlite3_stmt* st) {
  sqlite3_step(st);
  sqlite3_reset(st);
}

// Needs from < to, as the mark and the recent contact are taken from msgs[to - 1]; store() keeps
// to that.
void workAnchor::storeBatch(const std::vector<imtest::serviceData::message>& msgs, size_t from,
                            size_t to) {
  for (int f : {mainFile, workingFile, historyFile}) run(m_commit[f].first);
  for (size_t i = from; i < to; ++i) {
    const auto& m = msgs[i];
    for (sqlite3_stmt* st : m_rows) {
      sqlite3_bind_int64(st, 1, m.receTargetID);
      sqlite3_bind_int64(st, 2, m.sendUserID);
      // The strings are bound without a copy: msgs holds them past the step, and each parameter is
      // bound again before the statement's next one.
      sqlite3_bind_text(st, 3, m.message.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(st, 4, m.messageType);
      sqlite3_bind_int64(st, 5, m.messageID);
      sqlite3_bind_int64(st, 6, m.lastMessageID);
      sqlite3_bind_int64(st, 7, m.sendTime);
      sqlite3_bind_int(st, 8, 0);
      sqlite3_bind_int(st, 9, 4);
      sqlite3_bind_int64(st, 10, m_target);
      sqlite3_bind_text(st, 11, m.msgProperties.c_str(), -1, SQLITE_STATIC);
      for (int col = 12; col <= 14; ++col) sqlite3_bind_int(st, col, 1);
      sqlite3_bind_text(st, 15, "", -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 16, m.format.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(st, 17, m.activeType);
      sqlite3_bind_int64(st, 18, m.relatedMsgID);
      sqlite3_bind_int64(st, 19, 0);
      sqlite3_bind_text(st, 20, "", -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 21, m.sourceID.c_str(), -1, SQLITE_STATIC);
      run(st);
    }
    m_kept.push_back(m.messageID);
    // At 5,001 ids the cut is 2,001: the rows up to id m_kept[2000] are deleted and 3,000 stay.
    // The delete goes by msgID, so m_kept matches the table only while ids arrive in ascending
    // order. The history table is not cut.
    if (m_kept.size() > kKeepAtMost) {
      // The rows older than the newest kKeepAfterCut go.
      const size_t cut = m_kept.size() - kKeepAfterCut;
      sqlite3_bind_int64(m_cut, 1, m_kept[cut - 1]);
      run(m_cut);
      m_kept.erase(m_kept.begin(), m_kept.begin() + static_cast<long>(cut));
    }
  }
  const auto& m = msgs[to - 1];
  sqlite3_bind_int64(m_mark, 1, m.messageID);
  sqlite3_bind_int64(m_mark, 2, m_target);
  run(m_mark);
  sqlite3_bind_int64(m_contact, 1, m.messageID);
  sqlite3_bind_int64(m_contact, 2, m.sendTime);
  sqlite3_bind_int(m_contact, 3, 1);
  sqlite3_bind_int(m_contact, 4, 0);
  sqlite3_bind_text(m_contact, 5, "", -1, SQLITE_STATIC);
  sqlite3_bind_int(m_contact, 6, m.messageType);
  sqlite3_bind_int(m_contact, 7, m.activeType);
  sqlite3_bind_text(m_contact, 8, m.message.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(m_contact, 9, m.msgProperties.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_int64(m_contact, 10, m_target);
  run(m_contact);
  // The main file commits last, so its mark and recent contact are not on disk ahead of the
  // message rows they refer to.
  for (int f : {historyFile, workingFile, mainFile}) run(m_commit[f].second);
}

engineSetAnchor::engineSetAnchor(cacheMgr& cache, int64_t target) : m_files("engineset") {
  makeConversation(m_files, cache, target);
  // The engine's group files, set as it sets them.
  for (int f = 0; f < 4; ++f)
    sqlite3_exec(m_files.db(f), "PRAGMA cache_spill=OFF", nullptr, nullptr, nullptr);
}

// The recording brings its own transaction statements, so none are opened here. The time replay()
// returns is dropped, as measured() takes its own around the call.
plainRound engineSetAnchor::replay(const std::vector<recordedStatement>& statements) {
  return measured([&] { m_files.replay(statements); });
}

}  // namespace sessionbench
