// stalledLookup: getaddrinfo of the test program; see stalledLookup.h.
#include "support/stalledLookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

namespace imtest {
namespace {

using lookupFn = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

struct lookupState {
  std::mutex lock;
  std::condition_variable letGo;
  // The names that stall, each with the lookups that still pass first.
  std::map<std::string, int> stalling;
  // Moves on at every letGo(): the stalls of an earlier round end.
  uint64_t round = 0;
  int stalled = 0;
};

// Never destroyed: a stalled lookup may outlive main.
lookupState& state() {
  static lookupState* s = new lookupState;
  return *s;
}

lookupFn realLookup() {
  static const lookupFn real = reinterpret_cast<lookupFn>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real;
}

bool underDomain(const std::string& name) {
  const std::string domain = stalledLookup::kDomain;
  return name.size() > domain.size() &&
         name.compare(name.size() - domain.size(), domain.size(), domain) == 0;
}

// Waits until let go or kStallMs passed; the failure of a silent resolver.
int stallHere() {
  lookupState& s = state();
  std::unique_lock<std::mutex> guard(s.lock);
  const uint64_t round = s.round;
  ++s.stalled;
  s.letGo.wait_for(guard, std::chrono::milliseconds(stalledLookup::kStallMs),
                   [&] { return s.round != round; });
  --s.stalled;
  return EAI_AGAIN;
}

bool stalls(const std::string& name) {
  lookupState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.stalling.find(name);
  if (it == s.stalling.end()) return false;
  if (it->second == 0) return true;
  --it->second;
  return false;
}

}  // namespace

void stalledLookup::stall(const std::string& name, int passing) {
  lookupState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.stalling[name] = passing;
}

void stalledLookup::letGo() {
  lookupState& s = state();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.stalling.clear();
    ++s.round;
  }
  s.letGo.notify_all();
}

int stalledLookup::stalled() {
  lookupState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.stalled;
}

}  // namespace imtest

// Visible to the libraries the program loads, whatever the build hides.
extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node,
                                                                  const char* service,
                                                                  const addrinfo* hints,
                                                                  addrinfo** found) {
  const bool numericOnly = hints != nullptr && (hints->ai_flags & AI_NUMERICHOST) != 0;
  if (node == nullptr || numericOnly) return imtest::realLookup()(node, service, hints, found);
  const std::string name = node;
  if (imtest::stalls(name)) return imtest::stallHere();
  if (imtest::underDomain(name))
    return imtest::realLookup()("127.0.0.1", service, hints, found);
  return imtest::realLookup()(node, service, hints, found);
}
