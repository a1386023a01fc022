// retrySchedule: when the engine tries again what failed - one policy for
// every retry, with its parameters in one table (retryPolicies). A policy
// names the delay before the first retry, the delay before the second,
// doubled before each retry after it, and the ceiling the delay stops at:
// a retry follows time, never a count that other traffic re-arms, and it
// goes on for as long as its owner keeps the schedule (a series ends only
// with a success). The schedule counts the failures of one series and says
// when the next try is due on the engine's monotonic clock
// (tools::get_Startmsec, which tests move).
//
// Not thread-safe: its owner guards it.
#ifndef IMSDK_COMMON_RETRYSCHEDULE_H
#define IMSDK_COMMON_RETRYSCHEDULE_H

#include "common/imTypes.h"

namespace imsdk {

struct retryPolicy {
  int64 firstMs;    // before the first retry (0: at once)
  int64 secondMs;   // before the second; doubled before each one after it
  int64 ceilingMs;  // no delay is longer

  // The delay before retry n (the first is 1).
  int64 delay(int n) const;
};

// The engine's retry policies.
namespace retryPolicies {
// Messages a batch did not store because its group was not committed (a
// reader held a file, a commit failed): pulled again at once, then after 1,
// 2, 4 ... seconds, at most a minute apart.
constexpr retryPolicy kUnstoredMessages{0, 1000, 60000};
// A settings row the file did not take (another process held it): written
// again after 1, 2, 4 ... seconds, at most a minute apart.
constexpr retryPolicy kSettingsRow{1000, 2000, 60000};
// A conversation whose message row a file refused on its own: pulled again
// after 5 minutes, then 10, 20, 40, then every hour.
constexpr retryPolicy kRefusedRow{300000, 600000, 3600000};
}  // namespace retryPolicies

class retrySchedule {
 public:
  explicit retrySchedule(const retryPolicy& policy) : m_policy(&policy) {}

  // A try failed at now: the next is due after the policy's delay.
  void failed(int64 now);
  // The series ends: nothing is due.
  void succeeded();
  // A try is due at some time (the series has not ended).
  bool pending() const { return m_failures != 0; }
  // When the next try is due (pending() only).
  int64 dueAt() const { return m_dueAt; }
  bool due(int64 now) const { return pending() && now >= m_dueAt; }
  // Failures of the series so far.
  int failures() const { return m_failures; }

 private:
  const retryPolicy* m_policy;
  int m_failures = 0;
  int64 m_dueAt = 0;
};

}  // namespace imsdk

#endif
