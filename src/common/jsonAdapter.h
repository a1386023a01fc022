// The engine's JSON texts (stored settings, pre-login answers, file
// descriptions, application information) are read and written here only.
// jsonWriter builds an object whose members keep the order in which they
// are set and writes it compactly (no blanks, standard escaping) or in the
// indented form. jsonReader parses a text and answers typed look-ups by
// dotted member paths ("Serverhost.LoginPort"); nothing throws past it: a
// text that is no JSON is a failed parse, and a missing member or one of
// another type is a failed look-up.
#ifndef IMSDK_COMMON_JSONADAPTER_H
#define IMSDK_COMMON_JSONADAPTER_H

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "common/imTypes.h"

namespace imsdk {

class jsonWriter {
 public:
  jsonWriter();
  ~jsonWriter();
  jsonWriter(const jsonWriter& other);
  jsonWriter& operator=(const jsonWriter& other);

  // Each setter adds the member (or replaces an existing one in its place).
  jsonWriter& setString(const std::string& key, const std::string& value);
  jsonWriter& setInt(const std::string& key, int64 value);
  jsonWriter& setBool(const std::string& key, bool value);
  // An array of the given objects, in order.
  jsonWriter& setArray(const std::string& key, const std::vector<jsonWriter>& objects);

  // The object without any blank, e.g. {"a":"1","b":2}. Bytes that are not
  // UTF-8 are written as U+FFFD.
  std::string compact() const;
  // The object indented by four blanks per level, members as "key": value.
  std::string pretty() const;

 private:
  std::unique_ptr<nlohmann::ordered_json> m_value;
};

class jsonReader {
 public:
  jsonReader();
  ~jsonReader();
  jsonReader(const jsonReader& other);
  jsonReader& operator=(const jsonReader& other);

  // Parses text; false, leaving a null value, when it is not valid JSON.
  bool parse(const std::string& text);
  bool isObject() const;
  bool isArray() const;

  // Look-ups by a path of member names separated by "."; the empty path is
  // the value itself. Each gives false, leaving out unchanged, when a member
  // on the path is missing or the value has another type.
  bool has(const std::string& path) const;
  bool getString(const std::string& path, std::string& out) const;
  // Any JSON number that fits a 64-bit integer once its fraction is
  // dropped (toward zero).
  bool getInt64(const std::string& path, int64& out) const;
  bool getBool(const std::string& path, bool& out) const;
  // The value at path as a reader of its own.
  bool getValue(const std::string& path, jsonReader& out) const;
  // The elements of the array at path, in order; empty when the path names
  // no array.
  std::vector<jsonReader> getArray(const std::string& path) const;

 private:
  // The value at path, or null.
  const nlohmann::ordered_json* find(const std::string& path) const;

  std::unique_ptr<nlohmann::ordered_json> m_value;
};

}  // namespace imsdk

#endif
