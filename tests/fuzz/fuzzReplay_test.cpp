// Every committed seed of every fuzz target runs through the target's entry
// function, so the inputs that once crashed the engine keep being replayed
// by the ordinary test run (without a fuzzing compiler).
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzzEntries.h"

namespace {

std::vector<std::string> filesOf(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
  }
  closedir(d);
  return files;
}

class FuzzSeeds : public ::testing::TestWithParam<imfuzz::target> {};

TEST_P(FuzzSeeds, EverySeedRunsThroughTheEntry) {
  const imfuzz::target& t = GetParam();
  std::vector<std::string> seeds = filesOf(std::string(IM_FUZZ_SEEDS) + "/" + t.name);
  ASSERT_FALSE(seeds.empty()) << "no seeds for " << t.name;
  for (const std::string& path : seeds) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    t.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzSeeds, ::testing::ValuesIn(imfuzz::targets()),
                         [](const ::testing::TestParamInfo<imfuzz::target>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
