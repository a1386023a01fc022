// configReference: the printed part of the host's configuration reference
// (docs/config.md), from the configuration catalogue (core/cfgCatalog.h),
// and the check that the catalogue has a row for every configuration item
// that core/torvane.h declares.
#ifndef IMSDK_TOOLS_CONFIGREFERENCE_H
#define IMSDK_TOOLS_CONFIGREFERENCE_H

#include <string>

namespace imsdk {

extern const char kConfigBegin[];
extern const char kConfigEnd[];

// The table of the items, between its two markers.
std::string configTable();

// Whether the items of enCfgType, as src/core/torvane.h under sourceDir
// declares them, and the catalogue's rows are the same; else error names
// the first difference.
bool configCovered(const std::string& sourceDir, std::string& error);

}  // namespace imsdk

#endif
