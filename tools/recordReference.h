// recordReference: prints the records part of the host's command reference
// (docs/commands.md) from the records' declarations: per family header its
// first comment, and per record where it is used, its comment and a table
// of its fields (name, type with its default, meaning).
#ifndef IMSDK_TOOLS_RECORDREFERENCE_H
#define IMSDK_TOOLS_RECORDREFERENCE_H

#include <map>
#include <string>
#include <vector>

#include "recordDeclarations.h"

namespace imsdk {

class recordReference {
 public:
  // uses: per record name, the reference's phrases for the commands and
  // events that carry it ("request of [19](#c19), [11000](#c11000)", ...).
  recordReference(const recordDeclarations& declarations,
                  const std::map<std::string, std::vector<std::string>>& uses)
      : m_declarations(declarations), m_uses(uses) {}

  // The records part, a section per family header.
  std::string print() const;

  // A link to the record's table, or the name alone when it has none.
  std::string link(const std::string& name) const;

 private:
  void record(const recordDecl& r, std::string& out) const;
  std::string kind(const recordDecl& r) const;
  std::vector<std::string> holders(const std::string& name) const;
  std::string typeOf(const fieldDecl& field) const;

  const recordDeclarations& m_declarations;
  const std::map<std::string, std::vector<std::string>>& m_uses;
};

}  // namespace imsdk

#endif
