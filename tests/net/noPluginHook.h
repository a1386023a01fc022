// noPluginHook: a network manager's plug-in hook for a client without
// plug-ins: no plug-in serves or watches a server call.
#ifndef IMTEST_NOPLUGINHOOK_H
#define IMTEST_NOPLUGINHOOK_H

#include "net/InetPluginHook.h"

namespace imtest {

class noPluginHook : public imsdk::InetPluginHook {
 public:
  bool onServer(short, void*, void*) override { return false; }
  void postServer(unsigned short, void*) override {}
};

}  // namespace imtest

#endif
