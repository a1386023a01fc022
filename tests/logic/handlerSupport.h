// What the handler tests share: a scripted operation that fills the
// response code and reports success as told, a table slot swapped for the
// length of a test, and the fixture (a signed-in client with its stores).
#ifndef IMSDK_TESTS_LOGIC_HANDLERSUPPORT_H
#define IMSDK_TESTS_LOGIC_HANDLERSUPPORT_H

#include <map>
#include <string>

#include "featureFixture.h"
#include "logic/logicHandlerTemplates.h"

namespace logictest {

// What the scripted operations do and saw.
struct opScript {
  int code = 0;    // left in the response record
  bool ok = true;  // reported to the handler
  int calls = 0;   // operations run
  bool sawRequest = false;
  bool sawResponse = false;
};
extern opScript g_op;

// A feature class of the scripted operations.
struct scriptFeature {
  explicit scriptFeature(IlogicMgr*) {}
};

inline void setCodeOf(void* response, int code) {
  if (response != nullptr)
    static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(response))->setResult(code);
}

// Server names of other enterprises as a test sets them: known ids
// answer, others fail.
struct scriptLookup {
  explicit scriptLookup(IlogicMgr*) {}
  bool getSrvInfo(int64 entID, st_dbServerInfo& info) {
    asked++;
    auto it = names.find(entID);
    if (it == names.end()) return false;
    info.srvName = it->second;
    return true;
  }
  static std::map<int64, std::string> names;
  static int asked;
};

// A row whose operation is scripted; everything else is Row's.
template <class Row>
struct scriptedRow : Row {
  using feature = scriptFeature;
  using lookup = scriptLookup;
  template <class F>
  static int run(F&, void* request, void* response) {
    g_op.calls++;
    g_op.sawRequest = request != nullptr;
    g_op.sawResponse = response != nullptr;
    setCodeOf(response, g_op.code);
    if (Row::zeroOk) return g_op.ok ? 0 : -1;
    return g_op.ok ? 1 : 0;
  }
};

// A table slot holding another handler until the end of the scope.
template <class T>
class slotSwap {
 public:
  slotSwap(T& slot, T value) : m_slot(slot), m_old(slot) { m_slot = value; }
  ~slotSwap() { m_slot = m_old; }
  slotSwap(const slotSwap&) = delete;
  slotSwap& operator=(const slotSwap&) = delete;

 private:
  T& m_slot;
  T m_old;
};

class handlerFixture : public featureFixture {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    g_op = opScript();
  }
  // Sends cmd as the host does, past the command's minimum interval.
  void request(unsigned short cmd, long long localID, bool withRecord = true) {
    clockOffset::advance(1000);
    client.request(cmd, localID, withRecord);
  }
  // Answers of cmd that reached the host.
  std::vector<answer> answersOf(unsigned short cmd) {
    std::vector<answer> out;
    for (const answer& a : client.got())
      if (a.cmd == cmd) out.push_back(a);
    return out;
  }
  // Posts of an internal task to "other" that found (or missed) a handler.
  size_t otherRuns(unsigned short task) {
    std::string n = std::to_string(task);
    return client.logged("onOther msg = " + n) + client.logged("onOther erro, msg = " + n);
  }
};

}  // namespace logictest

#endif
