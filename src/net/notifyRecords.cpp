// notifyRecords: making and releasing notification records by type; see
// notifyRecords.h.
#include "net/notifyRecords.h"

namespace imsdk {

void* notifyRecords::make(unsigned short type) {
  switch (type) {
// The parentheses in new record() zero plain values too, such as the int32_t of net_notify_error.
#define IM_NOTIFY_MAKE(number, record) \
  case number: return new record();
    IM_NOTIFY_RECORDS(IM_NOTIFY_MAKE)
#undef IM_NOTIFY_MAKE
    default: return nullptr;
  }
}

void notifyRecords::release(unsigned short type, void* record) {
  if (record == nullptr) return;
  switch (type) {
// Deleting needs the exact type make allocated; a number with another record shape would be
// undefined behaviour.
#define IM_NOTIFY_RELEASE(number, record_t) \
  case number: delete static_cast<record_t*>(record); return;
    IM_NOTIFY_RECORDS(IM_NOTIFY_RELEASE)
#undef IM_NOTIFY_RELEASE
    default: return;
  }
}

int notifyRecords::length(unsigned short type) {
  switch (type) {
#define IM_NOTIFY_LENGTH(number, record) \
  case number: return static_cast<int>(sizeof(record));
    // sizeof leaves out text that strings keep on the heap, so this is no measure of content.
    IM_NOTIFY_RECORDS(IM_NOTIFY_LENGTH)
#undef IM_NOTIFY_LENGTH
    default: return 0;
  }
}

}  // namespace imsdk
