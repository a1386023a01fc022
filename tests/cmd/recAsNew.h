// Whether a record reads as a newly made one of its type: a walker per
// record type over the field lists of recResetCheck.h (the types must be
// registered, see recAllFields.h), reached through the untyped pointer that
// records travel as, and a table's look-up by the record's dynamic type.
#ifndef IMSDK_TESTS_CMD_RECASNEW_H
#define IMSDK_TESTS_CMD_RECASNEW_H

#include <string>
#include <typeinfo>

#include "cmd/recBase.h"
#include "cmd/recResetCheck.h"

namespace imsdk {
namespace test {

struct recordWalk {
  const std::type_info* type;  // null: no record
  void (*fill)(void* record);  // every field and flag off its default
  snapMap (*snap)(const void* record);
  snapMap (*made)();  // the snapshot of a newly made record
};

template <class T>
struct walkOf {
  static T& as(void* record) { return *static_cast<T*>(static_cast<_sdkcmd_base*>(record)); }
  static const T& as(const void* record) {
    return *static_cast<const T*>(static_cast<const _sdkcmd_base*>(record));
  }
  static void fill(void* record) {
    const T def{};
    int seq = 0;
    fillRec(as(record), def, seq);
  }
  static snapMap snap(const void* record) {
    snapMap out;
    snapRec(as(record), "", out);
    return out;
  }
  static snapMap made() {
    const T fresh{};
    return snap(static_cast<const _sdkcmd_base*>(&fresh));
  }
  static recordWalk row() { return recordWalk{&typeid(T), fill, snap, made}; }
};

// The walk of record's dynamic type among the n rows, or null.
inline const recordWalk* walkFor(const recordWalk* rows, size_t n, const void* record) {
  const std::type_info& type = typeid(*static_cast<const _sdkcmd_base*>(record));
  for (size_t i = 0; i < n; i++)
    if (rows[i].type != nullptr && *rows[i].type == type) return &rows[i];
  return nullptr;
}

// The keys whose values differ from a new record's, with both values;
// empty when the record reads as new.
inline std::string unlikeNew(const recordWalk& walk, const void* record) {
  const snapMap made = walk.made();
  const snapMap got = walk.snap(record);
  std::string out;
  for (const auto& kv : made) {
    auto it = got.find(kv.first);
    if (it == got.end() || it->second != kv.second)
      out +=
          kv.first + "=" + (it == got.end() ? "?" : it->second) + " (new: " + kv.second + ") ";
  }
  return out;
}

// A refusal as an answer writes it: the host's localID and a code.
inline void refuseAsAnswer(void* record) {
  auto* base = static_cast<_sdkcmd_base*>(record);
  base->localID = 7;
  if (auto* resp = dynamic_cast<_sdkrespcmd_base*>(base)) resp->setResult(-1);
}

}  // namespace test
}  // namespace imsdk

#endif
