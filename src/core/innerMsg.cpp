// innerMsg.
#include "core/innerMsg.h"

innerMsg::innerMsg() : pData(nullptr), len(0) {}

int innerMsg::size() const { return static_cast<int>(sizeof(innerMsg)); }
