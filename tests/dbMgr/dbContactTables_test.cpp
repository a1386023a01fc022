// Contact tables: buddies (with the private-message password in backupOne)
// and recent contacts, and their copies between connections and layouts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/pinyin.h"
#include "dbMgr/dbBuddy/dbBuddy.h"
#include "dbMgr/dbBuddy/dbReContact.h"
#include "storeTestSupport.h"

using namespace imsdk;

namespace {

typedef dbBuddy::Buddy Buddy;

// Builds a record whose values strain storage: a single quote in the remark, both kinds of quote
// in the password, and two phones that must come back as a list. It sets srvName so that a test
// can show the store does not carry it.
Buddy sampleBuddy(int64 id, const std::string& name) {
  Buddy b;
  b.info.userid = id;
  b.info.name = name;
  b.remark = "it's " + name;
  b.info.phones = {"111", "222"};
  b.info.emails = {"x@y"};
  b.info.pinyin = "py";
  b.remarkPy = "rpy";
  b.isstar = 1;
  b.info.timezone = 8;
  b.page = 3;
  b.info.srcAvatar = "ori";
  b.chatImage = "img";
  b.info.nickID = "nick";
  b.privateMsgPwd = "pw\"d'";
  b.srvName = "not stored";
  return b;
}

// The time follows from the message id, so lastMsg 100 gives time 1000. The status is 1 unless a
// test clears it, and the two text fields hold one kind of quote each to show that stored text
// comes back intact.
st_dbReContactBean sampleContact(int64 target, int64 lastMsg, const std::string& prop) {
  st_dbReContactBean rc;
  rc.targetID = target;
  rc.lastMsgid = lastMsg;
  rc.time = lastMsg * 10;
  rc.type = 2;
  rc.status = 1;
  rc.msgType = 5;
  rc.activeType = 6;
  rc.whereFrom = "from 'here'";
  rc.lastMsg = "last \"msg\"";
  rc.msgProp = prop;
  return rc;
}

class ContactTablesTest : public dbtest::StoreTest {};

TEST_F(ContactTablesTest, BuddyReadsAndWrites) {
  dbBuddy buddies(&db);
  Buddy got;
  got.remark = "unchanged";
  int64 id = 42;
  EXPECT_TRUE(buddies.request(eGetData, &got, &id));  // not stored: 1, record as it was
  EXPECT_EQ(got.remark, "unchanged");

  std::vector<Buddy> first = {sampleBuddy(1, "a"), sampleBuddy(2, "b")};
  ASSERT_EQ(buddies.insertDatas(first), 1);
  Buddy changed = sampleBuddy(1, "a2");
  changed.info.phones = {"9"};
  // Ids 1 and 2 are stored and 3 is new, so the set has to overwrite two rows and add one: the
  // count goes from 2 to 3, not to 5.
  std::vector<Buddy> set = {changed, sampleBuddy(2, "b2"), sampleBuddy(3, "c")};
  ASSERT_TRUE(buddies.request(eSetDatas, &set, nullptr));
  EXPECT_EQ(dbtest::rowCount(db, "im_buddy"), 3);

  // The record is filled in part before the read, to tell the fields that the read writes from
  // those it leaves to the caller.
  Buddy back;
  back.srvName = "caller's";
  back.info.isSet_avatar = true;  // presence flags are the caller's
  ASSERT_EQ(buddies.getData(3, back), 1);
  EXPECT_TRUE(back.info.isSet_avatar);
  EXPECT_FALSE(back.info.isSet_name);
  EXPECT_FALSE(back.info.isSet_userid);
  EXPECT_EQ(back.privateMsgPwd, "pw\"d'");
  EXPECT_EQ(back.srvName, "caller's");
  EXPECT_EQ(back.info.phones, (std::vector<std::string>{"111", "222"}));
  EXPECT_EQ(back.remark, "it's c");
  EXPECT_EQ(back.page, 3);
  EXPECT_EQ(back.info.nickID, "nick");
  // Queries the column directly: a round trip through the class alone would also pass if the
  // password were kept in some other column.
  EXPECT_EQ(dbtest::scalar(db, "select backupOne from im_buddy where buddyID = 3"), "pw\"d'");

  std::map<int64, Buddy> all;
  // An entry already in the map wins over the stored row. Buddy 2 keeps the name given here
  // although the table says "b2", while 1 and 3 are added from the table.
  all[2].info.name = "kept";
  ASSERT_TRUE(buddies.request(eGetAllDatas, &all, nullptr));
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].info.name, "kept");
  EXPECT_EQ(all[1].info.name, "a2");
  EXPECT_EQ(all[1].info.phones, (std::vector<std::string>{"9"}));

  // An insert refuses an id that is stored and returns 0, while setData takes the same record as
  // an overwrite and returns 1. Neither adds a row, so the delete leaves ids 1 and 2.
  EXPECT_EQ(buddies.insertData(sampleBuddy(3, "dup")), 0);
  EXPECT_EQ(buddies.setData(sampleBuddy(3, "dup")), 1);
  ASSERT_TRUE(buddies.delData(eKeyUserId, int64(3)));
  EXPECT_EQ(dbtest::rowCount(db, "im_buddy"), 2);
}

