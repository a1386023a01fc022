// command_reference: prints the printed parts of the host's command
// reference (docs/commands.md) and configuration reference
// (docs/config.md) and keeps the references in step with them:
// the tables of the commands and events, from the command catalogue
// (cmd/cmdCatalog.h), the factory rows of the command table (cmd/cmdTable.h)
// and the enterprise plug-in's command list and routing tables (plugin/);
// and the records with their fields, read from their declarations in the
// source folder (recordDeclarations), which the compiler's view of the
// commands' records confirms; and the table of the configuration items,
// from the configuration catalogue (core/cfgCatalog.h), which must have a
// row for every item core/torvane.h declares (configReference).
//
//   command_reference               print every part
//   command_reference --write DOCS  put each between its two markers in
//                                   DOCS/commands.md and DOCS/config.md
//   command_reference --check DOCS  exit 1 when a part of either differs
//
// The references' prose stands around the markers and is left alone.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/cmdCatalog.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recApp.h"
#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recFile.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "cmd/recSysMsg.h"
#include "configReference.h"
#include "plugin/pluginDb.h"
#include "plugin/pluginNet.h"
#include "plugin/pluginRequest.h"
#include "plugin/recEnt.h"
#include "plugin/recNote.h"
#include "plugin/recTask.h"
#include "plugin/zujCmd.h"
#include "plugin/zujCmdTable.h"
#include "recordDeclarations.h"
#include "recordReference.h"

using namespace imsdk;

