// pcLogSink: console output and the day files.
#include "core/pcLogSink.h"

#include <unistd.h>

#include "common/tools.h"
#include "core/CLockHelper.h"
#include "logic/textCoding.h"

namespace imsdk {

namespace {
const time_t kDaySeconds = 86400;
const int kClearedDays = 5;
const int kKeptDays = 7;  // day files of the last week stay
}  // namespace

pcLogSink::pcLogSink(const std::string& rootPath) : m_file(nullptr), m_date() {
  m_folder = textCodingIn(rootPath.c_str());
  tm today = getSystime();
  clearLogFile(&today, 0);
  m_folder += "public/";
  clearLogFile(&today, kKeptDays);
  openDay(today);
}

pcLogSink::~pcLogSink() {
  if (m_file != nullptr) fclose(m_file);
}

tm pcLogSink::getSystime() {
  CLockHelper guard(&m_lock, true);
  time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  return local;
}

tm pcLogSink::now() { return getSystime(); }

std::string pcLogSink::dayFile(const tm& date) const {
  char name[32];
  snprintf(name, sizeof(name), "%04d-%02d-%02d", date.tm_year + 1900, date.tm_mon + 1,
           date.tm_mday);
  return m_folder + name;
}

void pcLogSink::clearLogFile(tm* from, int days) {
  CLockHelper guard(&m_lock, true);
  tm start = *from;
  time_t t = tools::localMktime(&start);
  if (t == static_cast<time_t>(-1)) return;
  t -= static_cast<time_t>(days) * kDaySeconds;
  for (int i = 0; i < kClearedDays; i++, t -= kDaySeconds) {
    tm date{};
    if (localtime_r(&t, &date) == nullptr) return;
    unlink(dayFile(date).c_str());
  }
}

bool pcLogSink::sameDate(const tm& a, const tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

bool pcLogSink::openDay(const tm& date) {
  m_date = date;
  m_file = fopen(dayFile(date).c_str(), "a+");
  return m_file != nullptr;
}

int pcLogSink::onloglog(enlogLvl, const char* line) {
  fprintf(stdout, "%s\n", line);
  tm date = now();
  if (m_file != nullptr && !sameDate(date, m_date)) {
    fclose(m_file);
    m_file = nullptr;
  }
  if (m_file == nullptr && !openDay(date)) return 1;
  fprintf(m_file, "%s\n", line);
  fflush(m_file);
  return 1;
}

}  // namespace imsdk
