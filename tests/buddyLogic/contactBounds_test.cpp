// One synchronisation against a server that names a contact list far past
// the client's bounds (1,000 pages of 30,000 contacts, each page inside the
// reply budget): the contact step is refused with a log line, the process's
// resident memory stays within the stated bound, and the client goes on
// answering commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cacheMgr/cacheMgr.h"
#include "cmd/recBuddy.h"
#include "core/torvane.h"
#include "support/loginWorld.h"
#include "support/sanitized.h"
#include "support/serviceData.h"

using namespace logintest;

namespace {

const bool kSanitized = imtest::kAddressSanitized;

// The most one contact synchronisation may add to the process's peak
// resident memory (the README's figure): one page in flight and the
// contacts it may keep, with the local server's own copy of the page.
const long kSyncPeakKb = 256 * 1024;

// A hang check for the synchronisation: it ends in seconds, many times
// slower under a sanitizer, and CTest stops a test after 600 s.
const int kHangCheckMs = 420 * 1000;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when absent.
long statusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
    long kb = -1;
    std::istringstream(line.substr(field.size() + 1)) >> kb;
    return kb;
  }
  return -1;
}

// Starts the peak (VmHWM) again from the current resident size.
bool resetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return refs.good();
}

TEST(contactBounds, AContactListPastTheBoundsIsRefusedWithinTheMemoryBound) {
  loginFlow flow;
  imtest::localServer& server = worldServer();
  server.state().with(
      [&](imtest::serviceData& d) { d.nameContacts(*d.findAccount(flow.user), 1000, 30000); });
  ASSERT_TRUE(resetPeak());
  const long before = statusKb("VmRSS");
  ASSERT_GT(before, 0);

  ASSERT_EQ(flow.login(1).code, 0);
  // The synchronisation's end is the event waited for: the refusal is
  // logged before it. Its deadline is a hang check only, far above the
  // time of a slow (sanitized) run and within the test's own time-out.
  ASSERT_TRUE(flow.waitSynced(kHangCheckMs));
  EXPECT_EQ(flow.logged("buddy page 1 refused: the list would pass 20000 contacts"), 1u);
  const long grown = statusKb("VmHWM") - before;
  RecordProperty("sync_peak_growth_kb", std::to_string(grown));
  std::printf("[ figures  ] peak resident growth of the sync: %ld KiB%s\n", grown,
              kSanitized ? " (address sanitizer)" : "");
  if (!kSanitized) {
    EXPECT_LT(grown, kSyncPeakKb);
  }

  EXPECT_EQ(flow.calls("getBuddy"), 1u);
  EXPECT_TRUE(flow.logic()->getCacheMgr()->getBuddys().empty());

  // The client answers the next command, through the server.
  imsdk::req_getBuddyVerifyType req;
  req.localID = 61;
  req.userid = flow.user;
  imsdk::resp_getBuddyVerifyType resp;
  resp.code = 12345;
  EXPECT_GT(
      sendRequest(flow.id, imsdk::logic_cmd_getBuddyVerifyType, &req, sizeof(req), &resp), 0);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.localID, 61);
  flow.logout();
}

}  // namespace