namespace {

// A part of the reference that is printed, between its two markers.
struct printedPart {
  const char* begin;
  const char* end;
  std::string text;
};

const char kTablesBegin[] =
    "<!-- The tables below are printed from the command catalogue: edit "
    "src/cmd/cmdCatalog.h, then run scripts/gen-command-reference. -->";
const char kTablesEnd[] = "<!-- End of the printed tables. -->";
const char kRecordsBegin[] =
    "<!-- The records below are printed from their declarations: edit "
    "src/cmd/rec*.h or src/plugin/rec*.h, then run scripts/gen-command-reference. -->";
const char kRecordsEnd[] = "<!-- End of the printed records. -->";

// The records' reference, read before anything is printed; its links stand
// in the tables too.
const recordReference* g_records = nullptr;

// ---- the names behind the catalogue's numbers ----------------------------------------

// The record types a factory makes, by the factory's name.
struct factoryNames {
  const char* factory;
  const char* request;
  const char* response;
};
#define IM_FACTORY_NAMES(fac, Req, Resp) {#fac, #Req, #Resp},
const factoryNames kFactories[] = {IM_CMD_FACTORIES(IM_FACTORY_NAMES)};
#undef IM_FACTORY_NAMES

// Each catalogue row's name, factory and handler as written.
struct rowNames {
  const char* name;
  const char* factory;
  const char* handler;
};
#define IM_ROW_NAMES(cmd, factory, form, route, handler, ...) {#cmd, #factory, #handler},
const rowNames kRows[] = {IM_CMD_CATALOG(IM_ROW_NAMES)};
#undef IM_ROW_NAMES
static_assert(sizeof(kRows) / sizeof(kRows[0]) == logic_cmd_max, "a name per catalogue row");

#define IM_SOURCE_TEXT(source, what) {source, what},
const struct {
  unsigned short source;
  const char* what;
} kSources[] = {IM_EVENT_SOURCES(IM_SOURCE_TEXT)};
#undef IM_SOURCE_TEXT

const char kNoRecord[] = "rec_none";

const factoryNames* factoryOf(unsigned short cmd) {
  for (const factoryNames& f : kFactories)
    if (std::strcmp(f.factory, kRows[cmd].factory) == 0) return &f;
  return nullptr;  // "none": no records
}

// The five unnamed numbers stand as bare digits.
bool named(unsigned short cmd) { return kRows[cmd].name[0] < '0' || kRows[cmd].name[0] > '9'; }

std::string code(const std::string& text) { return "`" + text + "`"; }

// A record type as the reference names it, linked to its fields; empty
// for none.
std::string record(const char* type) {
  if (type == nullptr || std::strcmp(type, kNoRecord) == 0) return "";
  const std::string name = g_records->link(type);
  return std::strcmp(type, "_sdkcmd_base") == 0 ? name + " (`localID` only)" : name;
}

std::string requestOf(unsigned short cmd) {
  const factoryNames* f = factoryOf(cmd);
  return f != nullptr ? record(f->request) : "";
}
std::string responseOf(unsigned short cmd) {
  const factoryNames* f = factoryOf(cmd);
  return f != nullptr ? record(f->response) : "";
}

std::string link(unsigned short cmd, char kind = 'c') {
  return "[" + std::to_string(cmd) + "](#" + kind + std::to_string(cmd) + ")";
}

std::string anchor(unsigned short cmd, char kind) {
  return "<a id=\"" + std::string(1, kind) + std::to_string(cmd) + "\"></a>";
}

std::string joined(const std::vector<std::string>& parts, const char* none) {
  if (parts.empty()) return none;
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// ---- the facts as the reference says them ----------------------------------------------

const char* channelOf(enCmdRoute route) {
  switch (route) {
    case route_net: return "net";
    case route_db: return "dataBase";
    case route_other: return "other";
    case route_here: return "request";
    case route_none: break;
  }
  return "";
}

std::string runsOn(const cmdFacts& row) {
  if (row.route == route_none) return "none: answered `err_sdk_noAchieve`";
  return std::string(channelOf(row.route)) + ", " + code(kRows[row.cmd].handler);
}

std::string answerOf(const cmdFacts& row) {
  std::string number = row.answer == row.cmd ? std::to_string(row.cmd) : link(row.answer);
  std::string resp = responseOf(row.answer);
  return number + " " + (resp.empty() ? "without a record" : resp);
}

std::string waitOf(const cmdFacts& row) {
  return row.transfer == xfer_file ? "until the transfer ends" : "90 s";
}

std::string intervalOf(const cmdFacts& row) {
  return row.minIntervalMs == 0 ? "none" : std::to_string(row.minIntervalMs) + " ms";
}

const char* signedOutOf(const cmdFacts& row) {
  switch (row.login) {
    case pre_no: return "no";
    case pre_ex: return "yes, unless logged out";
    case pre_in:
    case pre_both: return "yes";
  }
  return "";
}

std::vector<unsigned short> eventsOf(unsigned short cause) {
  std::vector<unsigned short> out;
  for (unsigned short n = 0; n < logic_cmd_max; n++)
    if (cmdCausesEvent(cause, n)) out.push_back(n);
  return out;
}

bool isEvent(unsigned short event) {
  for (const cmdEventRow& row : kCmdEvents)
    for (unsigned short i = 0; i < row.count; i++)
      if (row.events[i] == event) return true;
  return false;
}

std::string causesOf(unsigned short event) {
  std::vector<std::string> causes;
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++)
    if (cmdCausesEvent(cmd, event)) causes.push_back(link(cmd));
  for (const auto& s : kSources)
    if (cmdCausesEvent(s.source, event)) causes.push_back(s.what);
  return joined(causes, "");
}

std::string nameOf(unsigned short cmd) { return named(cmd) ? code(kRows[cmd].name) : "—"; }

// ---- the tables ---------------------------------------------------------------------------

void hostCommands(std::ostream& out) {
  out << "## Commands the host sends\n\n"
         "| number | name | request | answer | runs on | synchronous wait | interval | "
         "signed out | events |\n"
         "|---|---|---|---|---|---|---|---|---|\n";
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    const cmdFacts& row = kCmdCatalog[cmd];
    if (row.form == host_cmd_refused) continue;
    std::string request = row.form == host_cmd_record ? requestOf(cmd) : "";
    std::vector<std::string> events;
    for (unsigned short e : eventsOf(cmd)) events.push_back(link(e, 'e'));
    out << "| " << anchor(cmd, 'c') << cmd << " | " << nameOf(cmd) << " | "
        << (request.empty() ? "none" : request) << " | " << answerOf(row) << " | "
        << runsOn(row) << " | " << waitOf(row) << " | " << intervalOf(row) << " | "
        << signedOutOf(row) << " | " << joined(events, "none") << " |\n";
  }
  out << "\n";
}

