// The record model's bases, generic responses and the dump builder.
#include "cmd/recBase.h"

namespace imsdk {

namespace rec {

const char* const kMask = "******";
const char* const dumper::kSep = " \xEF\xBC\x9D ";

std::ostream& dumper::label(const char* name) { return m_os << m_cls << "::" << name << kSep; }

std::ostream& dumper::item(const char* name, size_t i) {
  return m_os << m_cls << "::" << name << "[ " << i << " ]" << kSep;
}

void dumper::base(const _sdkcmd_base& r) { field("localID", r.localID); }

void dumper::base(const _sdkrespcmd_base& r) {
  field("localID", r.localID);
  field("code", r.code);
}

void dumper::count(const char* name, size_t n) {
  m_os << m_cls << "::" << name << ".size()" << kSep << n << '\n';
}

}  // namespace rec

void _sdkcmd_base::init() { localID = 0; }

int32 _sdkcmd_base::getSize() const { return static_cast<int32>(sizeof(_sdkcmd_base)); }

std::string _sdkcmd_base::output_parameter() const {
  rec::dumper d("_sdkcmd_base");
  d.field("localID", localID);
  return d.str();
}

void _sdkrespcmd_base::init() {
  code = 0;
  localID = 0;
}

int32 _sdkrespcmd_base::getSize() const {
  return static_cast<int32>(sizeof(_sdkrespcmd_base));
}

std::string _sdkrespcmd_base::output_parameter() const {
  rec::dumper d("_sdkrespcmd_base");
  d.field("localID", localID);
  d.field("code", code);
  return d.str();
}

int32 _sdkrespcmd_base::copyfrom(_sdkrespcmd_base* other) {
  if (other != nullptr) {
    localID = other->localID;
    code = other->code;
  }
  return 1;
}

void _sdkrespcmd_base::setResult(int32 result) { code = result; }

// A synchronous caller must receive the text and values too (client key,
// image name, setting value), so the generic response copies whole.
IM_DEFINE(resp_commonResult)
IM_DEFINE(resp_commonListResult)

}  // namespace imsdk
