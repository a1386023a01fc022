// Durable replacement of files: content, permissions, leftovers of an
// interrupted write, and failures that must leave the old file in place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/durableFile.h"
#include "scratchDir.h"

using imsdk::durableFile;

namespace {

mode_t modeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(DurableFile, WriteReplacesContentReadableByTheUserAlone) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(dir.write("pk.db", "old content"));
  ASSERT_EQ(chmod(dir.file("pk.db").c_str(), 0644), 0);
  const std::string bytes("new\0bytes", 9);
  ASSERT_TRUE(durableFile::write(dir.file("pk.db"), bytes.data(), bytes.size()));
  EXPECT_EQ(dir.read("pk.db"), bytes);
  EXPECT_EQ(modeOf(dir.file("pk.db")), 0600u);
  EXPECT_FALSE(dir.exists("pk.db.tmp"));
}

// A crash may leave the temporary file behind, with other permissions or
// as a link planted at its name: the next write neither follows the link
// nor keeps the old permissions.
TEST(DurableFile, LeftoverTemporaryFileIsReplacedNotFollowed) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(dir.write("victim", "untouched"));
  ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("pk.db.tmp").c_str()), 0);
  ASSERT_TRUE(durableFile::write(dir.file("pk.db"), "abc", 3));
  EXPECT_EQ(dir.read("victim"), "untouched");
  EXPECT_EQ(dir.read("pk.db"), "abc");
  EXPECT_EQ(modeOf(dir.file("pk.db")), 0600u);

  ASSERT_TRUE(dir.write("pk.db.tmp", "half"));
  ASSERT_EQ(chmod(dir.file("pk.db.tmp").c_str(), 0666), 0);
  ASSERT_TRUE(durableFile::write(dir.file("pk.db"), "def", 3));
  EXPECT_EQ(dir.read("pk.db"), "def");
  EXPECT_EQ(modeOf(dir.file("pk.db")), 0600u);
}

TEST(DurableFile, FailuresLeaveTheOldFile) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  EXPECT_FALSE(durableFile::write(dir.file("missing/pk.db"), "x", 1));
  EXPECT_FALSE(durableFile::write(dir.file("pk.db"), nullptr, 1));
  EXPECT_FALSE(dir.exists("pk.db"));

  ASSERT_TRUE(dir.write("target", "old"));
  EXPECT_FALSE(durableFile::replace(dir.file("absent"), dir.file("target")));
  EXPECT_EQ(dir.read("target"), "old");
  ASSERT_TRUE(dir.write("copy", "new"));
  ASSERT_TRUE(durableFile::replace(dir.file("copy"), dir.file("target")));
  EXPECT_EQ(dir.read("target"), "new");
  EXPECT_FALSE(dir.exists("copy"));
  EXPECT_FALSE(durableFile::sync(dir.file("absent")));
}

TEST(DurableFile, FolderOfAPath) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {{"/a/b/c.db", "/a/b"}, {"/c.db", "/"}, {"c.db", "."}, {"a/c.db", "a"}};
  for (const auto& c : cases) EXPECT_EQ(durableFile::folderOf(c.path), c.folder) << c.path;
}

}  // namespace