TEST_F(ContactTablesTest, BuddyBatchKeepsRowsBeforeTheFailingOne) {
  dbBuddy buddies(&db);
  ASSERT_EQ(buddies.insertData(sampleBuddy(2, "b")), 1);
  // Id 2 is already stored, so the batch writes 1, fails at 2 and does not go on to 3. Row 1 is
  // not taken back, which leaves 1 and 2 in the table although the call returns 0.
  std::vector<Buddy> batch = {sampleBuddy(1, "a"), sampleBuddy(2, "dup"), sampleBuddy(3, "c")};
  EXPECT_EQ(buddies.insertDatas(batch), 0);
  EXPECT_EQ(dbtest::rowCount(db, "im_buddy"), 2);
  EXPECT_EQ(dbtest::rowCount(db, "im_buddy where buddyID = 3"), 0);
  EXPECT_EQ(buddies.insertDatas(std::vector<Buddy>()), 1);
  // On the fixture's closed connection the write answers 0 and the read -1, so callers have to
  // test each against its own failure value.
  dbBuddy none(&closed);
  EXPECT_EQ(none.insertDatas(batch), 0);
  EXPECT_EQ(none.getBuddys(batch), -1);
}

TEST_F(ContactTablesTest, BuddyCopyRecomputesPinyinFromEitherLayout) {
  // The copy derives pinyin from the Chinese names, so the pinyin data is set up before any
  // transfer runs.
  xxInitPinyinDB();
  // A null create means that the source table is the one the dbBuddy constructor makes, in the
  // current layout.
  struct Case {
    const char* layout;
    const char* create;
    const char* row;
  } cases[] = {
      {"older",
       "create table im_buddy(_id INTEGER PRIMARY KEY AUTOINCREMENT, buddyID BIGINT, buddyName VARCHAR(64), remark VARCHAR(50), avatar VARCHAR(200), sex INTEGER, sign VARCHAR(200), phones VARCHAR(512), emails VARCHAR(512), namePy VARCHAR(200), remarkPy VARCHAR(200), star INTEGER, timeZone INTEGER, page INTEGER, oriAvatar VARCHAR(200), chatImage VARCHAR(200), nikeID VARCHAR(64), backupOne VARCHAR(64))",
       "insert into im_buddy(buddyID,buddyName,remark,phones,page,nikeID,backupOne) values(5,'张三','银行','1;2;',4,'n','ignored')"},
      {"current", nullptr,
       "insert into im_buddy(buddyID,buddyName,remark,phones,page,nikeID,backupOne) values(5,'张三','银行','1;2;',4,'n','pw')"},
  };
  for (const Case& c : cases) {
    // Each case has its own directory and its own pair of databases, so no table from the older
    // layout is there when the current one is tried.
    dbtest::TempDir other;
    dbUtils src, dst;
    ASSERT_TRUE(src.open(other.file("src.db").c_str(), kKey));
    ASSERT_TRUE(dst.open(other.file("dst.db").c_str(), kKey));
    // The older table has to exist before a dbBuddy is constructed on the source. In the other
    // case that constructor supplies the table which the row below needs.
    if (c.create != nullptr) {
      ASSERT_TRUE(src.excuteNonQuery(c.create));
    }
    { dbBuddy create(&src); }
    ASSERT_TRUE(src.excuteNonQuery(c.row));
    ASSERT_TRUE(dbBuddy::transferDB(&src, &dst)) << c.layout;
    dbBuddy copied(&dst);
    Buddy b;
    ASSERT_EQ(copied.getData(5, b), 1);
    EXPECT_EQ(b.info.userid, 5) << c.layout;
    // The row gives no value for namePy or remarkPy, so both results are computed during the copy:
    // the initials, then "$$", then the full spelling, as in zs$$zhangsan for 张三.
    EXPECT_EQ(b.info.pinyin, "zs$$zhangsan") << c.layout;
    EXPECT_EQ(b.remarkPy, "yx$$yinxing") << c.layout;
    // The stored text is '1;2;', and the semicolon at its end does not produce a third, empty
    // phone.
    EXPECT_EQ(b.info.phones, (std::vector<std::string>{"1", "2"})) << c.layout;
    EXPECT_EQ(b.page, 4) << c.layout;
    EXPECT_EQ(b.info.nickID, "n") << c.layout;
    // Only the current layout keeps the password in backupOne. From the older table the value
    // 'ignored' must not turn up as a password, so the field is empty there.
    EXPECT_EQ(b.privateMsgPwd, c.create != nullptr ? "" : "pw") << c.layout;
  }
}

