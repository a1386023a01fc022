// noteLogic: the user's notes, kept only on this client in im_note: add,
// page through, delete, edit and archive. Built on the stack per request;
// the routing turns the results into the response codes.
#ifndef IMSDK_PLUGIN_NOTELOGIC_H
#define IMSDK_PLUGIN_NOTELOGIC_H

#include "core/IPlugin.h"
#include "plugin/recNote.h"

namespace imsdkzuj {

using imsdk::IPlugin;

class zuj_plugin;

class noteLogic {
 public:
  explicit noteLogic(IPlugin* plugin);

  // Stores the note and writes its new id into request->noteInfo.id (0
  // when it could not be stored). 1.
  int zuj_db_AddNote(req_AddNote* request, unsigned int length);
  // Appends one page of notes to response->notes. 1; 0 when no notes can
  // be read (the plug-in database is closed: nobody is signed in).
  int zuj_db_getNotes(req_getNotes* request, unsigned int length, resp_getNotes* response);
  // Deletes every listed note; ids that do not exist are no error. 1, or 0
  // when there is no file to delete from (nobody is signed in).
  int zuj_db_delNotes(req_delNotes* request, unsigned int length);
  // Changes the flagged fields (never the archive flag); true when the
  // change was stored.
  bool zuj_db_editNotes(req_editNotes* request, unsigned int length);
  bool zuj_db_archiveNotes(req_archiveNotes* request, unsigned int length);

 private:
  zuj_plugin* m_plugin;
};

}  // namespace imsdkzuj

#endif
