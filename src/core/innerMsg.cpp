// innerMsg.
#include "core/innerMsg.h"

// Starts out referring to nothing, with no session or call.
innerMsg::innerMsg() : pData(nullptr), len(0), session(0), call(0) {}

int innerMsg::size() const { return static_cast<int>(sizeof(innerMsg)); }
