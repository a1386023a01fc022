// fieldListReader: reads the body of one record's field list
// (IM_FIELDS_<record>, recScheme.h), one string per source line without
// the continuation backslashes: its rows F(type, name, default, flag, dump,
// reset), each on one line and possibly wrapped in IM_NEWER_ROW(...), and
// the block comments that give each row its meaning (after the row on its
// line, or right above it). The rows of the older core alone
// (IM_OLDER_ROW(...)) and their comments are skipped.
#ifndef IMSDK_TOOLS_FIELDLISTREADER_H
#define IMSDK_TOOLS_FIELDLISTREADER_H

#include <string>
#include <vector>

#include "recordDeclarations.h"

namespace imsdk {

class fieldListReader {
 public:
  explicit fieldListReader(const std::vector<std::string>& body) : m_body(body) {}

  // The fields, or false with the body line (from 0) and what is wrong.
  bool read(std::vector<fieldDecl>& fields, size_t& line, std::string& what);

 private:
  bool next();
  bool item(std::vector<fieldDecl>& fields);
  bool comment(std::vector<fieldDecl>& fields);
  bool olderRow();
  bool row(std::vector<fieldDecl>& fields);
  bool closing(char c);
  bool fail(const char* what);

  const std::vector<std::string>& m_body;
  size_t m_line = 0;
  size_t m_col = 0;
  std::string m_pending;                 // a comment waiting for its row
  size_t m_rowLine = std::string::npos;  // the line the last row ended on
  size_t m_lastRow = std::string::npos;  // that row's index, unless the older core's
  std::string m_what;
};

}  // namespace imsdk

#endif
