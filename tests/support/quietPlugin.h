// quietPlugin: the base of the tests' own in-process plug-ins. Every stage
// says "not mine" and every hook does nothing; a test's plug-in names
// itself and its range and overrides only the stages it takes part in.
#ifndef IMTEST_SUPPORT_QUIETPLUGIN_H
#define IMTEST_SUPPORT_QUIETPLUGIN_H

#include "core/IPlugin.h"

namespace imtest {

class quietPlugin : public imsdk::IPlugin {
 public:
  void setPlugSlot(imsdk::IPluginSlot*) override {}
  bool onRequest(unsigned short, void*, unsigned int) override { return false; }
  bool onNotify(unsigned short, void*, unsigned int) override { return false; }
  bool onDb(unsigned short, void*, unsigned int) override { return false; }
  bool onOther(unsigned short, void*, unsigned int) override { return false; }
  bool onNetRequest(unsigned short, void*, unsigned int) override { return false; }
  void onTimer(short) override {}
  void onpreResponse(unsigned short, void*, unsigned int) override {}
  void onpostRespnse(unsigned short, void*, unsigned int) override {}
  bool onSendServer(unsigned short, void*, void*) override { return false; }
  void onpostServer(unsigned short, void*, unsigned int) override {}
  void* transData(unsigned short, void*, int) override { return nullptr; }
  void freeData(unsigned short, void*) override {}
  bool isNeedUpdataPluginDb() override { return false; }
  void updataPluginDb() override {}
  void initPluginDb(bool) override {}
  void trans_reqAndroid(void*, unsigned short, void*) override {}
  void trans_respAndroid(void*, void*, unsigned short, void*) override {}

 protected:
  quietPlugin() = default;
  ~quietPlugin() = default;
};

}  // namespace imtest

#endif
