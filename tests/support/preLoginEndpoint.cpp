// preLoginEndpoint: the pre-login JSON reply over plain HTTP.
#include "support/preLoginEndpoint.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "support/scriptedAnswer.h"
#include "support/testLock.h"

namespace imtest {
namespace {

using json = nlohmann::ordered_json;

// The engine's pre-login is a single request; idle connections close soon.
constexpr int kKeepAliveSeconds = 1;
// The constructor registers one route, and each request to it ends in a cut connection, a scripted
// fault or a body sent with this type.
constexpr const char* kJsonType = "application/json";

std::string base(int port) {
  return port > 0 ? "http://127.0.0.1:" + std::to_string(port) : std::string();
}

// Only the file port goes through base, so the three file addresses turn empty without a file
// endpoint. The flags are the strings "1" and "0", not JSON booleans; Logintype is a real boolean.
void addLoginSection(json& j, const preLoginEndpoint::servers& s) {
  j["Logintype"] = true;
  j["ImageHost"] = base(s.filePort);
  j["UpURL"] = base(s.filePort);
  j["DownURL"] = base(s.filePort);
  j["Elogo"] = "";
  j["Imname"] = "local";
  j["Bgimage"] = "";
  j["Ename"] = "local";
  j["LogoImage"] = "";
  for (const char* key :
       {"Registrable", "Service", "Creategroup", "Tools", "private", "offline"})
    j[key] = "1";
  for (const char* key :
       {"Plan", "Activity", "Attention", "RedBag", "serverMessageContentMode"})
    j[key] = "0";
  // The ports are sent as strings, so port 9000 appears as "9000". Each inner pair starts with a
  // string, which makes the JSON library build an object here and not an array.
  j["Serverhost"] = {{"ServerName", "127.0.0.1"},
                     {"OutterIP", "127.0.0.1"},
                     {"LoginPort", std::to_string(s.loginPort)},
                     {"PushPort", std::to_string(s.pushPort)}};
}

void addUpgradeSection(json& j, const preLoginEndpoint::servers& s) {
  j["VersionName"] = "9.9.9";
  j["Description"] = "upgrade from the local server";
  // json::array keeps Files a list even though it holds a single object.
  j["Files"] = json::array({{{"HashCode", "0123456789abcdef0123456789abcdef"},
                             {"Name", "upgrade.pkg"},
                             {"Size", "1024"},
                             {"Type", "pkg"},
                             {"Url", base(s.filePort) + "/upgrade.pkg"},
                             {"Url_Src", base(s.filePort) + "/upgrade-src.pkg"}}});
}

// The malformed kind must return before the table is read, because types has no entry for it.
std::string replyFor(preLoginReply kind, const preLoginEndpoint::servers& s) {
  static const char* const types[] = {"Perlogin", "ForceUp", "AdviceUp", "Maintenance"};
  if (kind == preLoginReply::malformed)
    return "{\"ResType\":\"Perlogin\",\"Serverhost\":{\"LoginPort\":";
  json j;
  // The enum value is the index, so types must keep the order of preLoginReply: adviceUp is 2 and
  // picks "AdviceUp".
  j["ResType"] = types[static_cast<int>(kind)];
  j["err"] = false;
  j["ServerVersion"] = "1.0.0";
  // adviceUp passes both tests and carries both sections; forceUp gets only the upgrade, perlogin
  // only the login data, and maintenance neither.
  if (kind == preLoginReply::forceUp || kind == preLoginReply::adviceUp)
    addUpgradeSection(j, s);
  if (kind == preLoginReply::perlogin || kind == preLoginReply::adviceUp)
    addLoginSection(j, s);
  return j.dump();
}

}  // namespace

// The script is kept by reference and must outlive the endpoint. The where callback is asked again
// for each generated reply, so ports that become known after construction still show up.
preLoginEndpoint::preLoginEndpoint(callScript& script, std::function<servers()> where)
    : m_script(script), m_where(std::move(where)), m_http("", "", kKeepAliveSeconds) {
  m_http.get("/pre",
             [this](const httplib::Request& req, httplib::Response& res) { onGet(req, res); });
}

void preLoginEndpoint::setReply(preLoginReply kind) {
  testLock lock(m_mutex);
  m_kind = kind;
}

void preLoginEndpoint::setBody(std::optional<std::string> body) {
  testLock lock(m_mutex);
  m_body = std::move(body);
}

std::vector<preLoginEndpoint::query> preLoginEndpoint::queries() {
  testLock lock(m_mutex);
  return m_queries;
}

// A chosen body wins over the kind, which is kept and applies again once the body is reset. The
// lock is released before m_where runs, so that callback never executes under m_mutex.
std::string preLoginEndpoint::replyText() {
  preLoginReply kind;
  {
    testLock lock(m_mutex);
    if (m_body) return *m_body;
    kind = m_kind;
  }
  return replyFor(kind, m_where());
}

void preLoginEndpoint::onGet(const httplib::Request& req, httplib::Response& res) {
  {
    testLock lock(m_mutex);
    // Recorded before the script is consulted, so delayed, dropped and failed requests show up in
    // queries() too.
    m_queries.push_back(query{req.target, {req.params.begin(), req.params.end()}});
  }
  const std::optional<callRule> rule = m_script.take("pre");
  if (rule && rule->delayMs > 0 && !m_script.pause(rule->delayMs)) {
    httpEndpoint::cut(req, res);  // stopping
    return;
  }
  // A true result means the fault has already dealt with the response, so the normal reply must
  // not be written over it.
  if (rule && scriptedAnswer::transportFault(*rule, req, res)) return;
  res.set_content(replyText(), kJsonType);
}

}  // namespace imtest