void events(std::ostream& out) {
  out << "## Events\n\n"
         "| number | name | record | sent because of |\n"
         "|---|---|---|---|\n";
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    if (!isEvent(cmd)) continue;
    std::string home = kCmdCatalog[cmd].form == host_cmd_refused ? anchor(cmd, 'c') : "";
    std::string resp = responseOf(cmd);
    out << "| " << anchor(cmd, 'e') << home << cmd << " | " << nameOf(cmd) << " | "
        << (resp.empty() ? "none" : resp) << " | " << causesOf(cmd) << " |\n";
  }
  out << "\n";
}

void otherNumbers(std::ostream& out) {
  out << "## Numbers the host does not send\n\n"
         "Neither commands of the host nor events; `sendRequest` refuses them with "
         "`err_sdk_erroCmd`.\n\n"
         "| number | name | records of its factory (request, response) | runs on |\n"
         "|---|---|---|---|\n";
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    const cmdFacts& row = kCmdCatalog[cmd];
    if (row.form != host_cmd_refused || isEvent(cmd)) continue;
    std::string req = requestOf(cmd), resp = responseOf(cmd);
    std::string records = req.empty() && resp.empty() ? "none"
                                                      : (req.empty() ? "none" : req) + ", " +
                                                            (resp.empty() ? "none" : resp);
    out << "| " << anchor(cmd, 'c') << cmd << " | " << nameOf(cmd) << " | " << records << " | "
        << (row.route == route_none ? "none" : runsOn(row)) << " |\n";
  }
  out << "\n";
}

// ---- the enterprise plug-in ---------------------------------------------------------------

