// recordDeclarations: reads the command records as their headers declare
// them (src/cmd/rec*.h, src/plugin/rec*.h): each record's field list
// (IM_FIELDS_<record>, recScheme.h), the comment above the list, the base
// its class derives from, and each field's comment, for the host's
// reference. The rows of the older core alone (IM_OLDER_ROW) are left out.
//
// A field's comment is the block comment on its row's line after the row,
// or else the block comment on the lines right above the row. The request
// and response bases, written by hand, are read from recBase.h: a member
// line "type name{...};  // comment".
#ifndef IMSDK_TOOLS_RECORDDECLARATIONS_H
#define IMSDK_TOOLS_RECORDDECLARATIONS_H

#include <string>
#include <vector>

namespace imsdk {

// One field as its row declares it.
struct fieldDecl {
  std::string type;
  std::string name;
  std::string def;      // the default as written; empty: value-initialised
  std::string flag;     // PLAIN, FLAG or SETTER
  std::string comment;  // its meaning, one line; empty when it has none
};

// One record: where it is declared, what it derives from and its fields.
struct recordDecl {
  std::string name;
  std::string file;     // relative to the source folder
  std::string base;     // the class it derives from; empty for none
  std::string kind;     // "base", "request", "response", "value" or "derived"
  std::string comment;  // the comment above its field list, one line
  std::vector<fieldDecl> fields;
};

// One family header: its path and its first comment.
struct familyDecl {
  std::string file;
  std::string comment;
  std::vector<recordDecl> records;
};

class recordDeclarations {
 public:
  // Reads every family header under sourceDir, in the order of their
  // paths (the engine's, then the plug-in's); false with a message naming
  // the file and line of whatever does not read as a declaration.
  bool read(const std::string& sourceDir);

  const std::vector<familyDecl>& families() const { return m_families; }
  const std::string& error() const { return m_error; }
  // The record named name, or null.
  const recordDecl* find(const std::string& name) const;

 private:
  bool readFamily(const std::string& sourceDir, const std::string& file);
  bool readRecord(const std::vector<std::string>& lines, size_t& at, familyDecl& family);
  bool readBases(const std::vector<std::string>& lines, familyDecl& family);
  bool fail(const std::string& file, size_t line, const std::string& what);

  std::vector<familyDecl> m_families;
  std::string m_error;
};

}  // namespace imsdk

#endif
