// File descriptions through the engine's JSON adapter.
#include "logic/fileDescription.h"

#include <vector>

#include "common/jsonAdapter.h"

namespace imsdk {

// Stands in for an upload reply when a group file's digest already has a row, so the members
// besides name, size and url are fixed.
std::string send_file_json(const std::string& url, const std::string& fileName,
                           int32 fileSize) {
  jsonWriter file;
  file.setInt("code", 0)
      .setString("msg", "")
      .setString("filename", fileName)
      .setInt("filesize", fileSize)
      .setInt("burstFlag", 0)
      .setString("url", url);
  jsonWriter whole;
  whole.setArray("files", std::vector<jsonWriter>{file});
  return whole.compact();
}

bool send_file_ending(const std::string& json, std::string& url) {
  jsonReader reader;
  if (!reader.parse(json)) return false;
  std::vector<jsonReader> files = reader.getArray("files");
  // Calling front() on an empty vector is undefined, so an empty list has to leave here.
  if (files.empty()) return false;
  return files.front().getString("url", url);
}

}  // namespace imsdk
