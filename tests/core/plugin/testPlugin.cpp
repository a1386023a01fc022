// A plug-in for the tests, built several times under different names and
// ranges. It owns the commands of its range: it converts the host's
// structure (an _sdkcmd_base) into its own request record, answers every
// command of its range on the "request" stage with its own response record
// (value = 2 * cmd) except the silent one (max - 1), which it swallows,
// refuses its highest command in transData, and counts
// every call. The counts are read through an exported function, by a test
// that keeps its own handle on the library so the counts outlive the
// engine's handles. Built with PLUGIN_ANSWERED_AS, it answers its command
// min + 1 as min + 2 and says so through the optional entry point;
// otherwise it has only the two factory functions.
#include "cmd/recBase.h"
#include "core/IPlugin.h"
#include "core/IPluginSlot.h"
#include "core/innerMsg.h"
#include "plugin/testPluginRecord.h"
#include "plugin/testPluginStats.h"

#include <atomic>

#define IM_PASTE2(a, b) a##b
#define IM_PASTE(a, b) IM_PASTE2(a, b)
#define IM_TEXT2(a) #a
#define IM_TEXT(a) IM_TEXT2(a)

namespace {

using namespace imsdk;
using testplugin::testResp;

std::atomic<int> g_stats[tps_count];

void count(int what) { g_stats[what]++; }

// The plug-in's own request record; its response record is shared with
// the host (plugin/testPluginRecord.h). Every one alive is counted.
class testReq final : public _sdkcmd_base {
 public:
  testReq() { count(tps_requestsHeld); }
  ~testReq() { g_stats[tps_requestsHeld]--; }
  testReq(const testReq&) = delete;
  testReq& operator=(const testReq&) = delete;
};

class testPlugin final : public IPlugin {
 public:
  void setPlugSlot(IPluginSlot* slot) override {
    m_slot = slot;
    count(tps_slotSet);
  }
  std::string getName() override { return IM_TEXT(PLUGIN_FULL); }
  bool onRequest(unsigned short cmd, void* data, unsigned int len) override {
    count(tps_stage0 + 3);
    if (!mine(cmd)) return false;
    void* request = len != 0 ? static_cast<innerMsg*>(data)->pData : nullptr;
    if (cmd == PLUGIN_MAX - 1)
      delete static_cast<testReq*>(static_cast<_sdkcmd_base*>(request));
    else
      answer(cmd, request);
    return true;
  }
  bool onNotify(unsigned short cmd, void*, unsigned int) override { return stage(2, cmd); }
  bool onDb(unsigned short cmd, void*, unsigned int) override { return stage(1, cmd); }
  bool onOther(unsigned short cmd, void*, unsigned int) override { return stage(4, cmd); }
  bool onNetRequest(unsigned short cmd, void*, unsigned int) override { return stage(0, cmd); }
  void onTimer(short) override {}
  void onpreResponse(unsigned short cmd, void*, unsigned int) override { stage(5, cmd); }
  void onpostRespnse(unsigned short cmd, void*, unsigned int) override { stage(6, cmd); }
  bool onSendServer(unsigned short, void*, void*) override { return false; }
  void onpostServer(unsigned short cmd, void*, unsigned int) override { stage(7, cmd); }
  void* transData(unsigned short cmd, void* data, int) override {
    count(tps_trans);
    if (cmd == PLUGIN_MAX) return reinterpret_cast<void*>(-1);
    auto* req = new testReq();
    if (data != nullptr) req->localID = static_cast<_sdkcmd_base*>(data)->localID;
    return static_cast<_sdkcmd_base*>(req);
  }
  // A response after delivery, or a request record whose post the host
  // could not make.
  void freeData(unsigned short, void* record) override {
    count(tps_freed);
    auto* base = static_cast<_sdkcmd_base*>(record);
    if (auto* resp = dynamic_cast<testResp*>(base)) {
      delete resp;
      return;
    }
    delete static_cast<testReq*>(base);
  }
  bool isNeedUpdataPluginDb() override { return false; }
  void updataPluginDb() override {}
  void initPluginDb(bool) override {}
  void getCmdRange(st_msgRange& range) override {
    range.minCmd = PLUGIN_MIN;
    range.maxCmd = PLUGIN_MAX;
  }
  void trans_reqAndroid(void*, unsigned short, void*) override {}
  void trans_respAndroid(void*, void*, unsigned short, void*) override {}

  // The number cmd's answer goes out as.
  static unsigned short answeredAs(unsigned short cmd) {
#ifdef PLUGIN_ANSWERED_AS
    if (cmd == PLUGIN_MIN + 1) return PLUGIN_MIN + 2;
#endif
    return cmd;
  }

 private:
  static bool mine(unsigned short cmd) { return cmd >= PLUGIN_MIN && cmd <= PLUGIN_MAX; }

  // Counts a stage for a command of the range; handles those.
  bool stage(int which, unsigned short cmd) {
    if (!mine(cmd)) return false;
    count(tps_stage0 + which);
    return true;
  }

  void answer(unsigned short cmd, void* request) {
    auto* resp = new testResp();
    resp->value = 2 * cmd;
    if (request != nullptr) {
      auto* req = static_cast<testReq*>(static_cast<_sdkcmd_base*>(request));
      resp->localID = req->localID;
      delete req;
    }
    innerMsg msg;
    msg.pData = static_cast<_sdkrespcmd_base*>(resp);
    msg.len = resp->getSize();
    if (m_slot->sendtoReponse(static_cast<short>(answeredAs(cmd)), &msg, msg.size(), false) ==
        0)
      delete resp;
  }

  IPluginSlot* m_slot = nullptr;
};

}  // namespace

EXPORT_PLUGIN CREATE_PLUGIN(PLUGIN_FULL) {
  count(tps_created);
  return new testPlugin();
}

EXPORT_PLUGIN RELEASE_PLUGIN(PLUGIN_FULL) {
  count(tps_released);
  delete static_cast<testPlugin*>(plugin);
}

#ifdef PLUGIN_ANSWERED_AS
EXPORT_PLUGIN ANSWERED_AS_PLUGIN(PLUGIN_FULL) { return testPlugin::answeredAs(cmd); }
#endif

EXPORT_PLUGIN int IM_PASTE(PLUGIN_FULL, _stat)(int what) {
  return what >= 0 && what < tps_count ? g_stats[what].load() : -1;
}
