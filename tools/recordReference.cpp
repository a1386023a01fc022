// recordReference: the records part of the command reference, as Markdown.
#include "recordReference.h"

#include <algorithm>
#include <cctype>

namespace imsdk {

namespace {

// Builds Markdown text from record declarations held elsewhere, without changing them. print walks
// the families in order and hands each record to record, which appends a heading, an opening
// sentence from kind and a field table to one shared string. kind adds the phrases looked up in
// m_uses and the records found by holders, while typeOf turns a field's type into a link where it
// can. Links and headings meet only through anchor, so both sides have to build their ids with it.
std::string code(const std::string& text) { return "`" + text + "`"; }

// A comment as the text of a table cell or paragraph: no cell breaks, no
// angle brackets read as HTML.
std::string prose(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string anchor(const std::string& name) { return "r-" + name; }

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// The identifiers in a type as written ("std::vector<st_msgBean>": std,
// vector, st_msgBean).
std::vector<std::string> words(const std::string& type) {
  std::vector<std::string> out;
  std::string word;
  // The added blank ends the last word, which would otherwise never be pushed when the type ends
  // in a letter, as in "int".
  for (char c : type + " ") {
    // The cast matters because isalnum is undefined for negative char values, which bytes above
    // 127 can be.
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_') {
      word += c;
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  return out;
}

// A header as a host includes it: its source path less "src/"
// ("src/cmd/recFile.h" is "cmd/recFile.h").
std::string asIncluded(const std::string& file) {
  const std::string sources = "src/";
  return file.compare(0, sources.size(), sources) == 0 ? file.substr(sources.size()) : file;
}

}  // namespace

std::string recordReference::print() const {
  std::string out;
  for (const familyDecl& family : m_declarations.families()) {
    out += "### " + code(asIncluded(family.file)) + "\n\n" + prose(family.comment) + "\n\n";
    for (const recordDecl& r : family.records) record(r, out);
  }
  return out;
}

std::string recordReference::link(const std::string& name) const {
  // An undeclared name has no heading to jump to, so it stays plain code instead of becoming a
  // dead link.
  if (m_declarations.find(name) == nullptr) return code(name);
  return "[" + code(name) + "](#" + anchor(name) + ")";
}

void recordReference::record(const recordDecl& r, std::string& out) const {
  out += "#### <a id=\"" + anchor(r.name) + "\"></a>" + code(r.name) + "\n\n" + kind(r);
  if (!r.comment.empty()) out += " " + prose(r.comment);
  out += "\n\n";
  if (r.fields.empty()) {
    out += "No fields of its own.\n\n";
    return;
  }
  out += "| field | type | meaning |\n|---|---|---|\n";
  for (const fieldDecl& f : r.fields) {
    out += "| " + code(f.name) + " | " + typeOf(f) + " | " +
           (f.comment.empty() ? "—" : prose(f.comment)) + " |\n";
    // A PLAIN field gets one row. Others get a second one for the flag: a SETTER field "id" adds
    // isSet_id, with _set_id(value) named as setting both.
    if (f.flag == "PLAIN") continue;
    out += "| " + code("isSet_" + f.name) + " | `bool` | raised with " + code(f.name);
    if (f.flag == "SETTER") out += "; " + code("_set_" + f.name + "(value)") + " sets both";
    out += " |\n";
  }
  out += "\n";
}

// The records with a field whose type names the record name.
std::vector<std::string> recordReference::holders(const std::string& name) const {
  std::vector<std::string> out;
  for (const familyDecl& family : m_declarations.families())
    for (const recordDecl& other : family.records)
      for (const fieldDecl& f : other.fields) {
        const std::vector<std::string> w = words(f.type);
        // Whole words are compared, so a search for "st_msg" doesn't match a field of type
        // st_msgBean.
        if (std::find(w.begin(), w.end(), name) == w.end()) continue;
        // A record's fields are visited one after another, so checking the last entry is enough to
        // list a record with several matching fields once.
        if (out.empty() || out.back() != link(other.name)) out.push_back(link(other.name));
      }
  return out;
}

// What the record is and where it is used, as the paragraph's opening.
std::string recordReference::kind(const recordDecl& r) const {
  std::string text;
  if (r.kind == "request" || r.kind == "response") {
    text = "A " + r.kind + " record, after " + link(r.base);
  } else if (r.kind == "value") {
    text = "A value record";
  } else if (r.kind == "base") {
    text = r.base.empty() ? "A base class" : "A base class, after " + link(r.base);
  } else {
    text = "Derives from " + link(r.base);
  }
  std::vector<std::string> uses;
  auto found = m_uses.find(r.name);
  // Copied, since the "held by" phrase is appended for this record only.
  if (found != m_uses.end()) uses = found->second;
  const std::vector<std::string> by = holders(r.name);
  if (!by.empty()) uses.push_back("held by " + joined(by));
  std::string list;
  for (const std::string& use : uses) list += (list.empty() ? "" : "; ") + use;
  return text + (list.empty() ? "" : "; " + list) + ".";
}

std::string recordReference::typeOf(const fieldDecl& field) const {
  std::string text = code(field.type);
  for (const std::string& word : words(field.type)) {
    if (m_declarations.find(word) == nullptr) continue;
    // The whole type becomes the link text, so the loop stops at the first declared word; going on
    // would nest one link in another. A map of two declared records links to the first.
    text = "[" + text + "](#" + anchor(word) + ")";
    break;
  }
  return field.def.empty() ? text : text + ", default " + code(field.def);
}

}  // namespace imsdk
