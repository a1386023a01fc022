// ownerOnly: files 0600 and folders 0700 whatever the umask, and those left
// wider narrowed when opened; links and devices are not the engine's to
// change.
#include "common/ownerOnly.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// A link is refused, never followed: neither it nor what it leads to is
// changed; a device is neither opened nor narrowed.
TEST(OwnerOnly, LinksAndDevicesAreRefusedAndLeftAlone) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(dir.write("target", "x"));
  ASSERT_EQ(chmod(dir.file("target").c_str(), 0644), 0);
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
  EXPECT_FALSE(ownerOnly::narrow(dir.file("link")));
  EXPECT_EQ(bitsOf(dir.file("target")), 0644u);
  EXPECT_TRUE(ownerOnly::narrow(dir.file("missing")));

  struct stat before;
  ASSERT_EQ(stat("/dev/null", &before), 0);
  EXPECT_LT(ownerOnly::open("/dev/null", O_WRONLY), 0);
  int fd = ::open("/dev/null", O_WRONLY);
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

namespace {

void emptyFolder(const std::string& dir);

// The root of this process's walks (ownerOnly keeps the first one),
// removed when the program ends.
std::string walkRoot() {
  static ScratchDir* const root = new ScratchDir();
  static const bool set = (ownerOnly::setRoot(root->file("")), std::atexit([] {
                             emptyFolder(ownerOnly::root());
                             delete root;
                           }),
                           true);
  (void)set;
  return ownerOnly::root();
}

const uid_t kOtherUid = 65534;

// One thing another account or a slip of the deployment left in the root,
// and the use of it the engine must refuse.
struct planted {
  const char* name;
  bool needsOtherUid;  // chown to another account: only as root
  // Makes the entry under root; outside is a folder outside the root that
  // a link may lead to.
  bool (*plant)(const std::string& root, const std::string& outside);
  // The use that must fail.
  bool (*use)(const std::string& root);
};

bool writeFile(const std::string& path, const char* text, mode_t mode) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fputs(text, f);
  return std::fclose(f) == 0 && chmod(path.c_str(), mode) == 0;
}

bool openFails(const std::string& path, int flags) {
  int fd = ownerOnly::open(path, flags);
  if (fd >= 0) close(fd);
  return fd < 0;
}

const planted kPlanted[] = {
    {"another account's public/ with a 0666 settings file", true,
     [](const std::string& r, const std::string&) {
       return mkdir((r + "public").c_str(), 0777) == 0 &&
              chmod((r + "public").c_str(), 0777) == 0 &&
              writeFile(r + "public/imsys.db", "theirs", 0666) &&
              chown((r + "public/imsys.db").c_str(), kOtherUid, kOtherUid) == 0 &&
              chown((r + "public").c_str(), kOtherUid, kOtherUid) == 0;
     },
     [](const std::string& r) {
       return openFails(r + "public/imsys.db", O_RDWR | O_CREAT) &&
              openFails(r + "public/new", O_WRONLY | O_CREAT) &&
              !ownerOnly::folder(r + "public");
     }},
    {"another account's file in the user's folder", true,
     [](const std::string& r, const std::string&) {
       return mkdir((r + "public").c_str(), 0700) == 0 &&
              writeFile(r + "public/imsys.db", "theirs", 0666) &&
              chown((r + "public/imsys.db").c_str(), kOtherUid, kOtherUid) == 0;
     },
     [](const std::string& r) {
       return openFails(r + "public/imsys.db", O_WRONLY | O_TRUNC) &&
              !ownerOnly::narrow(r + "public/imsys.db");
     }},
    {"a link at the user's folder", false,
     [](const std::string& r, const std::string& out) {
       return symlink(out.c_str(), (r + "7").c_str()) == 0;
     },
     [](const std::string& r) {
       return !ownerOnly::folder(r + "7/db") && openFails(r + "7/pk.db", O_WRONLY | O_CREAT);
     }},
    {"a link at a day log", false,
     [](const std::string& r, const std::string& out) {
       return mkdir((r + "public").c_str(), 0700) == 0 &&
              writeFile(out + "/chosen", "theirs", 0644) &&
              symlink((out + "/chosen").c_str(), (r + "public/2026-01-01").c_str()) == 0;
     },
     [](const std::string& r) {
       return openFails(r + "public/2026-01-01", O_WRONLY | O_APPEND | O_CREAT) &&
              !ownerOnly::narrow(r + "public/2026-01-01");
     }},
    {"a dangling link at a file to be made", false,
     [](const std::string& r, const std::string& out) {
       return mkdir((r + "public").c_str(), 0700) == 0 &&
              symlink((out + "/made").c_str(), (r + "public/imsys.db").c_str()) == 0;
     },
     [](const std::string& r) { return openFails(r + "public/imsys.db", O_RDWR | O_CREAT); }},
    {"a FIFO at the key file", false,
     [](const std::string& r, const std::string&) {
       return mkdir((r + "public").c_str(), 0700) == 0 &&
              mkfifo((r + "public/imsys.key").c_str(), 0600) == 0;
     },
     [](const std::string& r) { return openFails(r + "public/imsys.key", O_RDONLY); }},
    {"a file where a folder is asked for", false,
     [](const std::string& r, const std::string&) { return writeFile(r + "7", "x", 0600); },
     [](const std::string& r) { return !ownerOnly::folder(r + "7/db"); }},
};

