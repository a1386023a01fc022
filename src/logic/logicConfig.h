// The configuration store: every cfg_* item that the client manager does
// not handle itself. client is null for process-wide items and when no
// client has the host's id. Results: 1 done, 0 not.
#ifndef IMSDK_LOGIC_LOGICCONFIG_H
#define IMSDK_LOGIC_LOGICCONFIG_H

namespace imsdk {

class IClient;

int logic_setConfig(IClient* client, int type, void* value);
int logic_getConfig(IClient* client, int type, void* value);

}  // namespace imsdk

#endif
