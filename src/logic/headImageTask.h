// st_dlHeadImage: one head-image or background-image download, posted by
// value as the whole payload of the "other" channel's tasks 163 and 164.
// Both texts are NUL-terminated and must fit their fixed fields; setPaths
// refuses a pair that does not, before anything is copied.
#ifndef IMSDK_LOGIC_HEADIMAGETASK_H
#define IMSDK_LOGIC_HEADIMAGETASK_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

struct st_dlHeadImage {
  // Longest local path and image address, in bytes.
  static constexpr size_t kMaxText = 255;

  int8 flag = 0;  // 0 small head image or background image, 1 large head image
  int8 type = 0;  // always 0
  int64 userid = 0;
  char szLPath[kMaxText + 1] = {};
  char szRPath[kMaxText + 1] = {};

  // Copies both texts; false, leaving the task unchanged, when either is
  // longer than kMaxText or holds a NUL byte.
  bool setPaths(const std::string& localPath, const std::string& url);
};

}  // namespace imsdk

#endif
