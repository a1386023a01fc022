// Notes against the fake slot and a real "zuj.db": the table and its
// indexes, ids that grow and are never reused, the page reads, edits of
// flagged fields only, archiving, deleting, and a closed database.
#include <gtest/gtest.h>

#include "plugin/recNote.h"
#include "zujFixture.h"

using namespace imsdkzuj;
using imsdk::resp_commonResult;

namespace {

// Each helper builds one request record, runs it through the plug-in and hands back just the part
// a test compares: an id, a list of notes or a result code. Tests count on starting with an empty
// table, since they expect the first note added to get id 1.
class ZujNote : public zujtest::zujFixture {
 protected:
  // Adds a note; its id from the answer (0 when the answer carries -2).
  int64 add(const std::string& title, int64 target = 5) {
    // The 8 is the request's localID, which the answer has to carry back.
    auto* r = request<req_AddNote>(8);
    r->noteInfo.id = 555;  // ignored
    r->noteInfo.lastChgTime = 100;
    r->noteInfo.sendUserId = 1001;
    r->noteInfo.targetID = target;
    r->noteInfo.type = 2;
    r->noteInfo.content = "content of " + title;
    r->noteInfo.title = title;
    // The quote inside the key would end an SQL text literal early if it were pasted in raw; the
    // read-back test expects it unchanged.
    r->noteInfo.key = "k'" + title;
    r->noteInfo.isReminder = 1;
    r->noteInfo.rmdTime = 200;
    r->noteInfo.isArchive = 0;
    // Set so that the read-back test can show that this flag does not come back with the note.
    r->noteInfo.isSet_title = true;
    auto* resp = run<resp_commonResult>(zuj_cmd_AddNote, r);
    // EXPECT_NE records a failure but does not stop the function, so the null check after it is
    // still needed before the answer is read.
    EXPECT_NE(resp, nullptr);
    if (resp == nullptr) return 0;
    EXPECT_EQ(resp->localID, 8);
    if (resp->code == 0) return resp->value_i64;
    // Any code other than 0 or -2 fails the test here, so a caller that gets 0 back knows that the
    // add was refused with -2.
    EXPECT_EQ(resp->code, -2);
    return 0;
  }
  // The last parameter is the result code the caller expects, not something sent: it is checked
  // here, so a test of a failing read passes -2.
  std::vector<st_baseNoteinfo> page(int64 begin, int32 count, int8 flag = 0, int code = 0) {
    auto* r = request<req_getNotes>();
    r->noteBeginID = begin;
    r->noteOffset = count;
    r->offsetFlag = flag;
    auto* resp = run<resp_getNotes>(zuj_cmd_getNotes, r);
    EXPECT_NE(resp, nullptr);
    if (resp == nullptr) return {};
    EXPECT_EQ(resp->code, code);
    return resp->notes;
  }
  std::vector<int64> pageIDs(int64 begin, int32 count, int8 flag = 0) {
    std::vector<int64> ids;
    for (const st_baseNoteinfo& n : page(begin, count, flag)) ids.push_back(n.id);
    return ids;
  }
  // Both ends are included: range(2, 3) gives 2 and 3. A start above the end gives an empty list.
  static std::vector<int64> range(int64 from, int64 to) {
    std::vector<int64> ids;
    for (int64 i = from; i <= to; i++) ids.push_back(i);
    return ids;
  }
  int del(std::vector<int64> ids) {
    auto* r = request<req_delNotes>();
    r->noteIDs = ids;
    return run<resp_commonResult>(zuj_cmd_delNotes, r)->code;
  }
  int archive(int64 id, int8 flag) {
    auto* r = request<req_archiveNotes>();
    r->noteID = id;
    r->isArchive = flag;
    return run<resp_commonResult>(zuj_cmd_archiveNotes, r)->code;
  }
};

}  // namespace

