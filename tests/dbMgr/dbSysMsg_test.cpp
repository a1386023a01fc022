// System messages: rows keyed by (msgID, msgType), verification-box reads,
// read marks, answers and the paged copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "storeTestSupport.h"

using namespace imsdk;

namespace {

// Exercises the system-message store through both its generic request() calls and its direct
// methods, then checks the stored rows with separate counting SQL. Sample rows derive userID and
// groupID from the message id (100 + id, 200 + id), so a row read back can be matched to its id
// without a lookup table. Their texts carry single and double quotes, so every insert also tests
// quoting. request() takes its data and arguments as untyped pointers, so each call must pass the
// exact type its operation expects. The remaining tests cover malformed arguments, copying between
// two databases and a closed connection.
st_dbSysMsgBean sampleMsg(int64 id, int32 type, int64 time, const std::string& name = "n") {
  st_dbSysMsgBean m;
  m.msgID = id;
  m.userID = 100 + id;
  m.groupID = 200 + id;
  m.msgType = type;
  m.operType = 0;
  m.time = time;
  m.subType = 3;
  m.name = name;
  m.groupName = "g'name";
  m.portraitUrl = "p";
  m.addInfo = "say \"hi\"";
  return m;
}

class SysMsgTest : public dbtest::StoreTest {
 protected:
  // The condition is pasted into the SQL as it stands, so a quote inside a text literal has to be
  // doubled by the caller, as in 'O''Answer'.
  int64 count(const std::string& where) {
    return dbtest::rowCount(db, "im_sysMsg where " + where);
  }
};

TEST_F(SysMsgTest, RequestAndAnswerWithOneIdStayTwoRows) {
  dbSysMsg msgs(&db);
  std::vector<st_dbSysMsgBean> rows = {sampleMsg(1, 3, 10), sampleMsg(1, 4, 20)};
  ASSERT_TRUE(msgs.request(eInsertDatas, &rows, nullptr));

  // This set mixes both outcomes: (1, 4) already exists and is updated, while (2, 1) is new and is
  // inserted. The row (1, 3) shares the id and must keep its name 'n'.
  st_dbSysMsgBean answer = sampleMsg(1, 4, 30, "O'Answer");
  std::vector<st_dbSysMsgBean> set = {answer, sampleMsg(2, 1, 5)};
  ASSERT_TRUE(msgs.request(eSetDatas, &set, nullptr));
  EXPECT_EQ(count("msgID = 1 and msgType = 3 and name = 'n'"), 1);
  EXPECT_EQ(count("msgID = 1 and msgType = 4 and name = 'O''Answer'"), 1);

  // The single set and update also match both columns.
  st_dbSysMsgBean single = sampleMsg(1, 3, 40, "request again");
  ASSERT_TRUE(msgs.request(eSetData, &single, nullptr));
  EXPECT_EQ(count("msgID = 1 and msgType = 4 and name = 'O''Answer'"), 1);
  EXPECT_EQ(count("msgID = 1 and msgType = 3 and name = 'request again'"), 1);
  EXPECT_EQ(msgs.setSysMsg(sampleMsg(1, 2, 1)), 1);  // a new type of the same id: inserted
  EXPECT_EQ(count("msgID = 1"), 3);

  st_dbSysMsgBean got;
  // The key holds msgID first, then msgType.
  std::vector<int64> key = {1, 4};
  ASSERT_TRUE(msgs.request(eGetData, &got, &key));
  EXPECT_EQ(got.name, "O'Answer");
  EXPECT_EQ(got.addInfo, "say \"hi\"");
  EXPECT_EQ(got.subType, 3);
  EXPECT_EQ(got.time, 30);
}

TEST_F(SysMsgTest, ArgumentVectorsOfTheWrongLength) {
  dbSysMsg msgs(&db);
  st_dbSysMsgBean got;
  int8 type = 1;
  std::vector<int64> ids = {1};
  struct Case {
    eFunctType op;
    void* data;
    // A single-row read needs exactly two values, so one too few and one too many are both tried.
    std::vector<int64> key;
  } cases[] = {
      {eGetData, &got, {1}}, {eGetData, &got, {1, 2, 3}}, {eSetSysMsgOpera, &type, {1}}};
  for (Case& c : cases) EXPECT_FALSE(msgs.request(c.op, c.data, &c.key)) << c.op;
  // The ids come without the pointer to the type that BoxQueries passes as the second element. The
  // request has to fail on the vector's size, before it reads a second element that does not
  // exist.
  std::vector<void*> one = {&ids};
  std::vector<st_dbSysMsgBean> out;
  EXPECT_FALSE(msgs.request(eGetDatas, &out, &one));
  EXPECT_FALSE(msgs.request(eSetSysMsgRead, nullptr, &one));
}

TEST_F(SysMsgTest, BoxQueries) {
  dbSysMsg msgs(&db);
  st_dbSysMsgBean last;
  last.name = "unchanged";
  EXPECT_FALSE(msgs.request(eGetLastSysMsg, &last, nullptr));  // empty table
  EXPECT_EQ(last.name, "unchanged");
  // On an empty table the id request succeeds and leaves its output alone, unlike the whole-row
  // request above, which reports false. The odd start value -7 makes an accidental write visible.
  int64 lastId = -7;
  // The type is an int16 for this request but an int8 for the read-mark and answer requests below.
  // Nothing converts it behind the untyped pointer, so the width matters.
  int16 type1 = 1;
  EXPECT_TRUE(msgs.request(eGetLastSysMsgId, &lastId, &type1));
  EXPECT_EQ(lastId, -7);

  // Ids and times are deliberately out of step. The latest time overall is 40, on (2, 2); within
  // type 1 it is 30, on id 2, although id 3 is larger. Picking by id instead of time would
  // therefore fail.
  std::vector<st_dbSysMsgBean> rows = {sampleMsg(1, 1, 10), sampleMsg(2, 1, 30),
                                       sampleMsg(3, 1, 20), sampleMsg(2, 2, 40),
                                       sampleMsg(4, 3, 5)};
  ASSERT_EQ(msgs.insertSysMsgs(rows), 1);
  ASSERT_EQ(msgs.getLastMsg(last), 1);
  EXPECT_EQ(last.msgID, 2);
  EXPECT_EQ(last.msgType, 2);
  EXPECT_EQ(msgs.getLastMsgId(1, lastId), 1);
  EXPECT_EQ(lastId, 2);

  std::vector<int64> ids = {1, 2, 3};
  int8 t = 1;
  std::vector<void*> arg = {&ids, &t};
  // Id 2 also exists with type 2, so exactly three marked rows, none of another type, shows that
  // the update matches both columns.
  ASSERT_TRUE(msgs.request(eSetSysMsgRead, nullptr, &arg));
  EXPECT_EQ(count("isRead = 1"), 3);
  EXPECT_EQ(count("isRead = 1 and msgType <> 1"), 0);
  std::vector<int64> noIds;
  // Marking an empty id list counts as success (1), whereas reading with an empty list further
  // down returns 0.
  EXPECT_EQ(msgs.setSysMsgRead(noIds, 1), 1);

  std::vector<st_dbSysMsgBean> found;
  ASSERT_TRUE(msgs.request(eGetDatas, &found, &arg));
  ASSERT_EQ(found.size(), 3u);
  for (const st_dbSysMsgBean& m : found) {
    EXPECT_EQ(m.userID, 100 + m.msgID);
    EXPECT_EQ(m.groupID, 200 + m.msgID);
    EXPECT_EQ(m.msgType, 0);  // only the ids, users, groups and answers are read
    EXPECT_EQ(m.time, 0);
    EXPECT_EQ(m.name, "");
  }
  std::vector<int64> unknown = {77, 78};
  std::vector<void*> arg2 = {&unknown, &t};
  found.clear();
  EXPECT_TRUE(msgs.request(eGetDatas, &found, &arg2));
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(msgs.getSysMsgs(noIds, 1, found), 0);

  int8 oper = 1;
  // The two counts belong together: the first shows that a single row was answered, the second
  // that it is (2, 1) and not (2, 2).
  std::vector<int64> key = {2, 1};
  ASSERT_TRUE(msgs.request(eSetSysMsgOpera, &oper, &key));
  EXPECT_EQ(count("isResponse = 2 and operType = 1"), 1);
  EXPECT_EQ(count("isResponse = 2 and msgID = 2 and msgType = 1"), 1);

  std::vector<st_dbSysMsgBean> bySql;
  // Times 20, 30 and 40 pass the filter, so the last of the three rows has time 40.
  std::string select = "select * from " + msgs.getName() + " where time >= 20 order by time";
  ASSERT_TRUE(msgs.request(eGetDataBySql, &bySql, &select));
  ASSERT_EQ(bySql.size(), 3u);
  EXPECT_EQ(bySql[2].time, 40);
}

TEST_F(SysMsgTest, PagedCopy) {
  struct Case {
    // 1001 rows is one more than two pages of 500, so the copy must go on to a third page for a
    // single row.
    int rows;
    bool sharedIdAtBoundary;
  } cases[] = {{0, false}, {1001, false}, {500, true}};
  for (const Case& c : cases) {
    dbtest::TempDir other;
    dbUtils src, dst;
    ASSERT_TRUE(src.open(other.file("s.db").c_str(), kKey));
    ASSERT_TRUE(dst.open(other.file("d.db").c_str(), kKey));
    dbSysMsg from(&src);
    std::vector<st_dbSysMsgBean> rows;
    // Ids fall from 1000 while times rise: 1001 rows end at id 0, and 500 rows end at id 501. In
    // both cases the smallest id is 1001 - rows, which the last check uses.
    for (int i = 0; i < c.rows; ++i) rows.push_back(sampleMsg(1000 - i, 1, i));
    // Rows 500 and 501 in (msgID, msgType) order share the largest id: a
    // request and its answer across the end of the first page.
    if (c.sharedIdAtBoundary) rows.push_back(sampleMsg(1000, 2, 9999));
    ASSERT_EQ(from.insertSysMsgs(rows), 1);
    ASSERT_TRUE(dbSysMsg::transferDB(&src, &dst)) << c.rows;
    EXPECT_EQ(dbtest::rowCount(dst, "im_sysMsg"), static_cast<int64_t>(rows.size())) << c.rows;
    if (c.rows > 0) {  // the smallest id is copied too
      EXPECT_EQ(
          dbtest::rowCount(dst, "im_sysMsg where msgID = " + std::to_string(1001 - c.rows)),
          1);
    }
  }
}

TEST_F(SysMsgTest, NoConnection) {
  dbSysMsg msgs(&closed);
  st_dbSysMsgBean m = sampleMsg(1, 1, 1);
  std::vector<st_dbSysMsgBean> v = {m};
  // A return of 0 means failure here, for writes and reads alike.
  EXPECT_EQ(msgs.insertSysMsg(m), 0);
  EXPECT_EQ(msgs.insertSysMsgs(v), 0);
  EXPECT_EQ(msgs.setSysMsgs(v), 0);
  EXPECT_EQ(msgs.getAllSysMsgs(v), 0);
  int64 id = 0;
  EXPECT_EQ(msgs.getLastMsgId(1, id), 0);
}

}  // namespace
