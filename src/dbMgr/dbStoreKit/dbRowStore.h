// dbRowStore: what every typed table store shares on top of Database:
// construction over a borrowed connection, statements run with bound
// values, batches inside one transaction, row loops and the insert-or-
// update split of the "set" operations. Stores supply their statement
// texts, their column lists and their `request` (a dbRequestTable).
#ifndef IMSDK_DBMGR_DBSTOREKIT_DBROWSTORE_H
#define IMSDK_DBMGR_DBSTOREKIT_DBROWSTORE_H

#include <string>
#include <vector>

#include "dbMgr/Database.h"
#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

class dbRowStore : public Database {
 public:
  ~dbRowStore() override;

  // True while the store has an open connection and a usable table name.
  bool hasDb() { return usableDb() != nullptr; }

 protected:
  // Keeps the texts and the connection (may be null) and creates the table
  // and its indexes when missing.
  dbRowStore(dbUtils* db, const std::string& table, const std::string& createSql,
             const std::string& index);

  // text with its first "%s" replaced by the table name.
  std::string sql(const char* text) const;

  // Runs text once after bind(cmd) bound its values: 1 when the statement
  // ran to completion, 0 otherwise or without a connection.
  template <class Bind>
  int runOne(const std::string& text, Bind bind) {
    dbUtils* db = usableDb();
    if (db == nullptr) return 0;
    dbCommand cmd(db, text.c_str());
    return bind(cmd) && cmd.excute() ? 1 : 0;
  }

  // The batch rule: one transaction around the whole batch, text prepared
  // once and run for each record in order after bind(cmd, record); the
  // first record that fails ends the batch with 0 and the records before it
  // stay written. 1 when every record ran, also for an empty batch; 0
  // without a connection.
  template <class Rec, class Bind>
  int runBatch(const std::string& text, const std::vector<Rec>& recs, Bind bind) {
    return runEach(text, recs, [&](dbCommand& cmd, const Rec& rec) {
      return bind(cmd, rec) && cmd.excute();
    });
  }

  // As runBatch, each row bound in place (dbCommand::excuteRow): bind may
  // bind only the record's own fields and temporaries, no text of its own
  // locals.
  template <class Rec, class Bind>
  int runBatchInPlace(const std::string& text, const std::vector<Rec>& recs, Bind bind) {
    return runEach(text, recs, [&](dbCommand& cmd, const Rec& rec) {
      return cmd.excuteRow([&](dbCommand& c) { return bind(c, rec); });
    });
  }

  // The batch rule of runBatch, each record run by run(cmd, record).
  template <class Rec, class Run>
  int runEach(const std::string& text, const std::vector<Rec>& recs, Run run) {
    dbUtils* db = usableDb();
    if (db == nullptr) return 0;
    if (recs.empty()) return 1;
    DbTranscationHelper tx(db, DbTranscationHelper::commitOnExit);
    dbCommand cmd(db, text.c_str());
    int ok = 1;
    for (const Rec& rec : recs) {
      if (!run(cmd, rec)) {
        ok = 0;
        break;
      }
    }
    cmd.clear();
    return tx.commit() ? ok : 0;
  }

  // Runs the query text after bind(cmd) and calls row(reader) for every
  // row. The number of rows, -1 without a connection or when the values
  // cannot be bound.
  template <class Bind, class Row>
  int eachRow(const std::string& text, Bind bind, Row row) {
    dbUtils* db = usableDb();
    if (db == nullptr) return -1;
    dbCommand cmd(db, text.c_str());
    if (!bind(cmd)) return -1;
    dbDataReader reader = cmd.excuteReader();
    int n = 0;
    for (; reader.read(); ++n) row(reader);
    return n;
  }
  template <class Row>
  int eachRow(const std::string& text, Row row) {
    return eachRow(
        text, [](dbCommand&) { return true; }, row);
  }

  // The "set" of a batch: records for which isStored(record) holds go to
  // update, the others to insert; the inserts run first. 1 when both
  // batches were written, 0 when one failed or without a connection.
  template <class Rec, class Stored, class Insert, class Update>
  int setBatchBy(const std::vector<Rec>& recs, Stored isStored, Insert insert, Update update) {
    if (usableDb() == nullptr) return 0;
    std::vector<Rec> fresh, stored;
    for (const Rec& rec : recs) (isStored(rec) ? stored : fresh).push_back(rec);
    const bool inserted = fresh.empty() || insert(fresh) != 0;
    const bool updated = stored.empty() || update(stored) != 0;
    return inserted && updated ? 1 : 0;
  }
  // The same, a record being stored when count(type, key(record), 0) is at
  // least 1.
  template <class Rec, class Key, class Insert, class Update>
  int setBatch(eKeyType type, const std::vector<Rec>& recs, Key key, Insert insert,
               Update update) {
    return setBatchBy(
        recs, [&](const Rec& rec) { return count(type, key(rec), 0) >= 1; }, insert, update);
  }

  // The table's column names in order; empty when the table does not
  // exist. Lets the readers of older layouts see which layout a table
  // actually has.
  std::vector<std::string> tableColumns();
  // Position of name in columns (letter case ignored); -1 when absent.
  static int columnIndex(const std::vector<std::string>& columns, const char* name);
};

}  // namespace imsdk

#endif
