// The test plug-in's response record, declared once for the plug-in and for
// the host tests that receive it: like a real host, a test compiles the
// plug-in's record declarations into itself, so both sides name the same
// type and a record crosses the library boundary as what it is.
#ifndef IMSDK_TESTS_CORE_PLUGIN_TESTPLUGINRECORD_H
#define IMSDK_TESTS_CORE_PLUGIN_TESTPLUGINRECORD_H

#include "cmd/recBase.h"

namespace testplugin {

class testResp final : public imsdk::_sdkrespcmd_base {
 public:
  int32 copyfrom(imsdk::_sdkrespcmd_base* other) override {
    *this = *static_cast<testResp*>(other);
    return 1;
  }
  int32 getSize() const override { return static_cast<int32>(sizeof(testResp)); }
  int32 value{0};  // 2 * the command number
};

}  // namespace testplugin

#endif
