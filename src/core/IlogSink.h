// IlogSink: where a client's finished log lines go.
#ifndef IMSDK_CORE_ILOGSINK_H
#define IMSDK_CORE_ILOGSINK_H

#include "core/sdkEnums.h"

namespace imsdk {

class IlogSink {
 public:
  // line holds no line break; it is at most 2047 bytes.
  virtual int onloglog(enlogLvl level, const char* line) = 0;

 protected:
  IlogSink() = default;
  ~IlogSink() = default;
};

}  // namespace imsdk

#endif
