// Encrypted database files: on-disk format, keys, journals, crash safety,
// rekey, ATTACH and the AES helpers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/umaskScope.h"
#include "dbMgr/dbCodecAes.h"
#include "dbMgr/dbCodecApi.h"
#include "dbMgr/dbUtils.h"
#include "dbTestSupport.h"

using imsdk::dbDataReader;
using imsdk::dbUtils;

namespace {

// Parameterised cases carry their own name: their values hold pointers and
// text that make poor test names.
template <class P>
std::string caseName(const ::testing::TestParamInfo<P>& info) {
  // GoogleTest accepts only letters, digits and underscores in such a name, and it must be unique
  // within its suite.
  return info.param.name;
}

std::string queryText(dbUtils& db, const std::string& sql) {
  dbDataReader r = db.excuteQuery(sql.c_str());
  std::string v = "<none>";
  if (r.read()) r.getColumnValue(0, v);
  return v;
}

// Creates path under pass with `rows` rows of table t(id, body).
void makeDb(const std::string& path, const char* pass, int rows, const std::string& body,
            int pageSize = 0) {
  // A failed ASSERT in here ends only this helper, and the calling test goes on. The connection is
  // local, so it is gone before a caller looks at the raw file.
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), pass));
  if (pageSize > 0) {
    ASSERT_TRUE(db.excuteNonQuery(("PRAGMA page_size=" + std::to_string(pageSize)).c_str()));
  }
  ASSERT_TRUE(db.excuteNonQuery("create table t(id INTEGER PRIMARY KEY, body TEXT)"));
  // One transaction for all rows; otherwise every insert would be a commit of its own with its own
  // journal.
  ASSERT_TRUE(db.beginTransaction());
  for (int i = 0; i < rows; ++i) {
    // The body is pasted into the statement, so it must not hold a single quote. Ids start at 1
    // and the suffix at 0: the row with id 50 ends in 49.
    std::string sql = "insert into t(body) values('" + body + std::to_string(i) + "')";
    ASSERT_TRUE(db.excuteNonQuery(sql.c_str()));
  }
  ASSERT_TRUE(db.commitTransaction());
}

class CodecTest : public ::testing::Test {
 protected:
  // Each test gets a fixture of its own and with it a folder of its own, so file names need to be
  // unique only within a test.
  dbtest::TempDir dir;
};

TEST_F(CodecTest, NewFileStartsWithKnownCipherBlock) {
  std::string path = dir.file("abc.db");
  makeDb(path, "abc", 1, "x");
  std::string raw = dbtest::readFile(path);
  ASSERT_GE(raw.size(), 4096u);
  // The first 16 bytes of a SQLite file are always the same text, so the first cipher block
  // depends on the pass phrase alone. Fixing its value here catches a change of key derivation or
  // cipher that would make existing files unreadable, even if the reference cipher changed in the
  // same way.
  EXPECT_EQ(dbtest::toHex(raw.substr(0, 16)), "1e611b2db6afd4d2e65ae37dbfe3cd8e");
  // The last argument picks the direction: false decrypts, true encrypts. The length 16 is spelled
  // out because the header ends in a zero byte, which a plain C string would drop.
  EXPECT_EQ(dbtest::referenceCipher(raw.substr(0, 16), "abc", false),
            std::string("SQLite format 3\0", 16));
  EXPECT_FALSE(dbtest::contains(raw, "SQLite format 3"));
}

// One file format to try in both directions. The name becomes part of the test's name.
struct FormatCase {
  const char* name;
  const char* pass;
  int pageSize;  // 0: SQLite's default
};

class CodecFormatTest : public CodecTest, public ::testing::WithParamInterface<FormatCase> {};

