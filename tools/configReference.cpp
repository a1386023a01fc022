// configReference: the configuration reference's table and its check
// against the items torvane.h declares.
#include "configReference.h"

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/cfgCatalog.h"
#include "sourceText.h"

namespace imsdk {

// Prints the configuration catalogue as a Markdown table between two marker comments, and checks
// its row names against the enumerators of enCfgType, which it reads from the header as text. Both
// functions take their rows from kCfgCatalog and keep no state, so neither needs the other to run
// first. The check gathers each side into a set, compares them in both directions and stops at the
// first difference.
const char kConfigBegin[] =
    "<!-- The table below is printed from the configuration catalogue: edit "
    "src/core/cfgCatalog.h, then run scripts/gen-command-reference. -->";
const char kConfigEnd[] = "<!-- End of the printed table. -->";

namespace {

// The end of the numbering, no item.
const char kBound[] = "cfg_Export_max";

std::string valueOf(enCfgValue takes, const char* type) {
  switch (takes) {
    case cfgv_refused: return "—";
    case cfgv_none: return "no value";
    case cfgv_value: return "`" + std::string(type) + "`";
  }
  return "";
}

std::string scopeOf(const cfgFacts& row) {
  // Scope means something only when at least one of get and set is accepted.
  if (row.get == cfgv_refused && row.set == cfgv_refused) return "—";
  return row.scope == cfg_client ? "the client" : "every client";
}

}  // namespace

std::string configTable() {
  std::ostringstream out;
  out << kConfigBegin << "\n\n"
      << "| number | item | get | set | acts on | what it is | takes effect |\n"
      << "|---|---|---|---|---|---|---|\n";
  // Rows keep the catalogue's order. Their texts go in unescaped, so a "|" in one would start
  // another cell.
  for (const cfgFacts& row : kCfgCatalog)
    out << "| <a id=\"cfg" << row.item << "\"></a>" << row.item << " | `" << row.name << "` | "
        << valueOf(row.get, row.getType) << " | " << valueOf(row.set, row.setType) << " | "
        << scopeOf(row) << " | " << row.does << " | " << row.when << " |\n";
  out << "\n" << kConfigEnd << "\n";
  return out.str();
}

bool configCovered(const std::string& sourceDir, std::string& error) {
  const std::string path = sourceDir + "/src/core/torvane.h";
  std::ifstream in(path);
  if (!in) {
    error = path + " cannot be read";
    return false;
  }
  // An enumerator counts only with an explicit value at the start of its line: "  cfg_A = 3,"
  // yields cfg_A, while a "//" in front prevents the match.
  const std::regex item("^\\s*(cfg_[A-Za-z0-9_]+)\\s*=");
  std::set<std::string> declared;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (startsWith(trimmed(line), "enum enCfgType")) inside = true;
    if (!inside) continue;
    if (startsWith(trimmed(line), "};")) break;
    std::smatch m;
    if (std::regex_search(line, m, item) && m[1] != kBound) declared.insert(m[1]);
  }
  std::set<std::string> rows;
  for (const cfgFacts& row : kCfgCatalog) rows.insert(row.name);
  // If the enum was never found, declared is empty: this loop passes and the next one reports the
  // first row.
  for (const std::string& name : declared)
    if (rows.count(name) == 0) {
      error = name + " of " + path + " has no row in src/core/cfgCatalog.h";
      return false;
    }
  for (const std::string& name : rows)
    if (declared.count(name) == 0) {
      error = "the row " + name + " of src/core/cfgCatalog.h is no item of " + path;
      return false;
    }
  return true;
}

}  // namespace imsdk
