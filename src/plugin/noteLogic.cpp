// noteLogic: notes over im_note.
#include "plugin/noteLogic.h"

#include "plugin/dbNote.h"
#include "plugin/zujDbScope.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

namespace {

// A copy of the note with every presence flag lowered.
st_baseNoteinfo withoutFlags(const st_baseNoteinfo& note) {
  // The field list expands to one assignment per field and ignores its flag argument, so the flags
  // stay as constructed and a field added to the list is copied too.
  st_baseNoteinfo plain;
#define ZUJ_COPY_VALUE(type, name, def, flag, dump, reset) plain.name = note.name;
  IM_FIELDS_st_baseNoteinfo(ZUJ_COPY_VALUE)
#undef ZUJ_COPY_VALUE
      return plain;
}

}  // namespace

noteLogic::noteLogic(IPlugin* plugin) : m_plugin(getzuj_Plugin(plugin)) {}

int noteLogic::zuj_db_AddNote(req_AddNote* request, unsigned int) {
  st_DbNoteinfo note = withoutFlags(request->noteInfo);
  // An id sent by the caller is dropped: a request with id 7 comes back with the id insertNote
  // gave.
  note.id = 0;
  zujDbScope scope(m_plugin->zujDb());
  dbNote store(scope.db());
  // The return value is 1 even on failure; addNoteOp tells failure by the id 0.
  request->noteInfo.id = store.init() ? store.insertNote(note) : 0;
  return 1;
}

int noteLogic::zuj_db_getNotes(req_getNotes* request, unsigned int, resp_getNotes* response) {
  std::vector<st_DbNoteinfo> notes;
  {
    // The block ends the database scope before the rows are converted. An empty page still returns
    // 1.
    zujDbScope scope(m_plugin->zujDb());
    dbNote store(scope.db());
    if (!store.init()) return 0;
    store.query(static_cast<uint32_t>(request->noteBeginID), request->offsetFlag != 0,
                request->noteOffset, notes);
  }
  for (const st_DbNoteinfo& note : notes) response->notes.push_back(withoutFlags(note));
  return 1;
}

int noteLogic::zuj_db_delNotes(req_delNotes* request, unsigned int) {
  zujDbScope scope(m_plugin->zujDb());
  dbNote store(scope.db());
  if (!store.init()) return 0;
  for (int64 id : request->noteIDs) store.delNote(id);
  return 1;
}

bool noteLogic::zuj_db_editNotes(req_editNotes* request, unsigned int) {
  st_DbNoteinfo note = request->noteInfo;
  // Unlike an added note, the copy keeps its flags, since they choose what updateNote changes;
  // only this one is lowered, leaving archiving to zuj_db_archiveNotes.
  note.isSet_isArchive = false;
  zujDbScope scope(m_plugin->zujDb());
  dbNote store(scope.db());
  return store.init() && store.updateNote(note);
}

bool noteLogic::zuj_db_archiveNotes(req_archiveNotes* request, unsigned int) {
  // Only the id and the archive value are filled in; the other fields stay at their defaults.
  st_DbNoteinfo note;
  note.id = request->noteID;
  note.isArchive = request->isArchive;
  zujDbScope scope(m_plugin->zujDb());
  dbNote store(scope.db());
  return store.init() && store.archiveNote(note);
}

}  // namespace imsdkzuj
