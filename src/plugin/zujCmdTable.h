// zujCmdTable: the plug-in's record factory, generated from the command
// list (zujCmd.h): one factory function per command (cmd_ + the command's
// name), the table of them, and what the routing needs of a command's
// records by number - copying the host application's request object into
// a new record, and deleting a record through its concrete type.
#ifndef IMSDK_PLUGIN_ZUJCMDTABLE_H
#define IMSDK_PLUGIN_ZUJCMDTABLE_H

#include "plugin/zujCmd.h"

namespace imsdkzuj {

// Makes a new record of the command's request (true) or response (false)
// class, every field at its default; null where there is none.
typedef void* (*zujCmdDataFunc)(bool isRequest);

#define ZUJ_CMD_FACTORY_DECL(name, request, response) void* cmd_##name(bool isRequest);
ZUJ_CMD_LIST(ZUJ_CMD_FACTORY_DECL)
#undef ZUJ_CMD_FACTORY_DECL

// The factories indexed by cmd - 11000. The entry of sendTaskMsg is empty:
// its request is the engine's record and it has no response of its own.
// Constant data, so every plug-in object of the library reads the same
// table and nobody writes it while another thread reads.
extern const zujCmdDataFunc g_logicZujCmdDataFunc[kZujCmdCount];

// The record that cmd's table entry makes; null for numbers that are not
// commands and for entries without a record in that direction.
void* g_zujCmdData_func(unsigned short cmd, bool isRequest);

// A new request record of cmd holding a copy of every field of the host
// application's object app (of the command's request class), localID
// included. Null for a null app and for commands whose request is not a
// record of the plug-in's own.
void* zujCopyRequest(unsigned short cmd, const void* app);

// Whether the host application's object app is a record of cmd's request
// type (compared as the records' virtual operations make their types
// known); false for a null object and for numbers that are not commands.
bool zujRequestFits(unsigned short cmd, const void* app);

// Whether cmd's request record is one the plug-in makes and deletes.
bool zujOwnsRequest(unsigned short cmd);
// Whether cmd's request carries fields beyond the localID, so that its
// handler cannot run without the record.
bool zujNeedsRequest(unsigned short cmd);

// The bytes of the host application's object that the request of cmd is
// read from: the size of its request record; 0 for commands without one.
int zujRequestSize(unsigned short cmd);

// The number cmd's answers go out as (the one a synchronous caller of cmd
// waits for): the host's send (19) for a task send, which the host sends
// and answers as its own; cmd itself for every other number.
unsigned short zujAnsweredAs(unsigned short cmd);

// A new response record of cmd, the one its answers go out with (the
// engine answers with it what cannot run); null for a command answered as
// the host's send and for numbers that are not commands.
void* zujAnswerRecord(unsigned short cmd);

// Deletes a record of the plug-in through its concrete type: cmd's request
// (true) or response (false) record. A null record, and a record of a
// class the plug-in does not make, are left alone (false).
bool zujDeleteRecord(unsigned short cmd, void* record, bool isRequest);

}  // namespace imsdkzuj

#endif
