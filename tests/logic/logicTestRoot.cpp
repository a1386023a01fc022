// The logic tests' root folder, set up as a global test environment.
#include "logicTestRoot.h"

#include <gtest/gtest.h>

#include "core/coreTestUtil.h"
#include "core/torvane.h"

namespace {

RootDir& rootDir() {
  static RootDir dir;
  return dir;
}

class RootEnvironment : public ::testing::Environment {
 public:
  // The first client of the process fixes the root path of the C interface
  // and of the client manager.
  void SetUp() override {
    KeepCallback callback;
    int id = initClient(rootDir().path().c_str(), &callback);
    ASSERT_GT(id, 0);
    uninitClient(id);
  }
};

::testing::Environment* const kRootEnvironment =
    ::testing::AddGlobalTestEnvironment(new RootEnvironment);

}  // namespace

const std::string& logicTestRoot() { return rootDir().path(); }
