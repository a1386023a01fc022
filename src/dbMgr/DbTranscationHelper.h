// DbTranscationHelper: scoped transaction on a dbUtils connection. Only the
// outermost helper of a connection owns the transaction: a helper created
// while one is open joins it and neither commits nor rolls back. A failed
// statement inside the scope undoes nothing (rows written before it stay),
// and a COMMIT that fails is rolled back and reported by commit().
#ifndef IMSDK_DBMGR_DBTRANSCATIONHELPER_H
#define IMSDK_DBMGR_DBTRANSCATIONHELPER_H

namespace imsdk {

class dbUtils;

class DbTranscationHelper {
 public:
  // Begins a transaction on pUtils (may be null: does nothing).
  explicit DbTranscationHelper(dbUtils* pUtils);
  // Commits when this helper owns an uncommitted transaction.
  ~DbTranscationHelper();

  // Ends the owned transaction now; later calls return the same result.
  // True for a helper that joined an outer transaction or has none.
  bool commit();
  bool isOwner() const { return m_bOwner; }

  DbTranscationHelper(const DbTranscationHelper&) = delete;
  DbTranscationHelper& operator=(const DbTranscationHelper&) = delete;

 private:
  dbUtils* m_pUtils;
  bool m_bOwner;
  bool m_bDone;
  bool m_bResult;
};

}  // namespace imsdk

#endif
