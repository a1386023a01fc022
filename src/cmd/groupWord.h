// groupWord: the layout of the two packed words of a stored group, in one
// place for everyone who reads or writes them (records, caches, group
// logic, notifications, contact sync).
//
// Level word (st_dbGroupBean::level, st_tinyGroupBean::level):
//   bits 0-3   group level (2 ordinary, else temporary)
//   bit  4     a group of another enterprise (outer group)
//   bits 6-7   the user's own vSign for the group
//   bits 8-9   pinned (kept locally across server refreshes)
//   bits 10-11 the user's own message content mode
//   bits 12-13 the group's message content mode
//   bit  14    hidden group
// Settings word (st_dbGroupBean::msgSet):
//   bits 0-7   remind type on PC, 8-15 on phones, 16-23 on the web client
//   bits 24-27 active flag, 28-31 searchable flag
//
// Every value occupies only its own bits: put() masks the value to its
// width and leaves the other bits alone; get() reads the word as unsigned
// so that the top nibble does not sign-extend.
//
// groupOp beside it names the operation codes of a pushed group change.
#ifndef IMSDK_CMD_GROUPWORD_H
#define IMSDK_CMD_GROUPWORD_H

#include <cstdint>

#include "common/imTypes.h"

namespace imsdk {
namespace groupWord {

// One packed field: its lowest bit and its width in bits.
struct field {
  int shift;
  int width;
  constexpr uint32_t mask() const { return ((1u << width) - 1u) << shift; }
};

// Level word.
constexpr field kLevel{0, 4};
constexpr field kOuter{4, 1};
constexpr field kVSign{6, 2};
constexpr field kPinned{8, 2};
constexpr field kUserContentMode{10, 2};
constexpr field kGroupContentMode{12, 2};
constexpr field kHidden{14, 1};

// Settings word.
constexpr field kPcMsgSet{0, 8};
constexpr field kPhoneMsgSet{8, 8};
constexpr field kHtmlMsgSet{16, 8};
constexpr field kActive{24, 4};
constexpr field kSearch{28, 4};

constexpr int32 get(int32 word, field f) {
  return static_cast<int32>((static_cast<uint32_t>(word) & f.mask()) >> f.shift);
}
// word with f replaced by value (masked to f's width; a byte is taken as
// unsigned).
constexpr int32 put(int32 word, field f, int32 value) {
  return static_cast<int32>((static_cast<uint32_t>(word) & ~f.mask()) |
                            ((static_cast<uint32_t>(value) << f.shift) & f.mask()));
}

// The level word's bits that only this device knows: the outer-group bit,
// the pin and the hidden mark.
constexpr uint32_t kDeviceBits = kOuter.mask() | kPinned.mask() | kHidden.mask();
// The bits a pushed group level does not carry: the device's, the user's own
// vSign and message content mode, and the group's content mode (which a
// push names in a field of its own).
constexpr uint32_t kKeptBits =
    kDeviceBits | kVSign.mask() | kUserContentMode.mask() | kGroupContentMode.mask();
// A level word the server pushes for a group: its bits but the kept ones,
// which come from the held word.
constexpr int32 withKeptBits(int32 server, int32 held) {
  return static_cast<int32>((static_cast<uint32_t>(server) & ~kKeptBits) |
                            (static_cast<uint32_t>(held) & kKeptBits));
}

inline int32 level(int32 w) { return get(w, kLevel); }
inline bool isOrdinary(int32 w) { return level(w) == 2; }
inline bool isOutside(int32 w) { return get(w, kOuter) != 0; }
inline int32 vSign(int32 w) { return get(w, kVSign); }
inline int32 userContentMode(int32 w) { return get(w, kUserContentMode); }
inline int32 groupContentMode(int32 w) { return get(w, kGroupContentMode); }
inline bool isHidden(int32 w) { return get(w, kHidden) != 0; }

inline int8 settingsByte(int32 w, int shift) { return static_cast<int8>(get(w, {shift, 8})); }
inline int8 pcMsgSet(int32 w) { return settingsByte(w, kPcMsgSet.shift); }
inline int8 phoneMsgSet(int32 w) { return settingsByte(w, kPhoneMsgSet.shift); }
inline int8 htmlMsgSet(int32 w) { return settingsByte(w, kHtmlMsgSet.shift); }
inline int32 isActive(int32 w) { return get(w, kActive); }
inline int32 isSearch(int32 w) { return get(w, kSearch); }

// The settings word of the three remind types: pc | phone << 8 | html << 16,
// each taken as an unsigned byte.
constexpr int32 msgSetOf(int8 pc, int8 phone, int8 html) {
  return put(put(put(0, kPcMsgSet, pc), kPhoneMsgSet, phone), kHtmlMsgSet, html);
}

// The remind byte of a device type given at login (1 PC, 2 and 3 phones, 4
// web client); false for any other type.
inline bool remindFieldOfLoginDevice(int32 deviceType, field& out) {
  switch (deviceType) {
    case 1: out = kPcMsgSet; return true;
    case 2:
    case 3: out = kPhoneMsgSet; return true;
    case 4: out = kHtmlMsgSet; return true;
    default: return false;
  }
}

// The remind byte of a device kind of a request (1 PC, 2 phone, 3 web
// client); false for any other kind.
inline bool remindFieldOfDeviceKind(int32 kind, field& out) {
  switch (kind) {
    case 1: out = kPcMsgSet; return true;
    case 2: out = kPhoneMsgSet; return true;
    case 3: out = kHtmlMsgSet; return true;
    default: return false;
  }
}

}  // namespace groupWord

// The operation code of a pushed group change (group and member pushes):
// added, changed, and gone for this user (31 to 33; in a member push 32
// and 33 are members who left or were removed).
namespace groupOp {

constexpr int8 kAdded = 1;
constexpr int8 kChanged = 2;
constexpr int8 kGoneFirst = 31;
constexpr int8 kMembersLeft = 32;
constexpr int8 kMembersRemoved = 33;
constexpr int8 kGoneLast = 33;

constexpr bool isGone(int32 op) { return op >= kGoneFirst && op <= kGoneLast; }

}  // namespace groupOp
}  // namespace imsdk

#endif