// An engine file decrypted block by block by the reference cipher is an
// ordinary SQLite file, and every page size round-trips.
TEST_P(CodecFormatTest, EngineFileDecryptsWithReferenceCipher) {
  std::string path = dir.file("engine.db"), plain = dir.file("plain.db");
  // With 300 rows the file has more than one page at the smaller sizes, so the check covers table
  // pages beyond the header page as well.
  makeDb(path, GetParam().pass, 300, "marker-", GetParam().pageSize);
  std::string raw = dbtest::readFile(path);
  EXPECT_FALSE(dbtest::contains(raw, "marker-"));
  // The whole file goes through the cipher at once, without regard to pages. That works only while
  // the engine encrypts every block alike, independent of its page and offset.
  dbtest::writeFile(plain, dbtest::referenceCipher(raw, GetParam().pass, false));
  EXPECT_EQ(dbtest::plainQuery(plain, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(dbtest::plainQuery(plain, "select count(*) from t"), "300");
  if (GetParam().pageSize > 0) {
    EXPECT_EQ(dbtest::plainQuery(plain, "PRAGMA page_size"),
              std::to_string(GetParam().pageSize));
  }
}

// A stock SQLite file encrypted by the reference cipher opens in the engine.
TEST_P(CodecFormatTest, ReferenceEncryptedFileOpensInEngine) {
  std::string plain = dir.file("plain.db"), path = dir.file("enc.db");
  // A null pass phrase makes an ordinary SQLite file, which the reference cipher then encrypts
  // from outside the engine.
  makeDb(plain, nullptr, 50, "row-", GetParam().pageSize);
  dbtest::writeFile(path,
                    dbtest::referenceCipher(dbtest::readFile(plain), GetParam().pass, true));
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), GetParam().pass));
  EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(queryText(db, "select body from t where id = 50"), "row-49");
  // Writing to the foreign file and decrypting it again checks the other direction too: 50 rows
  // plus this one give the 51 below.
  ASSERT_TRUE(db.excuteNonQuery("insert into t(body) values('more')"));
  // Closed first, so that the raw file read next is complete and no longer in use.
  db.close();
  std::string back = dir.file("back.db");
  dbtest::writeFile(back,
                    dbtest::referenceCipher(dbtest::readFile(path), GetParam().pass, false));
  EXPECT_EQ(dbtest::plainQuery(back, "select count(*) from t"), "51");
}

INSTANTIATE_TEST_SUITE_P(Pages, CodecFormatTest,
                         ::testing::Values(FormatCase{"DefaultPage", "abc", 0},
                                           FormatCase{"Page1024", "abc", 1024},
                                           FormatCase{"QuotedUtf8KeyPage8192",
                                                      "p'ass \"phrase\" \xe5\xaf\x86", 8192}),
                         caseName<FormatCase>);

TEST_F(CodecTest, WrongOrMissingKeyFailsAtFirstStatement) {
  std::string path = dir.file("k.db");
  makeDb(path, "right", 3, "v");
  // The cast is needed because all elements of the braced list must have one type, and a bare
  // nullptr has a type of its own.
  for (const char* key : {"wrong", "", static_cast<const char*>(nullptr)}) {
    dbUtils db;
    // Opening succeeds with any key, since SQLite does not read the file until a statement needs
    // it. The wrong key therefore shows only at the first statement.
    ASSERT_TRUE(db.open(path.c_str(), key)) << (key ? key : "null");
    EXPECT_FALSE(db.excuteNonQuery("select count(*) from t"));
    EXPECT_STREQ(db.GetLastErrorMsg(), "file is encrypted or is not a database");
  }
  // The right key still finds all rows, so the failed attempts changed nothing in the file.
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), "right"));
  EXPECT_EQ(queryText(db, "select count(*) from t"), "3");
}

TEST_F(CodecTest, KeyGivenAfterOpenBeforeFirstRead) {
  std::string path = dir.file("late.db");
  makeDb(path, "late", 4, "v");
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), nullptr));
  // The key may follow the open as long as nothing has read the file yet. Its length is passed
  // without the terminating zero.
  ASSERT_EQ(sqlite3_key(db.handle(), "late", 4), SQLITE_OK);
  EXPECT_EQ(queryText(db, "select count(*) from t"), "4");
  sqlite3* stock = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("stock.db").c_str(), &stock), SQLITE_OK);
  EXPECT_EQ(sqlite3_key(stock, "x", 1), SQLITE_ERROR);  // not opened through the codec
  sqlite3_close(stock);
}

