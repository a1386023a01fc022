// innerMsg.
#include "core/innerMsg.h"

innerMsg::innerMsg() : pData(nullptr), len(0), session(0), answers(false) {}

int innerMsg::size() const { return static_cast<int>(sizeof(innerMsg)); }
