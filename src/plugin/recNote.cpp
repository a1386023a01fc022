// The plug-in's note records.
#include "plugin/recNote.h"

namespace imsdkzuj {

// Generates the definitions behind the note records from their field lists. Each line repeats the
// options its class was declared with, so a change to one must be made in both places.
IM_DEFINE_REQ(req_AddNote, IM_FIELDS_req_AddNote, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_getNotes, IM_FIELDS_req_getNotes, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_getNotes, IM_FIELDS_resp_getNotes, INIT_BASE, DUMP_BASE, SIZE_OWN,
               COPY_FULL)
IM_DEFINE_REQ(req_delNotes, IM_FIELDS_req_delNotes, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_editNotes, IM_FIELDS_req_editNotes, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_archiveNotes, IM_FIELDS_req_archiveNotes, INIT_BASE, DUMP_BASE, SIZE_OWN)

}  // namespace imsdkzuj
