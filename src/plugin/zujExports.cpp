// The two entry points of libzujplugin.so, the only symbols it exports: the
// engine creates the plug-in object of a client with the first and
// releases it with the second.
#include "core/IPlugin.h"
#include "plugin/zuj_plugin.h"

EXPORT_PLUGIN CREATE_PLUGIN(zujplugin) { return new imsdkzuj::zuj_plugin(); }

// Deleted through its own class: IPlugin has no virtual destructor.
EXPORT_PLUGIN RELEASE_PLUGIN(zujplugin) { delete imsdkzuj::getzuj_Plugin(plugin); }
