// The JSON mapping of the pre-login answer into st_preJsonResult
// (parse_json, declared in preLoginwithJson.h). Every JSON access goes
// through replyReader, a reader with typed look-ups by dotted paths that
// never throws; nothing else here knows the JSON library.
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "net/preLoginwithJson.h"

namespace imsdk {

namespace {

class replyReader {
 public:
  // False, leaving a null value, when text is not valid JSON.
  bool parse(const std::string& text) {
    m_value = nlohmann::ordered_json::parse(text, nullptr, false);
    if (m_value.is_discarded()) m_value = nullptr;
    return !m_value.is_null();
  }
  bool isObject() const { return m_value.is_object(); }

  bool getString(const std::string& path, std::string& out) const {
    const auto* v = find(path);
    if (v == nullptr || !v->is_string()) return false;
    out = v->get<std::string>();
    return true;
  }
  bool getBool(const std::string& path, bool& out) const {
    const auto* v = find(path);
    if (v == nullptr || !v->is_boolean()) return false;
    out = v->get<bool>();
    return true;
  }
  // A JSON number that fits 64 bits once its fraction is dropped.
  bool getInt64(const std::string& path, int64& out) const {
    const auto* v = find(path);
    if (v == nullptr || !v->is_number()) return false;
    if (v->is_number_integer()) {
      if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return false;
      out = v->get<int64>();
      return true;
    }
    const double d = v->get<double>();
    if (!(d > -9.2e18 && d < 9.2e18)) return false;
    out = static_cast<int64>(d);
    return true;
  }
  // The elements of the array at path; empty when it names no array.
  std::vector<replyReader> getArray(const std::string& path) const {
    std::vector<replyReader> out;
    const auto* v = find(path);
    if (v == nullptr || !v->is_array()) return out;
    for (const auto& element : *v) {
      replyReader r;
      r.m_value = element;
      out.push_back(std::move(r));
    }
    return out;
  }

 private:
  const nlohmann::ordered_json* find(const std::string& path) const {
    const nlohmann::ordered_json* v = &m_value;
    size_t from = 0;
    while (!path.empty()) {
      const size_t dot = path.find('.', from);
      const std::string key =
          path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
      if (!v->is_object()) return nullptr;
      auto it = v->find(key);
      if (it == v->end()) return nullptr;
      v = &*it;
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    return v;
  }

  nlohmann::ordered_json m_value;
};

// 1 for true, 0 for false, -1 when missing or not a boolean.
int8 flagOf(const replyReader& r, const char* key) {
  bool value = false;
  if (!r.getBool(key, value)) return -1;
  return value ? 1 : 0;
}

// A decimal number given as a string (its leading digits, as the C
// library reads them: "12x" is 12, "x" is 0) or as a JSON number. False
// when the key is missing or holds anything else.
bool decimalOf(const replyReader& r, const char* key, int64& out) {
  std::string text;
  if (r.getString(key, text)) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    out = errno == ERANGE ? 0 : value;
    return true;
  }
  return r.getInt64(key, out);
}

// A switch, stored in 8 bits as the original clients did.
void setSwitch(const replyReader& r, const char* key, int8& field) {
  int64 value = 0;
  if (decimalOf(r, key, value)) field = static_cast<int8>(value);
}

// A port: a value outside 32 bits is stored as 0, which names no server,
// so that a wrapped number can never look like a valid port.
void setPort(const replyReader& r, const char* key, int32& field) {
  int64 value = 0;
  if (!decimalOf(r, key, value)) return;
  const bool fits =
      value >= std::numeric_limits<int32>::min() && value <= std::numeric_limits<int32>::max();
  field = fits ? static_cast<int32>(value) : 0;
}

void setText(const replyReader& r, const char* key, std::string& field) {
  r.getString(key, field);
}

void parse_login_json(const replyReader& r, st_preJsonResult& out) {
  st_loginParam& login = out.result.login;
  login.logtype = flagOf(r, "Logintype");
  setText(r, "ImageHost", login.ImageHost);
  setText(r, "UpURL", login.UpUrl);
  setText(r, "DownURL", login.DownUrl);
  setText(r, "ServerVersion", out.srvVer);
  setText(r, "Elogo", out.eLogo);
  setText(r, "Imname", out.ImName);
  setText(r, "Bgimage", out.bgImage);
  setText(r, "Ename", out.eName);
  setText(r, "LogoImage", out.logoImg);
  setSwitch(r, "Registrable", out.bReg);
  setSwitch(r, "Service", out.service);
  setSwitch(r, "Creategroup", out.createGroup);
  setSwitch(r, "Tools", out.tools);
  setSwitch(r, "private", out.priv);
  setSwitch(r, "Plan", out.paln);
  setSwitch(r, "Activity", out.Activity);
  setSwitch(r, "Attention", out.Attention);
  setSwitch(r, "RedBag", out.RedBag);
  setSwitch(r, "offline", out.offLine);
  setSwitch(r, "serverMessageContentMode", out.smcMode);
  setText(r, "Serverhost.ServerName", login.host.name);
  setText(r, "Serverhost.OutterIP", login.host.outterip);
  setPort(r, "Serverhost.LoginPort", login.host.Loginport);
  setPort(r, "Serverhost.PushPort", login.host.Pushport);
}

void parse_forceUp_json(const replyReader& r, st_preJsonResult& out) {
  st_updateParam& update = out.result.update;
  setText(r, "VersionName", update.VersionName);
  setText(r, "Description", update.Desc);
  const std::vector<replyReader> files = r.getArray("Files");
  if (files.empty() || !files.front().isObject()) return;
  const replyReader& file = files.front();
  setText(file, "HashCode", update.file.hasCode);
  setText(file, "Name", update.file.name);
  setText(file, "Size", update.file.size);
  setText(file, "Type", update.file.type);
  setText(file, "Url", update.file.url);
  setText(file, "Url_Src", update.file.usr_src);
}

}  // namespace

bool parse_json(const std::string& text, st_preJsonResult& result) {
  replyReader r;
  if (!r.parse(text) || !r.isObject()) return false;
  result.ResType.clear();
  r.getString("ResType", result.ResType);
  if (result.ResType == "Perlogin") {
    parse_login_json(r, result);
  } else if (result.ResType == "ForceUp") {
    parse_forceUp_json(r, result);
  } else if (result.ResType == "AdviceUp") {
    parse_forceUp_json(r, result);
    parse_login_json(r, result);
  }
  result.err = flagOf(r, "err");
  return true;
}

}  // namespace imsdk
