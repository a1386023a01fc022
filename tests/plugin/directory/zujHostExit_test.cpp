// Hosts that exit without uninitClient: exitingHost, a process of its own,
// signs in with the enterprise plug-in and returns from main while the
// synchronisation after the login runs and the plug-in stores its
// directory, run after run on the same user folder (every other run starts
// without the plug-in's store, so that it stores the whole directory
// again; the others open the store the last exit left). No run ends by a
// signal, each exits with 0, and the stores open cleanly afterwards: a
// client of this process signs in on them and the plug-in answers from its
// directory. IMTEST_EXIT_RUNS sets the number of runs (kRuns by default).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "common/clockOffset.h"
#include "core/coreTestUtil.h"
#include "plugin/recEnt.h"
#include "plugin/zujCmd.h"
#include "pluginHost.h"
#include "support/localServer.h"

extern char** environ;

namespace {

using namespace imsdk;
using namespace imsdkzuj;

const int kRuns = 20;
const char kMemberPassword[] = "secret";
const int64_t kExitEnt = 7101;
// A directory large enough that its load is still running when the host
// exits: kOrgs organisations of kUsersPerOrg users each.
const int kOrgs = 20;
const int kUsersPerOrg = 500;

int runs() {
  const char* text = std::getenv("IMTEST_EXIT_RUNS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : kRuns;
}

// How one run of the host ended.
struct ending {
  bool signalled = false;
  int signal = 0;
  int code = -1;
};

ending runHost(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // What its engine prints goes nowhere.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ending end;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return end;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return end;
  end.signalled = WIFSIGNALED(status);
  end.signal = end.signalled ? WTERMSIG(status) : 0;
  end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return end;
}

TEST(ZujHostExit, HostsExitingWithoutUninitClientEndCleanlyAndLeaveStoresThatOpen) {
  imtest::localServer server;
  ASSERT_TRUE(server.start());
  const int64_t me = server.addAccount("exiting-member", kMemberPassword, "Member");
  server.state().with([&](imtest::serviceData& d) {
    d.addEnterprise(kExitEnt, "Exit Works");
    int64_t user = 900000;
    for (int org = 1; org <= kOrgs; org++) {
      d.addOrganisation(kExitEnt, org, 0, "org " + std::to_string(org));
      for (int u = 0; u < kUsersPerOrg; u++, user++)
        d.addEntUser(kExitEnt, org, user, "user " + std::to_string(user));
    }
    d.joinEnterprise(me, kExitEnt);
  });
  pluginhost::removeTree(pluginhost::processRoot() + std::to_string(me));

  const int total = runs();
  int signalled = 0;
  int failed = 0;
  const std::string pluginStore =
      pluginhost::processRoot() + std::to_string(me) + "/db/zuj.db";
  for (int run = 0; run < total; run++) {
    // Every other run starts without the plug-in's store, so it loads the
    // whole directory again; the others open what the last exit left.
    if (run % 2 == 0) {
      for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::remove((pluginStore + suffix).c_str());
    }
    // The exits meet the synchronisation at different points.
    const std::string delayMs = std::to_string(run * 37 % 600);
    const ending end =
        runHost({IMTEST_EXITING_HOST, pluginhost::processRoot(), server.preLoginAddress(),
                 "exiting-member", kMemberPassword, delayMs});
    if (end.signalled) {
      signalled++;
      ADD_FAILURE() << "run " << run << " (" << delayMs << " ms) ended by signal "
                    << end.signal;
    } else if (end.code != 0) {
      failed++;
      ADD_FAILURE() << "run " << run << " (" << delayMs << " ms) exited with " << end.code;
    }
  }
  std::printf("[ exit ] %d runs: %d ended by a signal, %d failed\n", total, signalled, failed);

  KeepCallback host;
  pluginhost::hostClient client(server, &host);
  client.start();
  ASSERT_TRUE(client.login("exiting-member"));
  req_qEnUS req;
  req.type = 0;
  req.orgID = kOrgs;
  ASSERT_TRUE(pluginhost::waitUntil([&] {
    const resp_qEnUS resp = client.ask<resp_qEnUS>(zuj_cmd_qEnUS, &req, sizeof(req));
    return resp.code == 0 && resp.vtEntUser.size() == static_cast<size_t>(kUsersPerOrg);
  }));
  client.stop();
  server.stop();
  clockOffset::reset();
}

}  // namespace