// SQLite reads parts of blocks (the header, the change counter); writes that
// are not block-aligned are patched in place.
TEST_F(CodecTest, UnalignedTransfersRoundToBlocks) {
  std::string path = dir.file("raw.db");
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), "k"));
  // The file object behind the main database is fetched so that the test can call the codec's read
  // and write directly, with offsets and sizes that the pager would not use.
  sqlite3_file* f = nullptr;
  ASSERT_EQ(sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &f),
            SQLITE_OK);
  ASSERT_NE(f, nullptr);
  // Bytes 2 to 4 lie inside the first 16-byte block. The file is empty, so the rest of the block
  // is filled with zeros.
  ASSERT_EQ(f->pMethods->xWrite(f, "abc", 3, 2), SQLITE_OK);
  // Bytes 19 to 23 lie in the second block, bytes 16 to 31, so the file grows to 32 bytes and not
  // to 24.
  ASSERT_EQ(f->pMethods->xWrite(f, "HELLO", 5, 19), SQLITE_OK);  // extends the file
  char buf[40];
  // Filled with a non-zero letter, so that the zeros expected below must have been written by the
  // read.
  memset(buf, 'x', sizeof(buf));
  // Starts one byte before the text: byte 18 was never written and reads as zero, then come the
  // five letters.
  EXPECT_EQ(f->pMethods->xRead(f, buf, 6, 18), SQLITE_OK);
  EXPECT_EQ(std::string(buf, 6), std::string("\0HELLO", 6));
  // Asks for 40 bytes of a 32-byte file. SQLite's contract for a short read is to report it and to
  // clear the part of the buffer that was not read, here the last 8 bytes.
  EXPECT_EQ(f->pMethods->xRead(f, buf, 40, 0), SQLITE_IOERR_SHORT_READ);
  std::string expect(40, '\0');
  expect.replace(2, 3, "abc");
  expect.replace(19, 5, "HELLO");
  EXPECT_EQ(std::string(buf, 40), expect);  // zero past the end
  std::string raw = dbtest::readFile(path);
  ASSERT_EQ(raw.size(), 32u);
  // The filler is encrypted with its block: decrypted from outside, the file shows zeros wherever
  // nothing was written.
  EXPECT_EQ(dbtest::referenceCipher(raw, "k", false), expect.substr(0, 32));
}

TEST_F(CodecTest, EmptyPassPhraseGivesPlainFile) {
  std::string path = dir.file("plain.db");
  makeDb(path, "", 2, "visible-");
  std::string raw = dbtest::readFile(path);
  // An empty pass phrase is no key at all, not a key of length zero: the file carries SQLite's own
  // header.
  EXPECT_EQ(raw.substr(0, 16), std::string("SQLite format 3\0", 16));
  EXPECT_TRUE(dbtest::contains(raw, "visible-1"));
  EXPECT_EQ(dbtest::plainQuery(path, "select count(*) from t"), "2");
}

TEST_F(CodecTest, WalIsRefused) {
  std::string path = dir.file("wal.db");
  makeDb(path, "k", 1, "x");
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), "k"));
  EXPECT_NE(queryText(db, "PRAGMA journal_mode=WAL"), "wal");
  EXPECT_TRUE(db.excuteNonQuery("insert into t(body) values('y')"));
  EXPECT_FALSE(dbtest::fileExists(path + "-wal"));
}

// Temporary files that reach the disk anyway are usable (and encrypted).
TEST_F(CodecTest, TempFilesWorkOnEncryptedConnection) {
  std::string path = dir.file("tmp.db");
  makeDb(path, "k", 2000, "sort-me-");
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), "k"));
  ASSERT_TRUE(db.excuteNonQuery("PRAGMA temp_store=FILE"));
  // Five pages cannot hold 2000 rows, so sorting them and building the temporary table has to
  // spill to disk.
  ASSERT_TRUE(db.excuteNonQuery("PRAGMA cache_size=5"));
  ASSERT_TRUE(db.excuteNonQuery("create temp table tt as select * from t order by body desc"));
  EXPECT_EQ(queryText(db, "select count(*) from tt"), "2000");
  // The bodies sort as text: "sort-me-999" comes after "sort-me-1999" because 9 is greater than 1
  // at the first digit that differs.
  EXPECT_EQ(queryText(db, "select body from t order by body desc limit 1"), "sort-me-999");
}

