// recordDeclarations: a reader of the record headers' declarations, the
// field lists of recScheme.h and the two hand-written bases.
#include "recordDeclarations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "fieldListReader.h"
#include "sourceText.h"

namespace imsdk {

namespace {

// Turns the record headers into families of records by matching source lines, without a real C++
// parser. read lists and sorts the headers, and readFamily loads each one, takes the hand-written
// bases first and then each field list in file order. For a list, macroBody strips the macro down
// to its rows, fieldListReader parses them, and baseOf looks below the macro for the class that
// decides the record's kind. The first failure stops the whole read and leaves its message in
// m_error.
const char kFieldsMark[] = "#define IM_FIELDS_";
// The bases written by hand in recBase.h, whose members are plain lines.
const char* const kBases[] = {"_sdkcmd_base", "_sdkrespcmd_base"};

bool isComment(const std::string& line) { return startsWith(trimmed(line), "//"); }

// The text of a "//" comment line; a separator line ("// ---- ...") has none.
std::string commentText(const std::string& line) {
  // Cutting two characters is sound only because callers pass lines that isComment accepted, which
  // start with "//" once trimmed.
  std::string text = trimmed(trimmed(line).substr(2));
  return startsWith(text, "----") ? "" : text;
}

// The comment lines right above line at, as one line.
std::string commentAbove(const std::vector<std::string>& lines, size_t at) {
  // Here at may equal lines.size(), since only lines below it are read. A blank line ends the walk
  // upwards.
  size_t from = at;
  while (from > 0 && isComment(lines[from - 1])) from--;
  std::string text;
  for (size_t i = from; i < at; i++) text += " " + commentText(lines[i]);
  return oneLine(text);
}

// The file's first comment: its leading comment lines.
std::string firstComment(const std::vector<std::string>& lines) {
  size_t end = 0;
  while (end < lines.size() && isComment(lines[end])) end++;
  return commentAbove(lines, end);
}

// The macro body of a field list that begins at lines[at], one string per
// line without the continuation backslashes; at ends on its last line.
std::vector<std::string> macroBody(const std::vector<std::string>& lines, size_t& at) {
  std::vector<std::string> body;
  for (size_t i = at; i < lines.size(); i++) {
    std::string line = lines[i];
    // The first line must contain "(F)", which readRecord checks beforehand. What follows it
    // becomes body[0], even when empty, so body indexes stay aligned with source lines.
    if (i == at) line = line.substr(line.find("(F)") + 3);
    const bool more = !line.empty() && line.back() == '\\';
    if (more) line.pop_back();
    body.push_back(line);
    // Moving at along lets readFamily's loop resume after the macro: a list on indexes 10 to 12
    // leaves at as 12, and the loop's at++ goes on to 13.
    at = i;
    if (!more) break;
  }
  return body;
}

// The base that the class or struct name derives from ("" for none), read
// from its declaration at or after line from; false when there is none.
bool baseOf(const std::vector<std::string>& lines, size_t from, const std::string& name,
            std::string& base) {
  // Group 4 is the base without its imsdk:: prefix: "class a : public imsdk::b {" gives b. The \b
  // keeps a name from matching a longer one that begins with it.
  const std::regex declaration("^(class|struct) " + name +
                               R"(\b(\s*:\s*public\s+(imsdk::)?(\w+))?.*)");
  // Stopping at the next field list keeps a record without a class from taking a later record's
  // declaration.
  for (size_t i = from; i < lines.size() && !startsWith(lines[i], kFieldsMark); i++) {
    std::smatch m;
    if (!std::regex_match(lines[i], m, declaration)) continue;
    base = m[4].str();
    return true;
  }
  return false;
}

}  // namespace

bool recordDeclarations::read(const std::string& sourceDir) {
  // A repeated read starts afresh. After a failure, the families finished before it remain.
  m_families.clear();
  std::vector<std::string> files;
  for (const char* folder : {"src/cmd", "src/plugin"}) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(sourceDir + "/" + folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (startsWith(name, "rec") && entry.path().extension() == ".h") names.push_back(name);
    }
    if (ec) return fail(std::string(folder), 0, "cannot be listed: " + ec.message());
    // Directory iteration has no specified order, so sorting keeps the output the same between
    // runs.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) files.push_back(std::string(folder) + "/" + name);
  }
  for (const std::string& file : files)
    if (!readFamily(sourceDir, file)) return false;
  return true;
}