TEST_F(ZujNote, TheTableAndItsIndexes) {
  add("first");
  // SQLite keeps the column list as it was written in the CREATE statement, so even the odd spaces
  // around commas are part of this comparison.
  EXPECT_EQ(
      zujValue("select sql from sqlite_master where name = 'im_note'"),
      "CREATE TABLE im_note (_id INTEGER PRIMARY KEY AUTOINCREMENT, lastChgTime BIGINT ,sendUserId BIGINT, targetID BIGINT,type TINYINT,content VARCHAR(4096), title VARCHAR(256),_key VARCHAR(256),isArchive TINYINT,isReminder TINYINT,rmdTime BIGINT)");
  // The inner query sorts by name so that the joined text has a fixed order; the underscore sorts
  // before letters, which puts index__key first.
  EXPECT_EQ(
      zujValue(
          "select group_concat(sql, ';') from (select sql from sqlite_master where tbl_name = 'im_note' and type = 'index' order by name)"),
      "CREATE INDEX index__key on im_note(_key);CREATE INDEX index_title on im_note(title);CREATE INDEX index_type on im_note(type)");
}

TEST_F(ZujNote, AddedNotesReadBackWithoutFlags) {
  EXPECT_EQ(add("one"), 1);
  std::vector<st_baseNoteinfo> notes = page(0, 20);
  ASSERT_EQ(notes.size(), 1u);
  const st_baseNoteinfo& n = notes[0];
  EXPECT_EQ(n.id, 1);
  EXPECT_EQ(n.lastChgTime, 100);
  EXPECT_EQ(n.sendUserId, 1001);
  EXPECT_EQ(n.targetID, 5);
  EXPECT_EQ(n.type, 2);
  EXPECT_EQ(n.content, "content of one");
  EXPECT_EQ(n.title, "one");
  EXPECT_EQ(n.key, "k'one");
  EXPECT_EQ(n.isReminder, 1);
  EXPECT_EQ(n.rmdTime, 200);
  EXPECT_EQ(n.isArchive, 0);
  EXPECT_FALSE(n.isSet_title);
}

TEST_F(ZujNote, IdsAreNeverReused) {
  EXPECT_EQ(add("a"), 1);
  EXPECT_EQ(add("b"), 2);
  // The highest id is the one deleted on purpose: without AUTOINCREMENT, SQLite would take the
  // largest id left plus one and hand out 2 again.
  EXPECT_EQ(del({2}), 0);
  EXPECT_EQ(add("c"), 3);
}

TEST_F(ZujNote, PageReads) {
  for (int i = 1; i <= 30; i++) add("n" + std::to_string(i));
  // A begin id of 0 reads the newest notes; any other id in these rows is itself the last note of
  // the page. Results run in ascending order: with 30 notes, begin 0 and count 20 give 11 to 30,
  // while begin 15 and count 10 give 6 to 15. Offset flag 1 and counts of zero or less give an
  // empty page, still with code 0.
  struct caseRow {
    int64 begin;
    int32 count;
    int8 flag;
    std::vector<int64> ids;
  } cases[] = {
      {0, 20, 0, range(11, 30)},
      {15, 10, 0, range(6, 15)},
      {5, 20, 0, range(1, 5)},
      {0, 50, 0, range(1, 30)},
      {0, 20, 1, {}},
      {0, 0, 0, {}},
      {0, -4, 0, {}},
      // The low 32 bits of the begin id.
      {(int64(1) << 32) + 3, 2, 0, range(2, 3)},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(testing::Message() << c.begin << "/" << c.count << "/" << int(c.flag));
    EXPECT_EQ(pageIDs(c.begin, c.count, c.flag), c.ids);
    m_slot.drain();
  }
}

TEST_F(ZujNote, FewerNotesThanAPage) {
  // All five notes share one title and one key, so this also shows that neither has to be unique.
  for (int i = 1; i <= 5; i++) add("n");
  EXPECT_EQ(pageIDs(0, 20), range(1, 5));
}

