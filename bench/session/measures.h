// The session benchmark's instruments: the CPU of the process, of each of
// its threads and of one thread by its clock, and the disk's rate of
// write+fdatasync rounds in the benchmark's folder.
#ifndef IMBENCH_SESSION_MEASURES_H
#define IMBENCH_SESSION_MEASURES_H

#include <time.h>

#include <map>
#include <string>

namespace sessionbench {

// CPU seconds the whole process has used so far, every thread's.
double processCpuSeconds();

// CPU seconds each thread of the process has run so far, by thread id
// (/proc/self/task/*/schedstat, in nanoseconds), with the thread's name.
struct threadCpu {
  std::string name;
  double seconds = 0;
};
std::map<long, threadCpu> threadsCpu();

// CPU seconds a thread has used so far, by its CPU clock.
double threadCpuSeconds(clockid_t clock);

// The CPU the in-process server's threads used between two readings of
// threadsCpu(): a thread that ended in between is not counted (its CPU
// stays with the engine's figure, which errs high).
double serverCpuSeconds(const std::map<long, threadCpu>& before,
                        const std::map<long, threadCpu>& after);

// The disk's limit beside it: rounds of one 4 KiB write and one fdatasync
// on a file in the same folder; per second.
double fdatasyncRate(int rounds);

}  // namespace sessionbench

#endif
