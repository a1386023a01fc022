// A network manager for feature-logic tests whose remote calls answer as the
// test scripts them, per network command, and a client that uses it.
#ifndef IMSDK_TESTS_LOGIC_SCRIPTNET_H
#define IMSDK_TESTS_LOGIC_SCRIPTNET_H

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "logicTestClient.h"

namespace logictest {

class ScriptNet : public FakeNet {
 public:
  // Fills the result; the return value is sendRequst's answer.
  using answerFunc = std::function<bool(void* param, void* result)>;

  void on(unsigned short cmd, answerFunc answer) {
    std::lock_guard<std::mutex> g(m_scriptLock);
    m_answers[cmd] = std::move(answer);
  }
  // A call that completes with code in the result's code field.
  template <class Result>
  void answerCode(unsigned short cmd, int code) {
    on(cmd, [code](void*, void* result) {
      static_cast<Result*>(result)->code = code;
      return true;
    });
  }
  // A call that does not complete (the request channel leaves -1).
  template <class Result>
  void fail(unsigned short cmd) {
    on(cmd, [](void*, void* result) {
      static_cast<Result*>(result)->code = -1;
      return false;
    });
  }

  bool sendRequst(unsigned short cmd, void* param, void* result) override {
    answerFunc answer;
    {
      std::lock_guard<std::mutex> g(m_scriptLock);
      // A transfer's cancel or announcement calls no server.
      if (cmd != net_cancle_file) sent.push_back(cmd);
      auto it = m_answers.find(cmd);
      if (it != m_answers.end()) answer = it->second;
    }
    return answer ? answer(param, result) : false;
  }

  std::vector<unsigned short> sent;

 private:
  std::mutex m_scriptLock;
  std::map<unsigned short, answerFunc> m_answers;
};

class ScriptClient : public FakeClient {
 public:
  // What is left to run reaches the scripted network, not the plain one.
  ~ScriptClient() { runLeft(); }
  InetMgr* getNetMgr() override { return &script; }
  bool hasHL() override { return interworking; }
  ScriptNet script;
  bool interworking = false;  // enterprises interwork (hasHL)
};

}  // namespace logictest

#endif
