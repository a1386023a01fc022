// todaysLog: the path of today's day file of the log under a root path
// ("public/YYYY-MM-DD", by the local date).
#ifndef IMTEST_SUPPORT_TODAYSLOG_H
#define IMTEST_SUPPORT_TODAYSLOG_H

#include <cstdio>
#include <ctime>
#include <string>

namespace imtest {

inline std::string todaysLog(const std::string& root) {
  const time_t now = time(nullptr);
  tm day{};
  localtime_r(&now, &day);
  char name[32];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1,
                day.tm_mday);
  return root + "public/" + name;
}

}  // namespace imtest

#endif