struct zujNames {
  unsigned short cmd;
  const char* name;
  const char* request;
  const char* response;
};
#define ZUJ_NAMES(name, request, response)                                            \
  {static_cast<unsigned short>(imsdkzuj::zuj_cmd_##name), "zuj_cmd_" #name, #request, \
   #response},
const zujNames kZujRows[] = {ZUJ_CMD_LIST(ZUJ_NAMES)};
#undef ZUJ_NAMES

// How a plug-in handler answers, by its shape.
std::string zujAnswering(const imsdkzuj::zujHandler& handler) {
  if (handler.op == nullptr) return "answered `err_sdk_noAchieve`";
  switch (handler.shape) {
    case imsdkzuj::zujShape_answer: return code(handler.name);
    case imsdkzuj::zujShape_push:
      return code(handler.name) + ", the whole list with `localID` 0";
    case imsdkzuj::zujShape_hostSend:
      return code(handler.name) + ", sent as the engine's send";
    case imsdkzuj::zujShape_none: break;
  }
  return "";
}

std::string zujRunsOn(unsigned short cmd) {
  const int index = imsdkzuj::zujIndex(cmd);
  const imsdkzuj::zujTransFunc trans = imsdkzuj::zuj_pluginTransFunc[index];
  if (trans == &imsdkzuj::pluginRequest::transCmdToDb)
    return "dataBase, " + zujAnswering(imsdkzuj::zuj_pluginDbFunc[index]);
  if (trans == &imsdkzuj::pluginRequest::transCmdToNet)
    return "net, " + zujAnswering(imsdkzuj::zuj_pluginNetFunc[index]);
  return "other";
}

void pluginCommands(std::ostream& out) {
  out << "## The enterprise plug-in's commands\n\n"
         "| number | name | request | answer | runs on |\n"
         "|---|---|---|---|---|\n";
  for (const zujNames& z : kZujRows) {
    const unsigned short as = imsdkzuj::zujAnsweredAs(z.cmd);
    // The host's send record, whose command the task send is answered as.
    std::string request = std::strcmp(z.request, "rec_hostSend") == 0
                              ? requestOf(as) + " (of " + link(as) + ")"
                              : record(z.request);
    std::string resp = as == z.cmd ? record(z.response) : responseOf(as);
    std::string number = as == z.cmd ? std::to_string(z.cmd) : link(as);
    out << "| " << anchor(z.cmd, 'c') << z.cmd << " | " << code(z.name) << " | "
        << (request.empty() ? "none" : request) << " | " << number << " "
        << (resp.empty() ? "without a record" : resp) << " | " << zujRunsOn(z.cmd) << " |\n";
  }
}

std::string tables() {
  std::ostringstream out;
  out << kTablesBegin << "\n\n";
  hostCommands(out);
  events(out);
  otherNumbers(out);
  pluginCommands(out);
  out << "\n" << kTablesEnd << "\n";
  return out.str();
}

// ---- the records ------------------------------------------------------------------------

// Per record, the commands it is the request or the answer of and the
// events it is the record of, as links.
struct recordUse {
  std::vector<std::string> requestOf;
  std::vector<std::string> answerOf;
  std::vector<std::string> events;
};
typedef std::map<std::string, recordUse> recordUses;

void addUse(std::vector<std::string>& list, const std::string& what) {
  if (std::find(list.begin(), list.end(), what) == list.end()) list.push_back(what);
}

bool isRecord(const char* type) {
  return type != nullptr && std::strcmp(type, kNoRecord) != 0;
}

recordUses usesOfRecords() {
  recordUses uses;
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    const cmdFacts& row = kCmdCatalog[cmd];
    const factoryNames* f = factoryOf(cmd);
    const factoryNames* answer = factoryOf(row.answer);
    if (row.form == host_cmd_record && f != nullptr && isRecord(f->request))
      addUse(uses[f->request].requestOf, link(cmd));
    if (row.form != host_cmd_refused && answer != nullptr && isRecord(answer->response))
      addUse(uses[answer->response].answerOf, link(cmd));
    if (isEvent(cmd) && f != nullptr && isRecord(f->response))
      addUse(uses[f->response].events, link(cmd, 'e'));
  }
  for (const zujNames& z : kZujRows) {
    if (isRecord(z.request) && std::strcmp(z.request, "rec_hostSend") != 0)
      addUse(uses[z.request].requestOf, link(z.cmd));
    if (imsdkzuj::zujAnsweredAs(z.cmd) == z.cmd && isRecord(z.response))
      addUse(uses[z.response].answerOf, link(z.cmd));
  }
  return uses;
}

// The uses as the records' reference phrases them.
std::map<std::string, std::vector<std::string>> usePhrases(const recordUses& uses) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& entry : uses) {
    std::vector<std::string>& phrases = out[entry.first];
    const recordUse& use = entry.second;
    if (!use.requestOf.empty()) phrases.push_back("request of " + joined(use.requestOf, ""));
    if (!use.answerOf.empty()) phrases.push_back("answer of " + joined(use.answerOf, ""));
    if (!use.events.empty()) phrases.push_back("event " + joined(use.events, ""));
  }
  return out;
}

// The field names of the commands' records as the compiler sees them, one
// string per record ("name name ..."), to confirm what the reader read.
#define IM_FIELDS_rec_none(F)
#define IM_FIELDS_rec_hostSend(F)
#define IM_FIELDS__sdkcmd_base(F) F(int64, localID, , PLAIN, DUMP, KEEP)
#define IM_COMPILED_NAME(type, name, ...) " " #name
#define IM_COMPILED_RECORD(type) {#type, "" IM_FIELDS_##type(IM_COMPILED_NAME)},
#define IM_COMPILED_FACTORY(factory, request, response) \
  IM_COMPILED_RECORD(request) IM_COMPILED_RECORD(response)
const struct {
  const char* record;
  const char* fields;
} kCompiledFields[] = {IM_CMD_FACTORIES(IM_COMPILED_FACTORY)
                           ZUJ_CMD_LIST(IM_COMPILED_FACTORY)};
#undef IM_COMPILED_FACTORY
#undef IM_COMPILED_RECORD
#undef IM_COMPILED_NAME

