// Object-id classification. Every user, group and application is named by a
// signed 64-bit id; the id's top byte selects one of three layouts, the layout
// says which bits name the enterprise, and three fixed windows inside each
// enterprise separate applications, users and groups. Stateless, inline.
#ifndef IMSDK_COMMON_OBJECTID_H
#define IMSDK_COMMON_OBJECTID_H

#include <cstdint>

#include "common/imTypes.h"

namespace imsdk {

// Id layout ("kind"), read from the id's top byte.
enum EntType {
  ENT_TYPE_INIT = 0,
  ENT_TYPE_A = 1,      // top byte 0x00..0x1E, enterprise in the top 40 bits
  ENT_TYPE_B = 2,      // top byte 0x40..0x46, enterprise windows scaled by 256
  ENT_TYPE_C = 3,      // top byte 0x7F, enterprise windows scaled by 65536
  ENT_TYPE_OTHER = 4,  // every other top byte; enterprise 0
};

// What an id denotes inside its enterprise.
enum ObjType {
  OBJ_TYPE_INIT = 0,
  OBJ_TYPE_APP = 1,
  OBJ_TYPE_USER = 2,
  OBJ_TYPE_GROUP = 3,
  OBJ_TYPE_OTHER = 4,
};

// Window limits of an enterprise before scaling; all windows are closed.
inline constexpr int64 minAppId = 90000;
inline constexpr int64 maxAppId = 99999;
inline constexpr int64 maxUserId = 0x7FFFFF;
inline constexpr int64 maxGroupId = 0xFFFFFF;

// Kind C enterprises share one user window, whatever the enterprise.
inline constexpr uint64_t kEntCUserBegin = 0x7F000101869F0001ULL;
inline constexpr uint64_t kEntCUserEnd = 0x7F00017FFFFF0000ULL;

// Kind of an object id (or of an enterprise id shifted left by 24).
// Never ENT_TYPE_INIT.
inline EntType GetEntType(int64 id) {
  const uint64_t top = static_cast<uint64_t>(id) >> 56;
  if (top <= 0x1E) return ENT_TYPE_A;
  if (top >= 0x40 && top <= 0x46) return ENT_TYPE_B;
  if (top == 0x7F) return ENT_TYPE_C;
  return ENT_TYPE_OTHER;
}

// Enterprise id of an object id; 0 for kind OTHER. All shifts are logical.
inline int64 GetObjectEntID(int64 targetID) {
  const uint64_t id = static_cast<uint64_t>(targetID);
  switch (GetEntType(targetID)) {
    case ENT_TYPE_A: return static_cast<int64>(id >> 24);
    case ENT_TYPE_B: return static_cast<int64>((id >> 32) << 8);
    case ENT_TYPE_C: return static_cast<int64>((id >> 40) << 16);
    default: return 0;
  }
}

// The objType window [begin_id, end_id] of the enterprise objectID (an
// enterprise id, not an object id). Both outputs are always written; an
// unknown objType or an enterprise of kind OTHER gives [0, 0]. Arithmetic
// wraps at 64 bits.
inline void GetObjetRange(int64 objectID, ObjType objType, int64& begin_id, int64& end_id) {
  const uint64_t ent = static_cast<uint64_t>(objectID);
  uint64_t begin = 0;
  uint64_t end = 0;
  uint64_t base = 0;
  unsigned scale = 0;  // windows are multiplied by 1 << scale
  bool known = true;
  switch (GetEntType(static_cast<int64>(ent << 24))) {
    case ENT_TYPE_A: base = ent << 24; break;
    case ENT_TYPE_B:
      base = ((ent >> 8) & 0xFFFFFFFFULL) << 32;
      scale = 8;
      break;
    case ENT_TYPE_C:
      base = (ent >> 16) << 40;
      scale = 16;
      break;
    default: known = false; break;
  }
  const auto at = [&](int64 n) { return base + (static_cast<uint64_t>(n) << scale); };
  if (known) {
    switch (objType) {
      case OBJ_TYPE_APP:
        begin = at(minAppId);
        end = at(maxAppId);
        break;
      case OBJ_TYPE_USER:
        if (scale == 16) {
          begin = kEntCUserBegin;
          end = kEntCUserEnd;
        } else {
          begin = at(maxAppId) + 1;
          end = at(maxUserId);
        }
        break;
      case OBJ_TYPE_GROUP:
        begin = at(maxUserId) + 1;
        end = at(maxGroupId);
        break;
      default: break;
    }
  }
  begin_id = static_cast<int64>(begin);
  end_id = static_cast<int64>(end);
}

// True when targetID lies in the objType window of its own enterprise.
inline bool JudgeRange(int64 targetID, ObjType objType) {
  int64 begin = 0;
  int64 end = 0;
  GetObjetRange(GetObjectEntID(targetID), objType, begin, end);
  return begin <= targetID && targetID <= end;
}

inline bool _isApp(const int64& targetID) { return JudgeRange(targetID, OBJ_TYPE_APP); }
inline bool _isUser(const int64& targetID) { return JudgeRange(targetID, OBJ_TYPE_USER); }
inline bool _isGroup(const int64& targetID) { return JudgeRange(targetID, OBJ_TYPE_GROUP); }

}  // namespace imsdk

#endif