// A child writes inside a transaction, flushes pages into the file and
// dies before COMMIT; the hot journal must restore the old content.
TEST_F(CodecTest, CrashBeforeCommitRollsBackAndJournalHidesText) {
  std::string path = dir.file("crash.db");
  makeDb(path, "k", 400, "OLDMARKER-");
  // The parent has no connection open here. SQLite connections must not be carried across a fork,
  // so each process opens its own.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dbUtils db;
    // The small cache and the explicit flush push changed pages into the database file while the
    // transaction is still open. The old pages are then only in the journal, which is what makes
    // it hot.
    bool ok = db.open(path.c_str(), "k") && db.excuteNonQuery("PRAGMA cache_size=2") &&
              db.beginTransaction() &&
              db.excuteNonQuery("update t set body = 'NEWMARKER-' || id") &&
              sqlite3_db_cacheflush(db.handle()) == SQLITE_OK;
    // _exit runs no destructors, so the connection is not closed and the transaction not rolled
    // back. The steps are reported through the exit code, as an ASSERT in the child would return
    // into the rest of the test run.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::string journal = dbtest::readFile(path + "-journal");
  ASSERT_GT(journal.size(), 4096u);
  EXPECT_FALSE(dbtest::contains(journal, "OLDMARKER-"));
  EXPECT_FALSE(dbtest::contains(journal, "NEWMARKER-"));
  // The shortened marker matches old and new rows alike, whichever the flushed pages hold.
  EXPECT_FALSE(dbtest::contains(dbtest::readFile(path), "MARKER-"));

  // A wrong or missing key must not play the journal back.
  for (const char* key : {"wrong", ""}) {
    dbUtils db;
    ASSERT_TRUE(db.open(path.c_str(), key));
    EXPECT_FALSE(db.excuteNonQuery("select count(*) from t"));
    EXPECT_STREQ(db.GetLastErrorMsg(), "file is encrypted or is not a database");
  }
  // Compared inside EXPECT_TRUE, so that a failure does not print the whole binary journal.
  EXPECT_TRUE(dbtest::readFile(path + "-journal") == journal);  // untouched

  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), "k"));
  // The first read under the right key plays the journal back. All 400 old bodies must return, and
  // the journal is deleted once it has been used.
  EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(queryText(db, "select count(*) from t where body like 'OLDMARKER-%'"), "400");
  EXPECT_FALSE(dbtest::fileExists(path + "-journal"));
}

TEST_F(CodecTest, RekeyChangesKeyAndTurnsPlain) {
  std::string path = dir.file("rekey.db");
  makeDb(path, nullptr, 20, "r");
  {
    dbUtils db;
    ASSERT_TRUE(db.open(path.c_str(), nullptr));
    // The length is that of the key text. Each step has a block of its own, so its connection is
    // gone before the file is read or opened under the next key.
    ASSERT_EQ(sqlite3_rekey(db.handle(), "one", 3), SQLITE_OK);  // plain -> key
    EXPECT_EQ(queryText(db, "select count(*) from t"), "20");    // connection goes on
    ASSERT_TRUE(db.excuteNonQuery("insert into t(body) values('after')"));
  }
  EXPECT_EQ(dbtest::readFile(path).substr(0, 16),
            dbtest::referenceCipher(std::string("SQLite format 3\0", 16), "one", true));
  {
    dbUtils db;
    ASSERT_TRUE(db.open(path.c_str(), "one"));
    ASSERT_EQ(sqlite3_rekey(db.handle(), "two", 3), SQLITE_OK);  // key -> key
    // The 20 rows made at the start plus the one inserted after the first change of key.
    EXPECT_EQ(queryText(db, "select count(*) from t"), "21");
  }
  {
    dbUtils db;
    ASSERT_TRUE(db.open(path.c_str(), "two"));
    // A null key of length zero turns the file back into an ordinary SQLite database.
    ASSERT_EQ(sqlite3_rekey(db.handle(), nullptr, 0), SQLITE_OK);  // key -> plain
  }
  EXPECT_EQ(dbtest::plainQuery(path, "select count(*) from t"), "21");
  EXPECT_FALSE(dbtest::fileExists(path + "-rekey"));
}

TEST_F(CodecTest, RekeyRefusedInsideTransaction) {
  std::string path = dir.file("busy.db");
  makeDb(path, "k", 1, "x");
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), "k"));
  ASSERT_TRUE(db.beginTransaction());
  // Changing the key rewrites the whole file, so it is refused while a transaction is open. The
  // transaction itself is unharmed and can still commit.
  EXPECT_EQ(sqlite3_rekey(db.handle(), "n", 1), SQLITE_BUSY);
  ASSERT_TRUE(db.commitTransaction());
  EXPECT_EQ(queryText(db, "select count(*) from t"), "1");
}