// The names in dir but "." and "..", sorted.
std::vector<std::string> entriesOf(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every path under dir with its bytes (for files) and mode, links not
// followed.
std::string snapshot(const std::string& dir) {
  std::string out;
  for (const std::string& n : entriesOf(dir)) {
    const std::string p = dir + "/" + n;
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) continue;
    out += p + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + "\n";
    if (S_ISDIR(st.st_mode)) out += snapshot(p);
    if (S_ISREG(st.st_mode)) {
      FILE* f = std::fopen(p.c_str(), "rb");
      char buf[256];
      size_t n2 = f != nullptr ? std::fread(buf, 1, sizeof(buf), f) : 0;
      if (f != nullptr) std::fclose(f);
      out += std::string(buf, n2) + "\n";
    }
  }
  return out;
}

// Empties dir (links and FIFOs removed as entries, never followed).
void emptyFolder(const std::string& dir) {
  for (const std::string& n : entriesOf(dir)) {
    const std::string p = dir + "/" + n;
    struct stat st;
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      emptyFolder(p);
      rmdir(p.c_str());
    } else {
      unlink(p.c_str());
    }
  }
}

std::vector<std::string> g_reported;
void keep(bool refused, const std::string& path, const std::string& what) {
  if (refused) g_reported.push_back(path + ": " + what);
}

}  // namespace

// What another account or a slip of the deployment puts in the root is
// refused: nothing is written into it, nothing it leads to is changed, and
// the refusal names the path and the reason.
TEST(OwnerOnly, WhatIsNotTheUsersInTheRootIsRefused) {
  const std::string root = walkRoot();
  ASSERT_FALSE(root.empty());
  ownerOnly::setReporter(&keep);
  for (const planted& p : kPlanted) {
    SCOPED_TRACE(p.name);
    if (p.needsOtherUid && geteuid() != 0) {
      std::printf("skipped (needs root to chown): %s\n", p.name);
      continue;
    }
    ScratchDir outside;
    ASSERT_TRUE(outside.ok());
    ASSERT_TRUE(p.plant(root, outside.file("").substr(0, outside.file("").size() - 1)));
    const std::string rootBefore = snapshot(root.substr(0, root.size() - 1));
    const std::string outBefore =
        snapshot(outside.file("").substr(0, outside.file("").size() - 1));
    g_reported.clear();
    EXPECT_TRUE(p.use(root));
    EXPECT_EQ(snapshot(root.substr(0, root.size() - 1)), rootBefore);
    EXPECT_EQ(snapshot(outside.file("").substr(0, outside.file("").size() - 1)), outBefore);
    EXPECT_FALSE(ownerOnly::lastRefusal().empty());
    ASSERT_FALSE(g_reported.empty());
    EXPECT_EQ(g_reported.front().compare(0, root.size(), root), 0) << g_reported.front();
    emptyFolder(root.substr(0, root.size() - 1));
  }
  ownerOnly::setReporter(nullptr);
}

