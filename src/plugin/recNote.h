// Records of the enterprise plug-in's note commands and the note value they
// exchange with the host application. Shared with the host by declaration;
// each overrides getSize, and a response's copyfrom copies the whole record.
#ifndef IMSDK_PLUGIN_RECNOTE_H
#define IMSDK_PLUGIN_RECNOTE_H

#include <string>
#include <vector>

#include "cmd/recBase.h"

namespace imsdkzuj {

using imsdk::_sdkcmd_base;
using imsdk::_sdkrespcmd_base;

// One note. A presence flag marks a field that an edit changes; notes the
// plug-in hands out carry every flag cleared. Assignment copies fields and
// flags.
#define IM_FIELDS_st_baseNoteinfo(F)                  \
  /* the note's id; ignored when a note is added */   \
  F(int64, id, , PLAIN, DUMP, KEEP)                   \
  /* time of the last change, as the host gives it */ \
  F(int64, lastChgTime, , FLAG, DUMP, KEEP)           \
  /* the user who wrote it */                         \
  F(int64, sendUserId, , FLAG, DUMP, KEEP)            \
  /* the conversation it belongs to */                \
  F(int64, targetID, , FLAG, DUMP, KEEP)              \
  /* the note's type, as the host gives it */         \
  F(int8, type, , FLAG, DUMP, KEEP)                   \
  /* its text */                                      \
  F(std::string, content, , FLAG, DUMP, KEEP)         \
  /* its title */                                     \
  F(std::string, title, , FLAG, DUMP, KEEP)           \
  /* its key, as the host gives it */                 \
  F(std::string, key, , FLAG, DUMP, KEEP)             \
  /* 1 when it reminds at rmdTime */                  \
  F(int8, isReminder, , FLAG, DUMP, KEEP)             \
  /* the reminder's time */                           \
  F(int64, rmdTime, , FLAG, DUMP, KEEP)               \
  /* 1 when archived */                               \
  F(int8, isArchive, , FLAG, DUMP, KEEP)

struct st_baseNoteinfo {
  IM_FIELDS_st_baseNoteinfo(IM_FIELD)
};

// The note's id is ignored on input.
#define IM_FIELDS_req_AddNote(F) \
  F(st_baseNoteinfo, noteInfo, , PLAIN, DUMP, KEEP) /* the note to add; its id is ignored */

class req_AddNote : public _sdkcmd_base {
 public:
  IM_FIELDS_req_AddNote(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

// noteBeginID 0 starts at the newest note; noteOffset is the page size;
// offsetFlag 0 pages towards older notes.
#define IM_FIELDS_req_getNotes(F)                           \
  /* the note from which to list; 0 starts at the newest */ \
  F(int64, noteBeginID, , PLAIN, DUMP, KEEP)                \
  /* how many notes to list */                              \
  F(int32, noteOffset, , PLAIN, DUMP, KEEP)                 \
  /* 0 lists notes up to noteBeginID, towards older ones */ \
  F(int8, offsetFlag, , PLAIN, DUMP, KEEP)

class req_getNotes : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getNotes(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_getNotes(F)                    \
  /* the notes listed, every presence flag cleared */ \
  F(std::vector<st_baseNoteinfo>, notes, , PLAIN, DUMP, KEEP)

class resp_getNotes : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getNotes(IM_FIELD) IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_delNotes(F) \
  F(std::vector<int64>, noteIDs, , PLAIN, DUMP, KEEP) /* the notes to delete */

class req_delNotes : public _sdkcmd_base {
 public:
  IM_FIELDS_req_delNotes(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

// noteInfo carries the id and the flags of the fields to change.
#define IM_FIELDS_req_editNotes(F)                                      \
  /* the note's id, and the fields to change with their flags raised */ \
  F(st_baseNoteinfo, noteInfo, , PLAIN, DUMP, KEEP)

class req_editNotes : public _sdkcmd_base {
 public:
  IM_FIELDS_req_editNotes(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_archiveNotes(F)                    \
  F(int64, noteID, , PLAIN, DUMP, KEEP)   /* the note */ \
  F(int8, isArchive, , PLAIN, DUMP, KEEP) /* 1 archives it, 0 takes it out of the archive */

class req_archiveNotes : public _sdkcmd_base {
 public:
  IM_FIELDS_req_archiveNotes(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

}  // namespace imsdkzuj

#endif
