// rowLog: formats a line and hands it to the client's log.
#include "net/rowLog.h"

#include <cstdarg>
#include <cstdio>

#include "core/IClient.h"

namespace imsdk {

namespace {

// Trace and error both end here, differing only in level; each starts and ends its own va_list
// around the call.
void logLine(IClient* client, enlogLvl level, const char* tag, const char* format,
             va_list args) {
  if (client == nullptr) return;
  char line[1024];
  // Text beyond 1023 characters is cut off, still null-terminated.
  vsnprintf(line, sizeof(line), format, args);
  // Passed through "%s" because the finished text may itself contain percent signs.
  client->loglog(level, enlogm_comm, tag, "%s", line);
}

}  // namespace

void rowLog::trace(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  logLine(m_client, enlog_trace, m_tag, format, args);
  va_end(args);
}

void rowLog::error(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  logLine(m_client, enlog_err, m_tag, format, args);
  va_end(args);
}

}  // namespace imsdk
