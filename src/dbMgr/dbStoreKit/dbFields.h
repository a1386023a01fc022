// dbFields: binds a row's values to a statement and reads consecutive
// columns back into a row, one overload per field type, so that each table
// store states its column order once as a list of fields.
// Lists of texts travel as one text, every item followed by ";".
#ifndef IMSDK_DBMGR_DBSTOREKIT_DBFIELDS_H
#define IMSDK_DBMGR_DBSTOREKIT_DBFIELDS_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "common/tools.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbDataReader.h"

namespace imsdk {
namespace dbfields {

inline bool bindOne(dbCommand& c, int i, int64 v) { return c.bindParam(i, v); }
inline bool bindOne(dbCommand& c, int i, int32 v) { return c.bindParam(i, v); }
inline bool bindOne(dbCommand& c, int i, int16 v) {
  return c.bindParam(i, static_cast<int32>(v));
}
inline bool bindOne(dbCommand& c, int i, int8 v) {
  return c.bindParam(i, static_cast<int32>(v));
}
inline bool bindOne(dbCommand& c, int i, const std::string& v) { return c.bindParam(i, v); }
inline bool bindOne(dbCommand& c, int i, const std::vector<std::string>& v) {
  return c.bindParam(i, tools::vector_String_To_String(v));
}

// Binds the values to the placeholders 1, 2, ... in order; false at the
// first binding SQLite refuses.
template <class... V>
bool bindAll(dbCommand& c, const V&... values) {
  int i = 0;
  return (bindOne(c, ++i, values) && ...);
}

// A NULL text (or list) leaves the field unchanged; numbers read NULL as 0.
template <class T>
inline void readOne(dbDataReader& r, int col, T& v) {
  r.getColumnValue(col, v);
}
inline void readOne(dbDataReader& r, int col, std::vector<std::string>& v) {
  if (r.getColumnType(col) == SQLITE_DATATYPE_NULL) return;
  std::string text;
  r.getColumnValue(col, text);
  v = tools::String_To_vector_String(text);
}

// Reads the columns first, first + 1, ... into the fields in order.
template <class... F>
void readSeq(dbDataReader& r, int first, F&... fields) {
  int col = first;
  (readOne(r, col++, fields), ...);
}

}  // namespace dbfields
}  // namespace imsdk

#endif
