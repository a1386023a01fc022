// retrySchedule: the engine's retry policy; see retrySchedule.h.
#include "common/retrySchedule.h"

namespace imsdk {

int64 retryPolicy::delay(int n) const {
  if (n <= 1) return firstMs;
  int64 d = secondMs;
  for (int i = 2; i < n && d < ceilingMs; ++i) d *= 2;
  return d < ceilingMs ? d : ceilingMs;
}

void retrySchedule::failed(int64 now) {
  ++m_failures;
  m_dueAt = now + m_policy->delay(m_failures);
}

void retrySchedule::succeeded() {
  m_failures = 0;
  m_dueAt = 0;
}

}  // namespace imsdk
