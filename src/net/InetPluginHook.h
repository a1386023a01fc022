// InetPluginHook: what the network manager asks of a client's plug-ins
// around each server call. The client's plug-in slot implements it; the
// network layer sees nothing else of the slot.
#ifndef IMSDK_NET_INETPLUGINHOOK_H
#define IMSDK_NET_INETPLUGINHOOK_H

namespace imsdk {

class InetPluginHook {
 public:
  // Offers a server call to the plug-ins before it goes out: true when one
  // of them served it.
  virtual bool onServer(short cmd, void* param, void* result) = 0;
  // Shows the plug-ins the result of a server call, served or not.
  virtual void postServer(unsigned short cmd, void* result) = 0;

 protected:
  InetPluginHook() = default;
  ~InetPluginHook() = default;
};

}  // namespace imsdk

#endif
