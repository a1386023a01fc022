// pcLogSink: the log sink of a client of the C interface. Every line goes
// to standard output and is appended to the day file of its local date,
// "public/YYYY-MM-DD" under the root path; old day files are removed when
// the sink is made. Each of the two outputs has a writer of its own
// (logWriter): a line is queued and the logging thread goes on, so that
// an unread standard output holds up neither the engine nor the day file.
// Lines reach the day file appended, whole lines in each write, so that
// the sinks of several clients share a day file without tearing each
// other's lines.
#ifndef IMSDK_CORE_PCLOGSINK_H
#define IMSDK_CORE_PCLOGSINK_H

#include <ctime>
#include <memory>
#include <string>

#include "core/CLocker.h"
#include "core/IlogSink.h"
#include "core/logWriter.h"

namespace imsdk {

class pcLogSink : public IlogSink {
 public:
  // Where lines go: both outputs, or standard output alone (a sink that
  // reports a refused root, in which nothing may be written).
  enum enOutputs { consoleAndDayFiles, consoleOnly };

  // rootPath is the host's root path (ending in "/"). The sink takes the
  // file-safety lines (ownerOnly) while it lives; the first one made also
  // takes those reported while no sink existed.
  explicit pcLogSink(const std::string& rootPath, enOutputs outputs = consoleAndDayFiles);
  // Writes what is queued (within the writers' bound) and closes the day
  // file; the lines standard output never got are counted there first.
  virtual ~pcLogSink();

  // Queues one line for both outputs; always 1. The level is not used.
  int onloglog(enlogLvl level, const char* line) override;
  // Waits at most ms until every line queued so far reached both outputs;
  // true then.
  bool flush(int ms);
  // The current local time.
  tm getSystime();
  // Removes the day files of five dates, going back from the date days
  // days before from: only regular files of the user's, through the
  // walked folder (ownerOnly::removeOwn); anything else of that name stays.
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
  // Local-time conversion and removal of old files; innermost: a log line
  // of the store sequence takes it.
  CLocker m_lock{lockLedger::innermost};
  std::string m_folder;
  std::unique_ptr<logWriter> m_dayFiles;  // null: standard output alone
  std::unique_ptr<logWriter> m_console;
};

}  // namespace imsdk

#endif
