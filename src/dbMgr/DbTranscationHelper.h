// DbTranscationHelper: scoped transaction on a dbUtils connection, with
// its exit rule named at construction:
// - commitOnExit: leaving the scope commits (a failed statement inside the
//   scope undoes nothing: rows written before it stay);
// - rollbackOnExit: leaving the scope without commit() rolls everything
//   back (a crash does the same through the journal).
// Only the outermost guard owns the transaction: a guard created while the
// connection's transaction is open joins it (without a BEGIN) and neither
// commits nor rolls back. Callers that need a transaction of their own
// check isOwner(). A COMMIT that fails is rolled back and reported by
// commit().
#ifndef IMSDK_DBMGR_DBTRANSCATIONHELPER_H
#define IMSDK_DBMGR_DBTRANSCATIONHELPER_H

namespace imsdk {

class dbUtils;

class DbTranscationHelper {
 public:
  enum eExit { commitOnExit, rollbackOnExit };

  // Begins a transaction on pUtils (may be null: does nothing).
  DbTranscationHelper(dbUtils* pUtils, eExit onExit);
  // Ends an owned transaction that commit() has not ended, by the rule.
  ~DbTranscationHelper();

  // Commits the owned transaction now; later calls return the same
  // result. True for a guard that joined an outer transaction or has no
  // connection.
  bool commit();
  // Rolls the owned transaction back now, unless it has ended; nothing for
  // a guard that joined. Later commit() calls return false.
  void rollback();
  bool isOwner() const { return m_bOwner; }

  DbTranscationHelper(const DbTranscationHelper&) = delete;
  DbTranscationHelper& operator=(const DbTranscationHelper&) = delete;

 private:
  dbUtils* m_pUtils;
  eExit m_onExit;
  bool m_bOwner;
  bool m_bDone;
  bool m_bResult;
};

}  // namespace imsdk

#endif
