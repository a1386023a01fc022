// The session benchmark's instruments.
#include "measures.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "sessionWorld.h"

namespace sessionbench {

// Takes running CPU totals, from getrusage for the process, /proc for each thread and a clock for
// one thread, so callers read before and after their work and subtract. serverCpuSeconds does that
// subtraction on two threadsCpu() maps; fdatasyncRate stands apart and times the disk.
double processCpuSeconds() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::map<long, threadCpu> threadsCpu() {
  std::map<long, threadCpu> out;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return out;
  for (dirent* e = readdir(tasks); e != nullptr; e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string dir = std::string("/proc/self/task/") + e->d_name + "/";
    threadCpu t;
    // A thread that ends after being listed makes the reads that follow fail, so its entry keeps
    // an empty name or 0 seconds.
    std::ifstream(dir + "comm") >> t.name;
    unsigned long long ns = 0;
    std::ifstream(dir + "schedstat") >> ns;
    t.seconds = static_cast<double>(ns) / 1e9;
    out[atol(e->d_name)] = t;
  }
  closedir(tasks);
  return out;
}

double threadCpuSeconds(clockid_t clock) {
  struct timespec t {};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double serverCpuSeconds(const std::map<long, threadCpu>& before,
                        const std::map<long, threadCpu>& after) {
  double seconds = 0;
  for (const auto& t : after) {
    if (t.second.name != kServerThreads) continue;
    // A thread started since the first reading counts in full: one going from 2.0 to 2.5 s and a
    // new one at 0.3 s give 0.8.
    auto was = before.find(t.first);
    seconds += t.second.seconds - (was != before.end() ? was->second.seconds : 0);
  }
  return seconds;
}

double fdatasyncRate(int rounds) {
  const std::string path = root().path + "fdatasync.probe";
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  if (fd < 0) return 0;
  std::vector<char> block(4096, 'x');
  const auto begin = clock_type::now();
  for (int i = 0; i < rounds; ++i) {
    // Rewriting offset 0 keeps the file at 4096 bytes, so rounds after the first sync no growth in
    // size.
    if (::pwrite(fd, block.data(), block.size(), 0) < 0 || ::fdatasync(fd) != 0) break;
  }
  const double took = secondsSince(begin, clock_type::now());
  ::close(fd);
  ::unlink(path.c_str());
  return rounds / took;
}

}  // namespace sessionbench
