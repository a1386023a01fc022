// pcLogSink: the log sink of a client of the C interface. Every line goes
// to standard output and is appended to the day file of its local date,
// "public/YYYY-MM-DD" under the root path; old day files are removed when
// the sink is made.
#ifndef IMSDK_CORE_PCLOGSINK_H
#define IMSDK_CORE_PCLOGSINK_H

#include <cstdio>
#include <ctime>
#include <string>

#include "core/CLocker.h"
#include "core/IlogSink.h"

namespace imsdk {

class pcLogSink : public IlogSink {
 public:
  // rootPath is the host's root path (ending in "/").
  explicit pcLogSink(const std::string& rootPath);
  // Closes the day file.
  virtual ~pcLogSink();

  // Writes one line; always 1. The level is not used.
  int onloglog(enlogLvl level, const char* line) override;
  // The current local time.
  tm getSystime();
  // Removes the day files of five dates, going back from the date days
  // days before from.
  void clearLogFile(tm* from, int days);
  // The folder of the day files (root path + "public/").
  const std::string& folder() const { return m_folder; }
  // Path of the day file of a date.
  std::string dayFile(const tm& date) const;

  pcLogSink(const pcLogSink&) = delete;
  pcLogSink& operator=(const pcLogSink&) = delete;

 protected:
  // The local time that onloglog files a line under; tests replace it.
  virtual tm now();

 private:
  // Opens the day file of date for appending; false when it cannot.
  bool openDay(const tm& date);
  static bool sameDate(const tm& a, const tm& b);

  FILE* m_file;
  tm m_date;  // date of the open file (year, month and day are compared)
  // Local-time conversion and removal of old files; innermost: a log line
  // of the store sequence takes it.
  CLocker m_lock{lockLedger::innermost};
  std::string m_folder;
};

}  // namespace imsdk

#endif