// Whether every record the commands carry was read with the fields the
// compiler sees; names the first that was not.
bool readAsCompiled(const recordDeclarations& declarations, std::string& error) {
  for (const auto& compiled : kCompiledFields) {
    if (std::strcmp(compiled.record, kNoRecord) == 0 ||
        std::strcmp(compiled.record, "rec_hostSend") == 0)
      continue;
    const recordDecl* read = declarations.find(compiled.record);
    std::string names;
    if (read != nullptr)
      for (const fieldDecl& f : read->fields) names += " " + f.name;
    if (read == nullptr || names != compiled.fields) {
      error = std::string(compiled.record) + ": the compiler sees the fields \"" +
              compiled.fields + " \", the declarations read \"" + names + " \"";
      return false;
    }
  }
  return true;
}

std::string records(const recordReference& reference) {
  return std::string(kRecordsBegin) + "\n\n" + reference.print() + kRecordsEnd + "\n";
}

// ---- the reference file ------------------------------------------------------------------

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// The span of a printed part in text, both markers and the end marker's
// line break included; false when the markers are missing.
bool partSpan(const std::string& text, const printedPart& part, size_t& from, size_t& to) {
  from = text.find(part.begin);
  size_t end = text.find(part.end);
  if (from == std::string::npos || end == std::string::npos || end < from) return false;
  to = end + std::strlen(part.end);
  if (to < text.size() && text[to] == '\n') to++;
  return true;
}

// The first line where a and b differ (1 for the first), for the message.
size_t firstDifference(const std::string& a, const std::string& b) {
  size_t line = 1;
  for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; i++)
    if (a[i] == '\n') line++;
  return line;
}

// Checks (write false) or replaces (write true) each part in the file.
int checkOrWrite(const std::string& path, const std::vector<printedPart>& parts, bool write) {
  std::string text;
  if (!readFile(path, text)) {
    std::fprintf(stderr, "%s cannot be read\n", path.c_str());
    return 1;
  }
  for (const printedPart& part : parts) {
    size_t from = 0, to = 0;
    if (!partSpan(text, part, from, to)) {
      std::fprintf(stderr, "%s lacks the markers %s\n", path.c_str(), part.begin);
      return 1;
    }
    const std::string current = text.substr(from, to - from);
    if (!write && current != part.text) {
      std::fprintf(stderr,
                   "%s differs from what is printed (first at line %zu of the part that "
                   "begins %s): run scripts/gen-command-reference and commit the result\n",
                   path.c_str(), firstDifference(current, part.text), part.begin);
      return 1;
    }
    text = text.substr(0, from) + part.text + text.substr(to);
  }
  if (!write) return 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return out ? 0 : 1;
}

int usage() {
  std::fprintf(stderr, "usage: command_reference [--write DOCS | --check DOCS]\n");
  return 2;
}

// A reference file and the parts printed into it.
struct printedFile {
  const char* name;
  std::vector<printedPart> parts;
};

}  // namespace

int main(int argc, char** argv) {
  recordDeclarations declarations;
  std::string error;
  if (!declarations.read(COMMAND_REFERENCE_SOURCE_DIR) ||
      !readAsCompiled(declarations, error) ||
      !configCovered(COMMAND_REFERENCE_SOURCE_DIR, error)) {
    std::fprintf(stderr, "command_reference: %s\n",
                 error.empty() ? declarations.error().c_str() : error.c_str());
    return 1;
  }
  const std::map<std::string, std::vector<std::string>> uses = usePhrases(usesOfRecords());
  const recordReference reference(declarations, uses);
  g_records = &reference;
  const std::vector<printedFile> files = {
      {"commands.md",
       {{kTablesBegin, kTablesEnd, tables()},
        {kRecordsBegin, kRecordsEnd, records(reference)}}},
      {"config.md", {{kConfigBegin, kConfigEnd, configTable()}}}};
  if (argc == 1) {
    for (const printedFile& file : files)
      for (const printedPart& part : file.parts) std::fputs(part.text.c_str(), stdout);
    return 0;
  }
  if (argc != 3) return usage();
  const std::string mode = argv[1];
  if (mode != "--write" && mode != "--check") return usage();
  int result = 0;
  for (const printedFile& file : files)
    result |=
        checkOrWrite(std::string(argv[2]) + "/" + file.name, file.parts, mode == "--write");
  return result;
}
