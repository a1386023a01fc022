// fieldListReader: a reader of one field list's rows and comments.
#include "fieldListReader.h"

#include "sourceText.h"

namespace imsdk {

namespace {

// The arguments of the call whose "(" is at text[open], split at the
// commas outside brackets; end is set past its ")". False when it does not
// close on this line.
bool callArguments(const std::string& text, size_t open, std::vector<std::string>& args,
                   size_t& end) {
  int depth = 0;
  std::string arg;
  for (size_t i = open; i < text.size(); i++) {
    const char c = text[i];
    if (c == '(' || c == '<') depth++;
    if (c == ')' || c == '>') depth--;
    if (depth == 0) {
      args.push_back(trimmed(arg));
      end = i + 1;
      return c == ')';
    }
    if (i == open) continue;
    if (c == ',' && depth == 1) {
      args.push_back(trimmed(arg));
      arg.clear();
    } else {
      arg += c;
    }
  }
  return false;
}

}  // namespace

// The fields, or false with the body line (from 0) and what is wrong.
bool fieldListReader::read(std::vector<fieldDecl>& fields, size_t& line, std::string& what) {
  for (m_line = 0; m_line < m_body.size(); m_line++) {
    for (m_col = 0; next();) {
      if (!item(fields)) {
        line = m_line;
        what = m_what;
        return false;
      }
    }
  }
  if (m_pending.empty()) return true;
  line = m_body.size() - 1;
  what = "a comment after the last row";
  return false;
}

// Skips blanks; false at the line's end.
bool fieldListReader::next() {
  const std::string& text = m_body[m_line];
  while (m_col < text.size() && (text[m_col] == ' ' || text[m_col] == '\t')) m_col++;
  return m_col < text.size();
}

bool fieldListReader::item(std::vector<fieldDecl>& fields) {
  const std::string& text = m_body[m_line];
  if (startsWith(text, "/*", m_col)) return comment(fields);
  if (startsWith(text, "IM_OLDER_ROW(", m_col)) return olderRow();
  if (startsWith(text, "IM_NEWER_ROW(", m_col)) {
    m_col += std::string("IM_NEWER_ROW(").size();
    if (!row(fields)) return false;
    return closing(')');
  }
  return row(fields);
}

// A block comment: the last row's when it starts on that row's line,
// else the next row's.
bool fieldListReader::comment(std::vector<fieldDecl>& fields) {
  const size_t startLine = m_line;
  std::string text;
  size_t from = m_col + 2;
  for (;;) {
    const std::string& line = m_body[m_line];
    const size_t close = line.find("*/", from);
    text += " " + line.substr(from, close == std::string::npos ? close : close - from);
    if (close != std::string::npos) {
      m_col = close + 2;
      break;
    }
    if (++m_line == m_body.size()) return fail("a comment that does not end");
    from = 0;
  }
  text = oneLine(text);
  if (startLine != m_rowLine) {
    m_pending = oneLine(m_pending + " " + text);
  } else if (m_lastRow < fields.size()) {
    fieldDecl& last = fields[m_lastRow];
    if (!last.comment.empty()) return fail("a row with a comment above and after it");
    last.comment = text;
  }
  // A comment after a row of the older core is that row's own.
  return true;
}

bool fieldListReader::olderRow() {
  std::vector<std::string> args;
  size_t end = 0;
  if (!callArguments(m_body[m_line], m_col + std::string("IM_OLDER_ROW").size(), args, end))
    return fail("a row of the older core that does not close on its line");
  m_col = end;
  m_pending.clear();
  m_rowLine = m_line;
  m_lastRow = std::string::npos;
  return true;
}

bool fieldListReader::row(std::vector<fieldDecl>& fields) {
  const std::string& text = m_body[m_line];
  std::vector<std::string> args;
  size_t end = 0;
  if (!startsWith(text, "F(", m_col) || !callArguments(text, m_col + 1, args, end))
    return fail("neither a row F(...) on one line nor a block comment");
  if (args.size() != 6) return fail("a row without its six columns");
  m_col = end;
  fields.push_back(fieldDecl{args[0], args[1], args[2], args[3], m_pending});
  m_pending.clear();
  m_rowLine = m_line;
  m_lastRow = fields.size() - 1;
  return true;
}

bool fieldListReader::closing(char c) {
  if (!next() || m_body[m_line][m_col] != c) return fail("a wrapper that does not close");
  m_col++;
  return true;
}

bool fieldListReader::fail(const char* what) {
  m_what = what;
  return false;
}

}  // namespace imsdk