// The pointer leads into m_families, so it is valid only until the next read.
const recordDecl* recordDeclarations::find(const std::string& name) const {
  for (const familyDecl& family : m_families)
    for (const recordDecl& record : family.records)
      if (record.name == name) return &record;
  return nullptr;
}

bool recordDeclarations::readFamily(const std::string& sourceDir, const std::string& file) {
  std::ifstream in(sourceDir + "/" + file);
  if (!in) return fail(file, 0, "cannot be read");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  familyDecl family{file, firstComment(lines), {}};
  if (!readBases(lines, family)) return false;
  for (size_t at = 0; at < lines.size(); at++)
    if (startsWith(lines[at], kFieldsMark) && !readRecord(lines, at, family)) return false;
  // A header that yields no record is dropped along with its first comment.
  if (!family.records.empty()) m_families.push_back(family);
  return true;
}

bool recordDeclarations::readRecord(const std::vector<std::string>& lines, size_t& at,
                                    familyDecl& family) {
  const size_t first = at;
  const std::string& define = lines[first];
  const size_t open = define.find("(F)");
  if (open == std::string::npos)
    return fail(family.file, first + 1, "a field list without (F)");
  recordDecl record;
  // sizeof counts the terminating null, hence the - 1. The mark has 18 characters, so for "#define
  // IM_FIELDS_recFoo(F)" open is 24 and the name is the 6 characters from 18.
  record.name = define.substr(sizeof(kFieldsMark) - 1, open - (sizeof(kFieldsMark) - 1));
  record.file = family.file;
  record.comment = commentAbove(lines, first);
  const std::vector<std::string> body = macroBody(lines, at);
  size_t line = 0;
  std::string what;
  if (!fieldListReader(body).read(record.fields, line, what))
    return fail(family.file, first + 1 + line, what);
  if (!baseOf(lines, at + 1, record.name, record.base))
    return fail(family.file, first + 1, "no class or struct " + record.name + " follows");
  // Only the direct base is compared, so a record deriving from another request is "derived".
  record.kind = record.base.empty()        ? "value"
                : record.base == kBases[0] ? "request"
                : record.base == kBases[1] ? "response"
                                           : "derived";
  family.records.push_back(record);
  return true;
}

bool recordDeclarations::readBases(const std::vector<std::string>& lines, familyDecl& family) {
  // A member is collected only if its line has braces and a trailing comment: "  int a{0};  //
  // count" gives type int, name a and comment "count".
  const std::regex member(R"(^\s+([\w:<>]+)\s+(\w+)\{[^}]*\};\s*//\s*(.*)$)");
  for (const char* name : kBases) {
    const std::string opening = std::string("class ") + name;
    auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return startsWith(line, opening + " ") || line == opening;
    });
    // A header without these classes is normal, not an error.
    if (at == lines.end()) continue;
    recordDecl record;
    record.name = name;
    record.file = family.file;
    record.kind = "base";
    record.comment = commentAbove(lines, static_cast<size_t>(at - lines.begin()));
    if (!baseOf(lines, static_cast<size_t>(at - lines.begin()), name, record.base))
      return fail(family.file, static_cast<size_t>(at - lines.begin()) + 1, "unreadable base");
    // The class ends at a line that is exactly "};", so an indented one does not stop the scan.
    for (auto it = at; it != lines.end() && *it != "};"; ++it) {
      std::smatch m;
      if (std::regex_match(*it, m, member))
        record.fields.push_back(fieldDecl{m[1].str(), m[2].str(), "", "PLAIN", m[3].str()});
    }
    family.records.push_back(record);
  }
  return true;
}

bool recordDeclarations::fail(const std::string& file, size_t line, const std::string& what) {
  m_error = file + (line != 0 ? ":" + std::to_string(line) : "") + ": " + what;
  return false;
}

}  // namespace imsdk