TEST_F(ContactTablesTest, BuddyReaderRefusesAnUnknownLayout) {
  // The table is made before the dbBuddy, so the object meets an im_buddy that has a buddyID but
  // none of the other columns it reads.
  ASSERT_TRUE(
      db.excuteNonQuery("create table im_buddy(a INTEGER, b INTEGER, buddyID BIGINT)"));
  ASSERT_TRUE(db.excuteNonQuery("insert into im_buddy values(1, 2, 3)"));
  dbBuddy buddies(&db);
  std::vector<Buddy> rows;
  // An unreadable layout has to differ from an empty table: the reader returns -1 and hands out no
  // half-filled record for the stored row.
  EXPECT_EQ(buddies.getBuddys(rows), -1);
  EXPECT_TRUE(rows.empty());
}

TEST_F(ContactTablesTest, RecentContacts) {
  dbReContact contacts(&db);
  st_dbReContactBean rc = sampleContact(7, 100, "{\"a\":1}");
  ASSERT_TRUE(contacts.request(eInsertData, &rc, nullptr));
  // The status field is stored in the column named top, so the sample's status of 1 is what this
  // query finds.
  EXPECT_EQ(dbtest::scalar(db, "select top from im_reContact"), "1");

  // Target 7 already has a row, so this replaces it, mark included: status goes from 1 to 0. That
  // differs from eMergeData, which keeps the row's mark. Target 8 is new and gets its own row.
  st_dbReContactBean second = sampleContact(7, 200, "it's new");
  second.status = 0;
  ASSERT_EQ(contacts.setRecontact(second), 1);
  ASSERT_EQ(contacts.setRecontact(sampleContact(8, 50, "")), 1);
  std::vector<st_dbReContactBean> all;
  ASSERT_TRUE(contacts.request(eGetAllDatas, &all, nullptr));
  ASSERT_EQ(all.size(), 2u);
  // The order of the list is not part of the check, so the row is picked by its target.
  const st_dbReContactBean& back = all[0].targetID == 7 ? all[0] : all[1];
  EXPECT_EQ(back.lastMsgid, 200);
  EXPECT_EQ(back.msgProp, "it's new");
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.whereFrom, "from 'here'");
  EXPECT_EQ(back.lastMsg, "last \"msg\"");
  EXPECT_EQ(back.msgType, 5);
  EXPECT_EQ(back.activeType, 6);

  std::vector<st_dbReContactBean> upd = {sampleContact(8, 60, "p"), sampleContact(9, 1, "")};
  EXPECT_EQ(contacts.updateRecontacts(upd), 1);  // a target not stored changes nothing
  EXPECT_EQ(dbtest::rowCount(db, "im_reContact where lastMsgid = 60"), 1);
  EXPECT_EQ(dbtest::rowCount(db, "im_reContact"), 2);
}

// A new message's entry against the conversation's row: it replaces a row
// that names an earlier message or a message that is no plain one, never a
// later plain one, and the row keeps its top mark; a conversation without
// a row gets one.
TEST_F(ContactTablesTest, AMessagesEntryMergesIntoTheRowAsTheListDoes) {
  // The rowMsg and rowType values matter only when rowThere is set. The expected lastMsgid after
  // the merge is wantMsg.
  struct mergeCase {
    const char* name;
    bool rowThere;
    int64 rowMsg;
    int32 rowType;
    int64 entryMsg;
    int64 wantMsg;
  };
  // The entry is message 50 in each case and only the row varies. A row at 60 with type 5 is later
  // and plain, so it stays; a row at 60 with type 300 is not plain and gives way to 50.
  const mergeCase cases[] = {
      {"no row: one is made", false, 0, 0, 50, 50},
      {"a later message replaces the row", true, 40, 5, 50, 50},
      {"an earlier message leaves a later plain one", true, 60, 5, 50, 60},
      {"the same message changes nothing", true, 50, 5, 50, 50},
      {"any message replaces one that is no plain one", true, 60, 300, 50, 50},
  };
  dbReContact contacts(&db);
  ASSERT_TRUE(contacts.hasDb());
  for (const mergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one table and each expects a single row at the end, so the previous one is
    // cleared first.
    ASSERT_TRUE(db.excuteNonQuery("delete from im_reContact"));
    if (c.rowThere) {
      st_dbReContactBean row = sampleContact(7, c.rowMsg, "old");
      row.msgType = c.rowType;
      ASSERT_TRUE(contacts.request(eInsertData, &row, nullptr));
    }
    st_dbReContactBean entry = sampleContact(7, c.entryMsg, "new");
    // The sample row has status 1, so a 0 here lets the top column show whose mark survived the
    // merge.
    entry.status = 0;
    ASSERT_TRUE(contacts.request(eMergeData, &entry, nullptr));
    EXPECT_EQ(dbtest::rowCount(db, "im_reContact"), 1);
    EXPECT_EQ(dbtest::scalar(db, "select lastMsgid from im_reContact"),
              std::to_string(c.wantMsg));
    // The top mark is the row's; a new row takes the entry's.
    EXPECT_EQ(dbtest::scalar(db, "select top from im_reContact"), c.rowThere ? "1" : "0");
  }
}

