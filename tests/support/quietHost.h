// quietHost: the callback of the tests' stand-alone host programs that
// only need a client: it takes every answer and event and keeps nothing.
// Such a host keeps one for the life of its process: the engine may call it
// until the process's clients have stopped at its exit.
#ifndef IMTEST_SUPPORT_QUIETHOST_H
#define IMTEST_SUPPORT_QUIETHOST_H

#include "core/torvane.h"

namespace imtest {

class quietHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override { return 0; }
};

}  // namespace imtest

#endif
