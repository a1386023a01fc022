// The entry points of libzujplugin.so, the only symbols it exports: the
// engine creates the plug-in object of a client with the first, releases
// it with the second, asks the third under which number a command is
// answered (a task send, 11000, as the host's send, 19) and the fourth for
// the record a command is answered with.
#include "core/IPlugin.h"
#include "plugin/zujCmdTable.h"
#include "plugin/zuj_plugin.h"

EXPORT_PLUGIN CREATE_PLUGIN(zujplugin) { return new imsdkzuj::zuj_plugin(); }

// Deleted through its own class: IPlugin has no virtual destructor.
EXPORT_PLUGIN RELEASE_PLUGIN(zujplugin) { delete imsdkzuj::getzuj_Plugin(plugin); }

EXPORT_PLUGIN ANSWERED_AS_PLUGIN(zujplugin) { return imsdkzuj::zujAnsweredAs(cmd); }

EXPORT_PLUGIN ANSWER_RECORD_PLUGIN(zujplugin) { return imsdkzuj::zujAnswerRecord(cmd); }