TEST_F(CodecTest, FailedRekeyLeavesOldKey) {
  std::string path = dir.file("fail.db");
  makeDb(path, "old", 10, "x");
  // A non-empty folder where the copy would go makes the rekey fail.
  ASSERT_EQ(mkdir((path + "-rekey").c_str(), 0700), 0);
  // The file inside keeps the folder from being removed with a plain rmdir, so the name stays
  // taken.
  dbtest::writeFile(path + "-rekey/keep", "x");
  {
    dbUtils db;
    ASSERT_TRUE(db.open(path.c_str(), "old"));
    // Any error code will do. What counts is that this same connection still reads with the old
    // key, and that a new one does so below.
    EXPECT_NE(sqlite3_rekey(db.handle(), "new", 3), SQLITE_OK);
    EXPECT_EQ(queryText(db, "select count(*) from t"), "10");
  }
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), "old"));
  EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
}

// The child's file-size limit kills it (SIGXFSZ) while it writes the copy.
TEST_F(CodecTest, RekeyKilledPartWayLeavesOldKey) {
  std::string path = dir.file("killed.db");
  // 3000 bodies of more than 24 bytes each make at least 72000 bytes, well over the 32768 the
  // child may write, so the copy cannot be finished.
  makeDb(path, "old", 3000, "payload-payload-payload-");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The zero core limit keeps the killed child from leaving a core dump.
    struct rlimit core = {0, 0}, size = {32768, 32768};
    setrlimit(RLIMIT_CORE, &core);
    // If SIGXFSZ were ignored, a disposition a child inherits, the write would fail with an error
    // and the child would not be killed half way.
    signal(SIGXFSZ, SIG_DFL);
    dbUtils db;
    if (!db.open(path.c_str(), "old")) _exit(1);
    // Set only after the open, so that the limit hits the copy and not the opening of the file.
    setrlimit(RLIMIT_FSIZE, &size);
    sqlite3_rekey(db.handle(), "new", 3);
    // Reached only if the rekey returned. The parent then sees a normal exit and fails at its
    // check for a signal.
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  // The interrupted copy is left beside the file, readable by the owner
  // only, until the file is opened again.
  struct stat st;
  ASSERT_EQ(stat((path + "-rekey").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    dbUtils db;
    ASSERT_TRUE(db.open(path.c_str(), "old"));
    // Opening alone removes the copy, before any statement has run.
    EXPECT_FALSE(dbtest::fileExists(path + "-rekey"));
    EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(queryText(db, "select count(*) from t"), "3000");
    // The earlier failure leaves nothing behind that would block a new attempt.
    EXPECT_EQ(sqlite3_rekey(db.handle(), "new", 3), SQLITE_OK);
  }
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), "new"));
  EXPECT_EQ(queryText(db, "select count(*) from t"), "3000");
}

// A decrypt that a crash interrupts leaves a plain copy of the whole
// database; opening the database again, with or without its key, removes
// it. The finished file is the user's alone, as every file opened through
// the codec is.
TEST_F(CodecTest, StaleRekeyCopyGoesWhenTheFileIsOpened) {
  std::string path = dir.file("stale.db");
  makeDb(path, "k", 5, "SECRET-");
  // Wider than 0600, so that the mode checked at the end has to come from the code under test.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  for (const char* key : {"k", "", "wrong"}) {
    SCOPED_TRACE(key);
    std::string copy = path + "-rekey";
    // A full decrypt and encrypt in each round replaces the file twice and ends with it encrypted
    // under "k" again, so every round starts from the same state.
    ASSERT_TRUE(dbUtils::decrypt(path.c_str(), "k"));
    ASSERT_TRUE(dbUtils::encrypt(path.c_str(), "k"));
    // Stands in for the copy of an interrupted decrypt. It is planted after the round trip, which
    // uses the same name itself.
    dbtest::writeFile(copy, "SQLite format 3 SECRET-0 plain leftover");
    dbUtils db;
    // The wrong key opens as well, because nothing has been read yet. The leftover must go in that
    // case too.
    ASSERT_TRUE(db.open(path.c_str(), key));
    EXPECT_FALSE(dbtest::fileExists(copy));
  }
  EXPECT_EQ(dbtest::modeOf(path), 0600u);
  dbUtils db;
  ASSERT_TRUE(db.open(path.c_str(), "k"));
  EXPECT_EQ(queryText(db, "select count(*) from t"), "5");
}