TEST_F(ContactTablesTest, RecentContactsRebuiltInPlaceFromTheOlderLayout) {
  ASSERT_TRUE(db.excuteNonQuery(
      "create table im_reContact(_id INTEGER PRIMARY KEY AUTOINCREMENT, targetID BIGINT, lastMsgid BIGINT, time BIGINT, type TINYINT, top TINYINT, wherefrom VARCHAR(256), msgType TINYINT, activeType INTEGER, lastMsg VARCHAR(8000))"));
  ASSERT_TRUE(db.excuteNonQuery(
      "insert into im_reContact(targetID,lastMsgid,time,type,top,wherefrom,msgType,activeType,lastMsg) values(1,10,100,1,1,'w',3,4,'it''s'),(2,20,200,2,0,'',3,4,'b')"));
  // Passing one connection as both source and target asks for a rebuild in place: the rows must
  // outlive the replacement of their own table.
  ASSERT_TRUE(dbReContact::transferDB(&db, &db));
  // The first 50 characters are enough to tell the layouts apart, since the older table begins
  // with _id and the rebuilt one with targetID as primary key.
  EXPECT_EQ(dbtest::schemaSql(db, "table", "im_reContact").substr(0, 50),
            "CREATE TABLE im_reContact(targetID BIGINT PRIMARY ");
  dbReContact contacts(&db);
  std::vector<st_dbReContactBean> all;
  ASSERT_EQ(contacts.getAllReContacts(all), 1);
  ASSERT_EQ(all.size(), 2u);
  const st_dbReContactBean& one = all[0].targetID == 1 ? all[0] : all[1];
  EXPECT_EQ(one.lastMsgid, 10);
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.whereFrom, "w");
  EXPECT_EQ(one.lastMsg, "it's");
  EXPECT_EQ(one.activeType, 4);
  // The older table has no column for this field, so a converted row has it empty.
  EXPECT_EQ(one.msgProp, "");
}

TEST_F(ContactTablesTest, RecentContactsCopiedToAnotherConnection) {
  dbReContact source(&db);
  ASSERT_EQ(source.insertRecontact(sampleContact(1, 10, "keep")), 1);
  ASSERT_EQ(source.insertRecontact(sampleContact(2, 30, "")), 1);
  dbtest::TempDir other;
  dbUtils target;
  ASSERT_TRUE(target.open(other.file("t.db").c_str(), kKey));
  // Between two connections the transfer is a move: the source table is dropped, so the source
  // object is not used again below.
  ASSERT_TRUE(dbReContact::transferDB(&db, &target));
  EXPECT_EQ(dbtest::schemaSql(db, "table", "im_reContact"), "");  // gone from the source
  dbReContact copied(&target);
  std::vector<st_dbReContactBean> all;
  ASSERT_EQ(copied.getAllReContacts(all), 1);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].targetID == 1 ? all[0].msgProp : all[1].msgProp,
            "keep");  // current layout: kept
}

TEST_F(ContactTablesTest, RecentContactRebuildLeavesAnUnknownLayoutAlone) {
  ASSERT_TRUE(
      db.excuteNonQuery("create table im_reContact(a INTEGER, b INTEGER, targetID BIGINT)"));
  ASSERT_TRUE(db.excuteNonQuery("insert into im_reContact values(1, 2, 3)"));
  // The refusal has to come before the old table is dropped or changed, or its row would be lost.
  // The count of 1 afterwards shows that it is still there.
  EXPECT_FALSE(dbReContact::transferDB(&db, &db));
  EXPECT_EQ(dbtest::rowCount(db, "im_reContact"), 1);
}

}  // namespace