// Only flagged fields change; the archive flag never by an edit; nothing
// flagged is a failure.
TEST_F(ZujNote, EditsChangeFlaggedFieldsOnly) {
  int64 id = add("title");
  // The rows run in order on the same note, and each expected text builds on the edits before it:
  // T2 from the first row is still there in the last. Reordering or removing a row changes what
  // the later ones must expect.
  struct caseRow {
    const char* what;
    void (*flag)(st_baseNoteinfo& n);
    int code;
    const char* row;
  } cases[] = {
      {"title only", [](st_baseNoteinfo& n) { n.isSet_title = true; }, 0,
       "100|1001|5|2|content of title|T2|k'title|0|1|200"},
      {"key and reminder time",
       [](st_baseNoteinfo& n) {
         n.isSet_key = true;
         n.isSet_rmdTime = true;
       },
       0, "100|1001|5|2|content of title|T2|K2|0|1|999"},
      {"archive flag alone is nothing", [](st_baseNoteinfo& n) { n.isSet_isArchive = true; },
       -2, "100|1001|5|2|content of title|T2|K2|0|1|999"},
      {"nothing flagged", [](st_baseNoteinfo&) {}, -2,
       "100|1001|5|2|content of title|T2|K2|0|1|999"},
      {"every field",
       [](st_baseNoteinfo& n) {
         n.isSet_lastChgTime = n.isSet_sendUserId = n.isSet_targetID = n.isSet_type = true;
         n.isSet_content = n.isSet_isReminder = n.isSet_isArchive = true;
       },
       0, "7|8|9|3|C2|T2|K2|0|0|999"},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.what);
    // Every request carries new values in all fields, whatever is flagged, so a field written
    // without its flag would show up in the stored row. In the last row isArchive is sent as 1 and
    // flagged, yet 0 stays stored.
    auto* r = request<req_editNotes>();
    st_baseNoteinfo& n = r->noteInfo;
    n.id = id;
    n.lastChgTime = 7;
    n.sendUserId = 8;
    n.targetID = 9;
    n.type = 3;
    n.content = "C2";
    n.title = "T2";
    n.key = "K2";
    n.isReminder = 0;
    n.rmdTime = 999;
    n.isArchive = 1;
    c.flag(n);
    EXPECT_EQ(run<resp_commonResult>(zuj_cmd_editNotes, r)->code, c.code);
    // In SQL, joining with a NULL gives NULL, so one unset column would spoil the whole text. No
    // id is needed in the query because the table holds a single note.
    EXPECT_EQ(
        zujValue(
            "select lastChgTime||'|'||sendUserId||'|'||targetID||'|'||type||'|'||content||'|'||title||'|'||_key||'|'||isArchive||'|'||isReminder||'|'||rmdTime from im_note"),
        c.row);
    m_slot.drain();
  }
}

TEST_F(ZujNote, ArchiveAndDelete) {
  for (int i = 0; i < 3; i++) add("n");
  EXPECT_EQ(archive(2, 1), 0);
  EXPECT_EQ(zujValue("select isArchive from im_note where _id = 2"), "1");
  EXPECT_EQ(pageIDs(0, 10), range(1, 3));  // archived notes are read like others
  EXPECT_EQ(archive(2, 0), 0);
  EXPECT_EQ(zujValue("select isArchive from im_note where _id = 2"), "0");

  // Id 77 does not exist; it neither fails the request nor keeps 1 and 3 from being deleted.
  EXPECT_EQ(del({1, 77, 3}), 0);
  EXPECT_EQ(pageIDs(0, 10), std::vector<int64>{2});
  // An id beyond 32 bits is not taken for another.
  EXPECT_EQ(del({(int64(1) << 32) + 2}), 0);
  // Cut to 32 bits, the id just sent would be 2 and would remove the last note. Page reads differ:
  // they do use the low 32 bits of their begin id.
  EXPECT_EQ(pageIDs(0, 10), std::vector<int64>{2});
}

TEST_F(ZujNote, AClosedDatabase) {
  // Added while the database is open, so that note 1 exists and the failures below come from the
  // closing, not from a missing note.
  add("n");
  m_plugin.zujDb().close();
  EXPECT_EQ(add("m"), 0);
  EXPECT_TRUE(page(0, 10, 0, -2).empty());  // nothing to read is a failure
  EXPECT_EQ(del({1}), -2);                  // nothing deleted is one too
  EXPECT_EQ(archive(1, 1), -2);
  auto* r = request<req_editNotes>();
  r->noteInfo.id = 1;
  // A flag is set because an edit with nothing flagged answers -2 even with an open database,
  // which would hide what is tested here.
  r->noteInfo.isSet_title = true;
  EXPECT_EQ(run<resp_commonResult>(zuj_cmd_editNotes, r)->code, -2);
}
