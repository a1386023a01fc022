// ownerOnly: files 0600 and folders 0700 whatever the umask, and those left
// wider narrowed when opened; links and devices are not the engine's to
// change.
#include "common/ownerOnly.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "scratchDir.h"
#include "umaskScope.h"

using imsdk::ownerOnly;

namespace {

unsigned bitsOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
}

// How a file is opened: through open(2) flags or an fopen mode.
struct opening {
  const char* name;
  int flags;         // -1: fopen with mode
  const char* mode;  // for fopen
};

const opening kOpenings[] = {
    {"open for writing", O_WRONLY | O_CREAT | O_TRUNC, nullptr},
    {"open for appending", O_WRONLY | O_CREAT | O_APPEND, nullptr},
    {"fopen wb", -1, "wb"},
    {"fopen a+", -1, "a+"},
};

bool opens(const opening& o, const std::string& path) {
  if (o.flags >= 0) {
    int fd = ownerOnly::open(path, o.flags);
    return fd >= 0 && close(fd) == 0;
  }
  FILE* f = ownerOnly::fopen(path, o.mode);
  return f != nullptr && fclose(f) == 0;
}

}  // namespace

TEST(OwnerOnly, NewFilesAreTheUsersAloneWhateverTheUmask) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  for (mode_t mask : {mode_t(0), mode_t(022)}) {
    imtest::umaskScope scope(mask);
    for (const opening& o : kOpenings) {
      SCOPED_TRACE(std::string(o.name) + " under " + std::to_string(mask));
      const std::string path = dir.file("new");
      unlink(path.c_str());
      ASSERT_TRUE(opens(o, path));
      EXPECT_EQ(bitsOf(path), 0600u);
    }
  }
}

// A file left wider by an earlier build loses group and other bits when it
// is opened, for reading too; its content stays unless the mode truncates.
TEST(OwnerOnly, FilesLeftWiderAreNarrowedWhenOpened) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.file("old");
  for (const opening& o : kOpenings) {
    SCOPED_TRACE(o.name);
    ASSERT_TRUE(dir.write("old", "kept"));
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    ASSERT_TRUE(opens(o, path));
    EXPECT_EQ(bitsOf(path), 0600u);
  }
  ASSERT_TRUE(dir.write("old", "kept"));
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  FILE* f = ownerOnly::fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(bitsOf(path), 0600u);
  EXPECT_EQ(dir.read("old"), "kept");
  // A mode that names no way of opening opens nothing.
  EXPECT_EQ(ownerOnly::fopen(path, "x"), nullptr);
  EXPECT_EQ(ownerOnly::fopen(dir.file("missing"), "rb"), nullptr);
  EXPECT_FALSE(dir.exists("missing"));
}

// A link keeps its own bits and what it leads to; a device reached
// through a path is left as it is.
TEST(OwnerOnly, LinksAndDevicesAreLeftAlone) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(dir.write("target", "x"));
  ASSERT_EQ(chmod(dir.file("target").c_str(), 0644), 0);
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
  EXPECT_TRUE(ownerOnly::narrow(dir.file("link")));
  EXPECT_EQ(bitsOf(dir.file("target")), 0644u);
  EXPECT_TRUE(ownerOnly::narrow(dir.file("missing")));

  struct stat before;
  ASSERT_EQ(stat("/dev/null", &before), 0);
  int fd = ownerOnly::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(ownerOnly::narrow(fd));
  close(fd);
  struct stat after;
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST(OwnerOnly, FoldersAreMadeAndNarrowed) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string top = dir.file("top");
  const std::string deep = top + "/a/b/";
  {
    imtest::umaskScope scope(0);
    ASSERT_TRUE(ownerOnly::folder(deep));
  }
  for (const std::string& made : {top, top + "/a", top + "/a/b"})
    EXPECT_EQ(bitsOf(made), 0700u) << made;
  ASSERT_EQ(chmod((top + "/a/b").c_str(), 0777), 0);
  ASSERT_EQ(chmod(top.c_str(), 0755), 0);
  EXPECT_TRUE(ownerOnly::folder(top + "/a/b"));
  EXPECT_EQ(bitsOf(top + "/a/b"), 0700u);
  EXPECT_EQ(bitsOf(top), 0755u);  // above the folder asked for: left as it is

  ASSERT_TRUE(dir.write("file", "x"));
  EXPECT_FALSE(ownerOnly::folder(dir.file("file")));
  EXPECT_FALSE(ownerOnly::folder(dir.file("file") + "/sub"));
  EXPECT_FALSE(ownerOnly::folder(""));
  for (const std::string& made : {top + "/a/b", top + "/a", top}) rmdir(made.c_str());
}
