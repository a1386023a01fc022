// dbNote: the store of notes, table im_note of "zuj.db" with indexes on
// type, title and _key; note ids come from the AUTOINCREMENT key and are
// never reused. Used inside a zujDbScope of the plug-in connection.
#ifndef IMSDK_PLUGIN_DBNOTE_H
#define IMSDK_PLUGIN_DBNOTE_H

#include <string>
#include <vector>

#include "plugin/recNote.h"
#include "plugin/zujStore.h"

namespace imsdkzuj {

// A note as read from and written to im_note.
typedef st_baseNoteinfo st_DbNoteinfo;

class dbNote : public zujStore {
 public:
  explicit dbNote(dbUtils* db);

  // Whether the table is there (created by the constructor when missing).
  // The store's own init(bool) stays callable beside it.
  using zujStore::init;
  bool init();
  bool isExistTable();
  // Inserts the note's values (id and flags ignored) and reads the new id,
  // in one transaction; the id, or 0 on failure.
  int64 insertNote(const st_DbNoteinfo& note);
  // The id of the row inserted last on this connection; 0 when unknown.
  int64 getNewID();
  // Changes the flagged fields (isArchive never) of the note record.id.
  // True when the statement ran; false on failure or when nothing is
  // flagged.
  bool updateNote(const st_DbNoteinfo& note);
  // Sets isArchive of the note record.id; true when the statement ran.
  bool archiveNote(const st_DbNoteinfo& note);
  bool delNote(int64 id);
  bool isExsit(int64 id);
  // The number of notes whose id is at most bound.
  int getCount(int64 bound);
  // The count notes with the highest ids up to beginID (0: every id), in
  // ascending id order, flags cleared. Nothing when offsetFlag is set or
  // count is not positive. The notes appended.
  int query(uint32_t beginID, bool offsetFlag, int count, std::vector<st_DbNoteinfo>& notes);
};

}  // namespace imsdkzuj

#endif
