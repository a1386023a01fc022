// The plug-in loader of the C interface. Plug-in libraries live in the
// folder "sdkplugins/" beside the running program and are named "lib" +
// name + "plugin.so"; each client loads them for itself, keeps its own
// library handles and plug-in objects, and releases exactly those.
#ifndef IMSDK_CORE_PLUGINLOADER_H
#define IMSDK_CORE_PLUGINLOADER_H

#include <string>

namespace imsdk {

class IClient;

// Loads every plug-in library of the folder beside executablePath (the
// program's full path) and registers its plug-in with the client's slot.
// An empty path loads nothing. Runs on the host's thread in initClient.
void loadAllPlugins(IClient* client, std::string& executablePath);
// Loads one library of folder, creates its plug-in and registers it; a
// refused plug-in is released and its library closed at once.
void loadPlugin(IClient* client, std::string name, std::string& folder);
// Removes the client's plug-ins from its slot, releases them through their
// libraries and closes the client's library handles.
void releaseAllPlugins(IClient* client);

// The running program's full path, read whole from "/proc/self/exe"; ""
// when it cannot be read (and then no plug-in is loaded).
std::string GetExecutablePath();
// The whole target of the symbolic link at link, however long; "" when it
// cannot be read.
std::string readWholeLink(const char* link);

// The plug-in's name for a library file name that follows the contract
// ("lib" + name + "plugin.so", name not empty), or "" for any other name.
std::string pluginNameOf(const std::string& fileName);

}  // namespace imsdk

#endif