// Every file opened through the codec is the user's alone, whatever the
// umask: a new database, its journal and an attached file are 0600, and a
// database or journal left wider (by an earlier build) is narrowed when it
// is opened.
TEST_F(CodecTest, FilesAreTheUsersAloneWhateverTheUmask) {
  for (mode_t mask : {mode_t(022), mode_t(0)}) {
    SCOPED_TRACE(mask);
    imtest::umaskScope scope(mask);
    // The mask appears in decimal: octal 022 gives "modes18.db" and 0 gives "modes0.db", so the
    // two rounds use separate files.
    const std::string path = dir.file("modes" + std::to_string(mask) + ".db");
    const std::string journal = path + "-journal";
    const std::string attached = dir.file("attached" + std::to_string(mask) + ".db");
    dbUtils db;
    ASSERT_TRUE(db.open(path.c_str(), "k"));
    // The journal stays after each transaction, to be looked at.
    ASSERT_TRUE(db.excuteNonQuery("PRAGMA journal_mode=PERSIST"));
    ASSERT_TRUE(db.excuteNonQuery("create table t(a)"));
    EXPECT_EQ(dbtest::modeOf(path), 0600u);
    EXPECT_EQ(dbtest::modeOf(journal), 0600u);
    ASSERT_TRUE(db.attach(attached.c_str(), "other"));
    // SQLite creates an attached file only when something is written to it, so the table has to be
    // made before the mode can be looked at.
    ASSERT_TRUE(db.excuteNonQuery("create table other.u(b)"));
    EXPECT_EQ(dbtest::modeOf(attached), 0600u);
    db.close();

    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // The check of the result also shows that the journal outlived the close.
    ASSERT_EQ(chmod(journal.c_str(), 0666), 0);
    ASSERT_TRUE(db.open(path.c_str(), "k"));
    // This journal mode belongs to the connection and is not stored in the file. Without it the
    // default mode would delete the journal at commit, before its mode is read.
    ASSERT_TRUE(db.excuteNonQuery("PRAGMA journal_mode=PERSIST"));
    ASSERT_TRUE(db.excuteNonQuery("insert into t values(1)"));
    EXPECT_EQ(dbtest::modeOf(path), 0600u);
    EXPECT_EQ(dbtest::modeOf(journal), 0600u);
    EXPECT_EQ(queryText(db, "select count(*) from t"), "1");
  }
}

// What stands at a journal's name and is not a file of the user's alone is
// neither written nor followed nor narrowed: the write that needs the
// journal fails, and the database keeps what it had.
TEST_F(CodecTest, WhatStandsAtTheJournalsNameIsNotUsed) {
  // What to put at the journal's name; the name picks the set-up below. needsOtherUid marks the
  // case that only root can prepare.
  struct journalCase {
    const char* name;
    bool needsOtherUid;
  };
  const journalCase cases[] = {
      {"link", false}, {"fifo", false}, {"folder", false}, {"otherUsers", true}};
  for (const journalCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsOtherUid && geteuid() != 0) continue;  // only root can give a file away
    const std::string path = dir.file(std::string("j-") + c.name + ".db");
    const std::string journal = path + "-journal";
    const std::string outside = dir.file(std::string("outside-") + c.name);
    makeDb(path, "k", 3, "row-");
    // The target of the link. Its content and its 0644 mode must both survive, which would show a
    // write or a chmod that followed the link.
    dbtest::writeFile(outside, "keep");
    ASSERT_EQ(chmod(outside.c_str(), 0644), 0);
    const std::string name = c.name;
    if (name == "link") {
      ASSERT_EQ(symlink(outside.c_str(), journal.c_str()), 0);
    }
    if (name == "fifo") {
      ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0);
    }
    if (name == "folder") {
      ASSERT_EQ(mkdir(journal.c_str(), 0700), 0);
    }
    if (name == "otherUsers") {
      // Empty, and with the mode the codec itself would give it: only the owner is wrong, so the
      // refusal must come from the ownership.
      dbtest::writeFile(journal, "");
      ASSERT_EQ(chmod(journal.c_str(), 0600), 0);
      ASSERT_EQ(chown(journal.c_str(), 65534, 65534), 0);
    }
    dbUtils db;
    // Opening and reading need no journal, so only the insert fails.
    ASSERT_TRUE(db.open(path.c_str(), "k"));
    EXPECT_FALSE(db.excuteNonQuery("insert into t(body) values('new')"));
    db.close();
    EXPECT_EQ(dbtest::readFile(outside), "keep");
    EXPECT_EQ(dbtest::modeOf(outside), 0644u);
    struct stat st;
    // lstat looks at the link itself, where stat would look at the file it points to.
    ASSERT_EQ(lstat(journal.c_str(), &st), 0);  // left where it was
    if (name == "otherUsers") {
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Taken away, it leaves the database as it was.
    ASSERT_EQ(name == "folder" ? rmdir(journal.c_str()) : unlink(journal.c_str()), 0);
    ASSERT_TRUE(db.open(path.c_str(), "k"));
    EXPECT_EQ(queryText(db, "select count(*) from t"), "3");
  }
}