// The user's own entries under the root are walked, made and narrowed.
TEST(OwnerOnly, TheUsersOwnEntriesUnderTheRootAreUsed) {
  const std::string root = walkRoot();
  ASSERT_FALSE(root.empty());
  ASSERT_TRUE(ownerOnly::folder(root + "7/db"));
  EXPECT_EQ(bitsOf(root + "7/db"), 0700u);
  ASSERT_EQ(chmod((root + "7/db").c_str(), 0755), 0);
  int fd = ownerOnly::open(root + "7/db/imuser.db", O_RDWR | O_CREAT);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "x", 1), 1);
  close(fd);
  EXPECT_EQ(bitsOf(root + "7/db/imuser.db"), 0600u);
  EXPECT_TRUE(ownerOnly::folder(root + "7/db"));
  EXPECT_EQ(bitsOf(root + "7/db"), 0700u);
  EXPECT_TRUE(ownerOnly::lastRefusal().empty());
  emptyFolder(root.substr(0, root.size() - 1));
}

// What is refused before any reporter exists (the first log sink comes
// later) is kept for the first log, which takes it (kKeptLines, then a
// count), not dropped; a line repeating the one just before it is kept
// once; a new reporter hears a refusal again even when it repeats the last
// one, and a reporter with no log to write to hands a line back to be kept.
TEST(OwnerOnly, RefusalsBeforeAReporterAreKeptForIt) {
  ownerOnly::setReporter(nullptr);
  std::vector<std::string> kept;
  const auto keepIt = [&kept](bool, const std::string& path, const std::string& what) {
    kept.push_back(path + ": " + what);
  };
  ownerOnly::takeKept(keepIt);
  kept.clear();
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(dir.write("target", "x"));
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
  const std::string line = dir.file("link") + ": a link";
  const size_t kMore = 6;
  for (size_t i = 0; i < ownerOnly::kKeptLines + kMore; ++i) {
    const std::string name = "link" + std::to_string(i);
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file(name).c_str()), 0);
    EXPECT_TRUE(openFails(dir.file(i == 0 ? "link" : name), O_RDONLY));
    if (i == 0) {
      EXPECT_TRUE(openFails(dir.file("link"), O_RDONLY));  // kept once
    }
  }
  EXPECT_EQ(ownerOnly::takeKept(keepIt), kMore);
  ASSERT_EQ(kept.size(), size_t{ownerOnly::kKeptLines});
  EXPECT_EQ(kept[0], line);
  EXPECT_EQ(kept[1], dir.file("link1") + ": a link");
  kept.clear();
  EXPECT_EQ(ownerOnly::takeKept(keepIt), 0u);
  EXPECT_TRUE(kept.empty());

  g_reported.clear();
  ownerOnly::setReporter(&keep);
  EXPECT_TRUE(openFails(dir.file("link"), O_RDONLY));
  EXPECT_EQ(g_reported, std::vector<std::string>{line});
  ownerOnly::setReporter(&keep);
  EXPECT_TRUE(openFails(dir.file("link"), O_RDONLY));
  EXPECT_EQ(g_reported, (std::vector<std::string>{line, line}));
  ownerOnly::keep(true, dir.file("link"), "a link");
  ownerOnly::takeKept(keepIt);
  EXPECT_EQ(kept, std::vector<std::string>{line});
  ownerOnly::setReporter(nullptr);
}

// Only the user's own regular file is removed: another account's file, a
// link (and what it leads to) and a folder of the same name stay.
TEST(OwnerOnly, OnlyTheUsersOwnFileIsRemoved) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(dir.write("own", "x"));
  ASSERT_TRUE(dir.write("target", "x"));
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
  EXPECT_TRUE(ownerOnly::removeOwn(dir.file("own")));
  EXPECT_FALSE(dir.exists("own"));
  EXPECT_TRUE(ownerOnly::removeOwn(dir.file("missing")));
  ownerOnly::removeOwn(dir.file("link"));
  struct stat st;
  EXPECT_EQ(lstat(dir.file("link").c_str(), &st), 0);
  EXPECT_TRUE(dir.exists("target"));
  if (geteuid() == 0) {
    ASSERT_TRUE(dir.write("theirs", "x"));
    ASSERT_EQ(chown(dir.file("theirs").c_str(), kOtherUid, kOtherUid), 0);
    ownerOnly::removeOwn(dir.file("theirs"));
    EXPECT_TRUE(dir.exists("theirs"));
  } else {
    std::printf("skipped (no second account to play without root): another account's file\n");
  }
  unlink(dir.file("link").c_str());
}
