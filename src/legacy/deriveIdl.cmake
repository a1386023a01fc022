# Derives the older core's interface definition from idl/: every document
# copied, with the fields the older wire structures lack removed. Run as
#   cmake -DIDL_DIR=<idl/> -DOUT_DIR=<dir> -P deriveIdl.cmake
# Fails when a field to remove is not found, so that a change of idl/ that
# moves one cannot slip through unnoticed.

# Removals: document, structure, field line (as the document writes it).
set(removals
  "aphead.thrift|MessageStorageBean|18: optional string sourceID"
  "aphead.thrift|EnterpriseUserBean|16: optional string userHead")

file(GLOB docs RELATIVE ${IDL_DIR} ${IDL_DIR}/*.thrift)
file(MAKE_DIRECTORY ${OUT_DIR})
foreach(doc IN LISTS docs)
  file(READ ${IDL_DIR}/${doc} text)
  foreach(r IN LISTS removals)
    string(REPLACE "|" ";" parts "${r}")
    list(GET parts 0 rdoc)
    list(GET parts 1 rstruct)
    list(GET parts 2 rfield)
    if(NOT rdoc STREQUAL doc)
      continue()
    endif()
    # The structure's body: from "struct <name> {" to the first "}".
    string(FIND "${text}" "struct ${rstruct} {" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "${doc}: struct ${rstruct} not found")
    endif()
    string(SUBSTRING "${text}" ${start} -1 rest)
    string(FIND "${rest}" "}" end)
    string(SUBSTRING "${rest}" 0 ${end} body)
    string(FIND "${body}" "${rfield}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${doc}: ${rstruct} has no field \"${rfield}\"")
    endif()
    string(REGEX REPLACE "\n[ \t]*${rfield}[^\n]*" "" newbody "${body}")
    string(SUBSTRING "${text}" 0 ${start} head)
    string(SUBSTRING "${rest}" ${end} -1 tail)
    set(text "${head}${newbody}${tail}")
  endforeach()
  file(WRITE ${OUT_DIR}/${doc}.new "${text}")
  # Unchanged documents keep their time stamp: nothing regenerates.
  file(COPY_FILE ${OUT_DIR}/${doc}.new ${OUT_DIR}/${doc} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUT_DIR}/${doc}.new)
endforeach()