TEST_F(CodecTest, EncryptDecryptRoundTrip) {
  std::string path = dir.file("rt.db");
  makeDb(path, nullptr, 30, "rt-");
  // Works on a file by its path, with no connection of the caller's open on it.
  ASSERT_TRUE(dbUtils::encrypt(path.c_str(), "secret"));
  EXPECT_FALSE(dbtest::contains(dbtest::readFile(path), "rt-"));
  // Encrypting starts from a plain file, so a second call fails and leaves the first key in force,
  // as the open with "secret" below shows.
  EXPECT_FALSE(dbUtils::encrypt(path.c_str(), "other"));  // already encrypted
  EXPECT_FALSE(dbUtils::decrypt(path.c_str(), "wrong"));
  {
    dbUtils db;
    ASSERT_TRUE(db.open(path.c_str(), "secret"));
    EXPECT_EQ(queryText(db, "select count(*) from t"), "30");
  }
  ASSERT_TRUE(dbUtils::decrypt(path.c_str(), "secret"));
  EXPECT_EQ(dbtest::plainQuery(path, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(dbtest::plainQuery(path, "select body from t where id = 1"), "rt-0");
}

// A null or an empty mainKey means a plain main database, and the attached file must then be plain
// too.
struct AttachCase {
  const char* name;
  const char* mainKey;
  bool rawSql;  // ATTACH written as SQL instead of dbUtils::attach
};

class CodecAttachTest : public CodecTest, public ::testing::WithParamInterface<AttachCase> {};

TEST_P(CodecAttachTest, AttachedFileInheritsMainKey) {
  // The quote in the file name checks that the path survives being put into the ATTACH statement.
  std::string mainPath = dir.file("main.db"), other = dir.file("o'ther.db");
  const char* key = GetParam().mainKey;
  {
    dbUtils db;
    ASSERT_TRUE(db.open(mainPath.c_str(), key));
    ASSERT_TRUE(db.excuteNonQuery("create table m(x)"));
    if (GetParam().rawSql) {
      // A doubled quote inside an SQL string stands for one quote, so this names the same file as
      // other does.
      std::string quoted = "ATTACH DATABASE '" + dir.file("o''ther.db") + "' AS aux";
      ASSERT_TRUE(db.excuteNonQuery(quoted.c_str())) << db.GetLastErrorMsg();
    } else {
      ASSERT_TRUE(db.attach(other.c_str(), "aux")) << db.GetLastErrorMsg();
    }
    // The first write creates the attached file, and with it the header examined below.
    ASSERT_TRUE(db.excuteNonQuery("create table aux.a(v TEXT)"));
    ASSERT_TRUE(db.excuteNonQuery("insert into aux.a values('attached-row')"));
    EXPECT_EQ(queryText(db, "select v from aux.a"), "attached-row");
    ASSERT_TRUE(db.detach("aux"));
  }
  std::string raw = dbtest::readFile(other);
  // The header the attached file must start with: encrypted under the main database's key, or
  // SQLite's own text if there is none.
  std::string header =
      key != nullptr && *key
          ? dbtest::referenceCipher(std::string("SQLite format 3\0", 16), key, true)
          : std::string("SQLite format 3\0", 16);
  EXPECT_EQ(raw.substr(0, 16), header);
  // Opened on its own with the main key, the file must hold the row. It does not depend on the
  // database it was attached to.
  dbUtils db;
  ASSERT_TRUE(db.open(other.c_str(), key));
  EXPECT_EQ(queryText(db, "select v from a"), "attached-row");
}

INSTANTIATE_TEST_SUITE_P(Keys, CodecAttachTest,
                         ::testing::Values(AttachCase{"KeyedMain", "main-key", false},
                                           AttachCase{"KeyedMainRawSql", "main-key", true},
                                           AttachCase{"PlainMain", nullptr, false},
                                           AttachCase{"EmptyKeyRawSql", "", true}),
                         caseName<AttachCase>);

TEST_F(CodecTest, AttachRejectsUnsafeAlias) {
  dbUtils db;
  ASSERT_TRUE(db.open(dir.file("m.db").c_str(), "k"));
  // An alias is a name and not a value, so it cannot be bound as a parameter. One that holds more
  // than a name is refused.
  EXPECT_FALSE(db.attach(dir.file("x.db").c_str(), "x; drop table m"));
  EXPECT_FALSE(db.attach(nullptr, "x"));
}

TEST(CodecAesTest, EcbAndCbcMatchReference) {
  unsigned char key[16];
  // A key of 16 different bytes; the largest is 15 * 7 = 105, so none overflows.
  for (int i = 0; i < 16; ++i) key[i] = static_cast<unsigned char>(i * 7);
  std::string plain = "0123456789abcdef0123456789ABCDEFtail";  // 32 + 4-byte tail
  std::string data = plain;
  // The functions work in place, so p stays a view of data through every call below.
  unsigned char* p = reinterpret_cast<unsigned char*>(&data[0]);
  // Of the 36 bytes the first 32 are encrypted as two blocks.
  ASSERT_EQ(imsdk::encryptECB(p, static_cast<int>(data.size()), key, 16), 1);
  EXPECT_EQ(data.substr(32), "tail");  // a partial block is left alone
  EXPECT_EQ(data[0] == plain[0] && data[1] == plain[1], false);
  ASSERT_EQ(imsdk::decryptECB(p, static_cast<int>(data.size()), key, 16), 1);
  EXPECT_EQ(data, plain);

  // The first three bytes are set and the rest are zero. The same array serves all three CBC
  // calls, so the final decrypt succeeds only if the calls leave it unchanged.
  unsigned char iv[16] = {1, 2, 3};
  ASSERT_EQ(imsdk::encryptCBC(p, 32, key, 16, iv), 1);
  // Equal plain blocks give different cipher blocks in CBC.
  std::string twice = std::string(16, 'a') + std::string(16, 'a');
  unsigned char* q = reinterpret_cast<unsigned char*>(&twice[0]);
  // Both blocks hold the same letters. ECB would encrypt them alike, while CBC mixes the first
  // cipher block into the second.
  ASSERT_EQ(imsdk::encryptCBC(q, 32, key, 16, iv), 1);
  EXPECT_NE(twice.substr(0, 16), twice.substr(16));
  ASSERT_EQ(imsdk::decryptCBC(p, 32, key, 16, iv), 1);
  EXPECT_EQ(data, plain);
}

TEST(CodecAesTest, NullArgumentsChangeNothing) {
  unsigned char key[32] = {0}, iv[16] = {0};
  // A known first byte, to show at the end that no refused call touched the data.
  unsigned char data[16] = {42};
  EXPECT_EQ(imsdk::encryptECB(nullptr, 16, key, 32), 0);
  EXPECT_EQ(imsdk::encryptECB(data, 16, nullptr, 32), 0);
  EXPECT_EQ(imsdk::decryptECB(data, 16, nullptr, 32), 0);
  EXPECT_EQ(imsdk::encryptCBC(data, 16, key, 32, nullptr), 0);
  EXPECT_EQ(imsdk::decryptCBC(data, 16, key, 32, nullptr), 0);
  EXPECT_EQ(data[0], 42);
  (void)iv;
}

TEST(CodecAesTest, TrimKeyDropsLineEnds) {
  // An array and not a pointer to a literal, since the text is shortened in place.
  char text[] = "pass\r\n\n";
  char* end = imsdk::trimKey(text);
  EXPECT_STREQ(text, "pass");
  // The result points at the new end of the text, here just past the four letters of "pass". Null
  // in gives null out.
  EXPECT_EQ(end, text + 4);
  EXPECT_EQ(imsdk::trimKey(nullptr), nullptr);
}

}  // namespace
