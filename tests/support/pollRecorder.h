// pollRecorder: the receiving side of one pushed APNotify call in tests: the
// call's name (every call, through the processor's event handler) and, for
// the calls tests look into, the cursor and the argument.
#ifndef IMTEST_SUPPORT_POLLRECORDER_H
#define IMTEST_SUPPORT_POLLRECORDER_H

#include <thrift/TProcessor.h>

#include <cstdint>
#include <string>

#include "APNotify.h"

namespace imtest {

class pollRecorder : public com::yox::im::ap::APNotifyNull,
                     public apache::thrift::TProcessorEventHandler {
 public:
  std::string name;     // the call without the "APNotify." prefix
  int64_t cursor = -1;  // first argument of the calls below
  int32_t code = 0;
  int64_t groupID = 0;
  com::yox::im::service::MessageStorageBean message;
  com::yox::im::ap::PresentBean present;

  void* getContext(const char* fn_name, void*) override {
    name = fn_name;
    const std::string prefix = "APNotify.";
    if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    return nullptr;
  }

  void notifySendMessage(int64_t id,
                         const com::yox::im::service::MessageStorageBean& mb) override {
    cursor = id;
    message = mb;
  }
  void notifyPresent(int64_t id, const com::yox::im::ap::PresentBean& pb) override {
    cursor = id;
    present = pb;
  }
  void notifyError(int64_t id, int32_t c) override {
    cursor = id;
    code = c;
  }
  void noticePullOutSideGroupInfo(int64_t id, int64_t g) override {
    cursor = id;
    groupID = g;
  }
  void noticeReply(int64_t id) override { cursor = id; }
};

}  // namespace imtest

#endif
