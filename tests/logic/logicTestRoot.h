// The root folder of the logic tests: one per test process, given to the
// engine before the first test runs (so that the settings file and the log
// lie there) and removed when the process ends.
#ifndef IMSDK_TESTS_LOGIC_LOGICTESTROOT_H
#define IMSDK_TESTS_LOGIC_LOGICTESTROOT_H

#include <string>

// Ends with "/".
const std::string& logicTestRoot();

#endif
