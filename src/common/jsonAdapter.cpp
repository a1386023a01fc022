// JSON adapter over nlohmann::ordered_json. Every library call that can
// throw is either given its non-throwing form (parse without exceptions,
// dump replacing bad UTF-8) or guarded by a type check first.
#include "common/jsonAdapter.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace imsdk {

using ojson = nlohmann::ordered_json;

namespace {

std::string dumpOf(const ojson& value, int indent) {
  return value.dump(indent, ' ', false, ojson::error_handler_t::replace);
}

// A null pointer is copied as a JSON null, so the copy always owns a value that can be
// dereferenced.
std::unique_ptr<ojson> copyOf(const std::unique_ptr<ojson>& value) {
  return std::unique_ptr<ojson>(new ojson(value ? *value : ojson()));
}

}  // namespace

// ---- writer -----------------------------------------------------------------

jsonWriter::jsonWriter() : m_value(new ojson(ojson::object())) {}

// Defined here because the header only forward-declares the JSON type, and unique_ptr needs the
// complete type to delete it.
jsonWriter::~jsonWriter() {}

jsonWriter::jsonWriter(const jsonWriter& other) : m_value(copyOf(other.m_value)) {}

jsonWriter& jsonWriter::operator=(const jsonWriter& other) {
  // The copy is complete before the old value is released, so a failed allocation leaves this
  // writer as it was.
  if (this != &other) m_value = copyOf(other.m_value);
  return *this;
}

jsonWriter& jsonWriter::setString(const std::string& key, const std::string& value) {
  (*m_value)[key] = value;
  return *this;
}

jsonWriter& jsonWriter::setInt(const std::string& key, int64 value) {
  (*m_value)[key] = value;
  return *this;
}

jsonWriter& jsonWriter::setBool(const std::string& key, bool value) {
  (*m_value)[key] = value;
  return *this;
}

jsonWriter& jsonWriter::setArray(const std::string& key,
                                 const std::vector<jsonWriter>& objects) {
  ojson array = ojson::array();
  // Each object is copied whole, so later changes to the writers passed in do not reach this one.
  for (const jsonWriter& o : objects) array.push_back(*o.m_value);
  (*m_value)[key] = std::move(array);
  return *this;
}

std::string jsonWriter::compact() const { return dumpOf(*m_value, -1); }

std::string jsonWriter::pretty() const { return dumpOf(*m_value, 4); }

// ---- reader -----------------------------------------------------------------

jsonReader::jsonReader() : m_value(new ojson()) {}

jsonReader::~jsonReader() {}

jsonReader::jsonReader(const jsonReader& other) : m_value(copyOf(other.m_value)) {}

jsonReader& jsonReader::operator=(const jsonReader& other) {
  if (this != &other) m_value = copyOf(other.m_value);
  return *this;
}

bool jsonReader::parse(const std::string& text) {
  // No callback, and false for exceptions: bad text comes back as a discarded value, which must be
  // tested before use.
  ojson parsed = ojson::parse(text, nullptr, false);
  if (parsed.is_discarded()) {
    *m_value = ojson();
    return false;
  }
  *m_value = std::move(parsed);
  return true;
}

bool jsonReader::isObject() const { return m_value->is_object(); }

bool jsonReader::isArray() const { return m_value->is_array(); }

// Walks one member name per pass. For "Serverhost.LoginPort" the dot is at 10, so the first pass
// enters "Serverhost" and the second, from 11, finds no dot and ends at "LoginPort". A member
// whose own name contains a dot cannot be reached. The pointer returned leads into m_value and
// holds only until that value changes.
const ojson* jsonReader::find(const std::string& path) const {
  const ojson* at = m_value.get();
  size_t start = 0;
  // With <= a trailing dot still gets its pass: "a." has start 2 and size 2, and looks for a
  // member with an empty name inside "a".
  while (!path.empty() && start <= path.size()) {
    size_t dot = path.find('.', start);
    std::string name =
        path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Array elements cannot be addressed by path: a step into anything but an object fails.
    if (!at->is_object()) return nullptr;
    auto it = at->find(name);
    if (it == at->end()) return nullptr;
    at = &*it;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return at;
}

bool jsonReader::has(const std::string& path) const { return find(path) != nullptr; }

bool jsonReader::getString(const std::string& path, std::string& out) const {
  const ojson* v = find(path);
  if (v == nullptr || !v->is_string()) return false;
  out = v->get_ref<const std::string&>();
  return true;
}

bool jsonReader::getInt64(const std::string& path, int64& out) const {
  const ojson* v = find(path);
  if (v == nullptr) return false;
  // is_number_integer is also true for unsigned values, which the parser uses for integers without
  // a minus sign, so those are left to the range check below.
  if (v->is_number_integer() && !v->is_number_unsigned()) {
    out = v->get<int64>();
    return true;
  }
  if (v->is_number_unsigned()) {
    uint64_t u = v->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64>::max())) return false;
    out = static_cast<int64>(u);
    return true;
  }
  if (v->is_number_float()) {
    double d = std::trunc(v->get<double>());
    // 2^63 is exact as a double; the range is [-2^63, 2^63).
    const double kLimit = 9223372036854775808.0;
    // The cast of a double outside this range is undefined, so it is refused first. -2.9 becomes
    // -2 and passes; integers too long for 64 bits are parsed as doubles and fail here.
    if (!std::isfinite(d) || d < -kLimit || d >= kLimit) return false;
    out = static_cast<int64>(d);
    return true;
  }
  return false;
}

bool jsonReader::getBool(const std::string& path, bool& out) const {
  const ojson* v = find(path);
  if (v == nullptr || !v->is_boolean()) return false;
  out = v->get<bool>();
  return true;
}

// out receives its own copy of the subtree and stays valid when this reader parses another text.
bool jsonReader::getValue(const std::string& path, jsonReader& out) const {
  const ojson* v = find(path);
  if (v == nullptr) return false;
  *out.m_value = *v;
  return true;
}

std::vector<jsonReader> jsonReader::getArray(const std::string& path) const {
  std::vector<jsonReader> out;
  const ojson* v = find(path);
  if (v == nullptr || !v->is_array()) return out;
  // resize default-constructs every reader with a null value of its own, which the loop then
  // overwrites.
  out.resize(v->size());
  for (size_t i = 0; i < v->size(); i++) *out[i].m_value = (*v)[i];
  return out;
}

}  // namespace imsdk
