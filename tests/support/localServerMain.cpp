// im_local_server: the local access server as a program, for the demo and
// for benchmarks. It seeds two accounts that are each other's contacts and
// share a group, prints where it serves, and serves until SIGINT or SIGTERM
// arrives or its time limit passes (a stop and continue of the process,
// SIGSTOP and SIGCONT, ends neither).
//
//   im_local_server [--time-limit SEC] [--push-idle MS] [--password PW]
//                   [--cert PEM --key PEM] [--large] [--file-rate BYTES]
//                   [--keep-alive SEC]
//   im_local_server --help    (the usage on standard output, status 0)
//
// --file-rate limits the file endpoint to about BYTES a second each way
// (transfers then last long enough to report their progress).
// --keep-alive closes an idle service connection after SEC seconds (300
// by default), as a server or proxy with a short idle close does.
//
// Output, one item a line: "prelogin 127.0.0.1:PORT", "service PORT",
// "push PORT", "files PORT", "account LOGIN USERID" for each seeded
// account, then "ready". The file endpoint serves the uploads' and the
// pre-login's file addresses.
#include <errno.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "support/fileEndpointOf.h"
#include "support/fileServer.h"
#include "support/localServer.h"
#include "support/seedGenerator.h"

namespace {

struct programOptions {
  bool help = false;
  int timeLimitSec = 600;
  long fileRate = 0;
  bool large = false;
  std::string password = "secret";
  imtest::localServerOptions server;
};

bool parse(int argc, char** argv, programOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help") {
      o.help = true;
    } else if (arg == "--large") {
      o.large = true;
    } else if (arg == "--time-limit" && hasValue) {
      o.timeLimitSec = std::atoi(argv[++i]);
    } else if (arg == "--file-rate" && hasValue) {
      o.fileRate = std::atol(argv[++i]);
    } else if (arg == "--keep-alive" && hasValue) {
      o.server.serviceKeepAliveSec = std::atoi(argv[++i]);
    } else if (arg == "--push-idle" && hasValue) {
      o.server.pushIdleMs = std::atoi(argv[++i]);
    } else if (arg == "--password" && hasValue) {
      o.password = argv[++i];
    } else if (arg == "--cert" && hasValue) {
      o.server.certFile = argv[++i];
    } else if (arg == "--key" && hasValue) {
      o.server.keyFile = argv[++i];
    } else {
      return false;
    }
  }
  return o.timeLimitSec > 0 && o.server.pushIdleMs > 0 && o.fileRate >= 0 &&
         o.server.serviceKeepAliveSec > 0;
}

// alice (large with --large) and bob, contacts of each other, in one group,
// with a short conversation.
void seed(imtest::localServer& server, const programOptions& o) {
  server.state().with([&](imtest::serviceData& d) {
    imtest::seedSpec spec;
    if (o.large) spec = imtest::seedGenerator::large("alice", o.password);
    spec.login = "alice";
    spec.password = o.password;
    const int64_t alice = imtest::seedGenerator(d).seed(spec).userID;
    const int64_t bob = d.addAccount("bob", o.password, "bob");
    d.addContact(alice, bob);
    d.addGroup(alice, "alice and bob", {bob});
    d.addMessage(alice, bob, "hello bob");
    d.addMessage(bob, alice, "hello alice");
    std::printf("account alice %lld\naccount bob %lld\n", static_cast<long long>(alice),
                static_cast<long long>(bob));
  });
}

void usage(FILE* to, const char* program) {
  std::fprintf(
      to,
      "usage: %s [--time-limit SEC] [--push-idle MS] [--password PW] [--cert PEM --key "
      "PEM] [--large] [--file-rate BYTES] [--keep-alive SEC]\n",
      program);
}

const long long kNsPerSec = 1000000000LL;

long long monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * kNsPerSec + now.tv_nsec;
}

// Waits for one of signals until limitSec have passed on the monotonic
// clock: true when one came. A wait that something else interrupts (the
// process stopped and continued, SIGSTOP and SIGCONT) goes on for what is
// left of the limit.
bool waitForStop(const sigset_t& signals, int limitSec) {
  const long long deadline = monotonicNs() + limitSec * kNsPerSec;
  for (;;) {
    const long long left = deadline - monotonicNs();
    if (left <= 0) return false;
    const timespec wait{static_cast<time_t>(left / kNsPerSec),
                        static_cast<long>(left % kNsPerSec)};
    if (sigtimedwait(&signals, nullptr, &wait) > 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  programOptions options;
  const bool parsed = parse(argc, argv, options);
  if (options.help || !parsed) {
    usage(options.help ? stdout : stderr, argv[0]);
    return options.help ? 0 : 2;
  }
  // Every thread inherits the blocked signals; the main thread takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  imtest::fileServer files;
  files.setRate(static_cast<std::size_t>(options.fileRate));
  imtest::localServer server(options.server);
  server.setFileEndpoint(std::make_unique<imtest::fileEndpointOf<imtest::fileServer>>(files));
  if (!server.start()) {
    std::fprintf(stderr, "the local server could not start\n");
    return 1;
  }
  std::printf("prelogin %s\nservice %d\npush %d\nfiles %d\n", server.preLoginAddress().c_str(),
              server.servicePort(), server.pushPort(), server.filePort());
  seed(server, options);
  std::printf("ready\n");
  std::fflush(stdout);

  std::printf("%s\n",
              waitForStop(stopSignals, options.timeLimitSec) ? "stopped" : "time limit");
  server.stop();
  return 0;
}
