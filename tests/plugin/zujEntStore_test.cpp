// The enterprise tables on a real file: each table's text as SQLite keeps
// it, insert then update, a key given twice in one list, the batch rule,
// inserts before updates, names compared as values, the look-ups and what
// the stores do without an open connection.
#include <gtest/gtest.h>

#include "core/coreTestUtil.h"
#include "dbMgr/dbUtils.h"
#include "plugin/dbEntUser.h"
#include "plugin/dbEnterprise.h"
#include "plugin/dbOrg.h"
#include "plugin/dbOrgtimstamp.h"

using namespace imsdkzuj;

namespace {

// The statement as SQLite keeps it in sqlite_master: the leading keywords
// in capitals, no ";".
std::string kept(std::string create) {
  // back() must not be called on an empty string, so emptiness is tested first. One trailing ";"
  // goes at most.
  if (!create.empty() && create.back() == ';') create.pop_back();
  // The first 12 characters are cut by length without being compared, so the text must begin with
  // "create table"; a shorter one makes substr throw std::out_of_range. Everything after them
  // stays as it is, runs of spaces included.
  return "CREATE TABLE" + create.substr(strlen("create table"));
}

// A record whose fields are filled with non-zero or non-empty values, so that a column lost on the
// way to the table reads back differently. The key shows up in derived fields: org(2, 1, "b") has
// orgCode "cb" and orderNum 20. A parent of 0 puts the organisation at the top level.
st_organizationInfo org(int64 id, int64 parent, const std::string& name) {
  st_organizationInfo o;
  o.orgID = id;
  o.enterpriseID = 50;
  o.orgName = name;
  o.orgCode = "c" + name;
  o.leaf = 1;
  o.parentOrgID = parent;
  o.remark = "r";
  o.orderNum = id * 10;
  o.branchID = 3;
  o.departID = "d";
  o.departLevel = 2;
  o.subOrgNum = 4;
  o.subUserNum = 6;
  o.isHidden = 1;
  o.provinceID = 9;
  o.orgNamePinyin = "py$$pinyin";
  return o;
}

// The users differ only in key, organisation and name. All of them belong to enterprise 50, which
// a delete by enterprise relies on.
st_entpriseUserInfo user(int64 id, int64 orgID, const std::string& name) {
  st_entpriseUserInfo u;
  u.userID = id;
  u.enterpriseID = 50;
  u.orgID = orgID;
  u.roleID = 2;
  u.enName = name;
  u.duty = "duty";
  u.enMail = "m@x";
  u.enMobile = "123";
  u.status = 1;
  u.orderNum = 5;
  u.newOrgID = 6;
  u.orgName = "org";
  u.extend = "e";
  u.accountName = "acc";
  u.enNamePy = "n$$name";
  return u;
}

st_entpriseInfo enterprise(int64 id, const std::string& name) {
  st_entpriseInfo e;
  e.enterpriseID = id;
  e.fullName = name;
  e.shortName = "s";
  e.type = 2;
  e.status = 1;
  e.updatedDate = 77;
  e.logUrl = "http://l";
  return e;
}

// Each test gets its own folder object and database. The ASSERT in SetUp is fatal, so gtest does
// not run the test body when the file cannot be opened.
class ZujEntStore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_db.open((m_root.path() + "zuj.db").c_str(), "k")); }
  std::string value(const std::string& sql) {
    imsdk::dbDataReader r = m_db.excuteQuery(sql.c_str());
    // "-" stands for a query that gave no row, which keeps it apart from an empty text or a "0".
    // Only the first column of the first row is read, so tests that check several rows join them
    // with group_concat.
    std::string v = "-";
    if (r.read()) r.getColumnValue(0, v);
    return v;
  }
  // Members are destroyed in reverse order, so the database object goes before the folder object
  // it has its file in. Keep m_root declared first.
  RootDir m_root;
  imsdk::dbUtils m_db;
};

}  // namespace

// Nothing but the four constructors runs before the queries, so it is construction that has to
// create the tables and the index.
TEST_F(ZujEntStore, TablesAreCreatedWithTheirExactTexts) {
  dbEnterprise e(&m_db);
  dbOrg o(&m_db);
  dbEntUser u(&m_db);
  dbOrgtimstamp t(&m_db);
  struct caseRow {
    const char* table;
    const char* create;
  } cases[] = {
      {"im_enterprise",
       "create table im_enterprise(enterpriseID BIGINT NOT NULL PRIMARY KEY, fullName VARCHAR(128),                             shortName VARCHAR(64), keyWords VARCHAR(128), sector BIGINT, sectorDetail BIGINT, type TINYINT, provinceID BIGINT, cityID BIGINT,                             areaID BIGINT, address VARCHAR(128), postcode VARCHAR(128), phone VARCHAR(128), fax VARCHAR(128), email VARCHAR(128),                             homepage VARCHAR(128), introduction VARCHAR(128), logUrl VARCHAR(128), status TINYINT, creationDate BIGINT, updatedDate BIGINT,                             backupOne BIGINT, backupTwo VARCHAR(256), backupThree VARCHAR(512));"},
      {"im_org",
       "create table im_org(orgID BIGINT NOT NULL PRIMARY KEY, enterpriseID BIGINT, orgName VARCHAR(128),                      orgCode VARCHAR(64), leaf TINYINT, parentOrgID BIGINT, remark VARCHAR(64), orderNum BIGINT, orgNamePinyin VARCHAR(255),                      orgUserNum INTEGER, orgSubOrgNum INTEGER,branchID BIGINT,departID VARCHAR(8),departLevel INTEGER,backupOne BIGINT,                     backupTwo VARCHAR(256),backupThree VARCHAR(512));"},
      {"im_entuser",
       "create table im_entuser(userID BIGINT NOT NULL PRIMARY KEY, enterpriseID BIGINT, orgID BIGINT, roleID BIGINT,                          enName VARCHAR(64), duty VARCHAR(64), enMail VARCHAR(64), enMobile VARCHAR(64), status TINYINT, orderNum BIGINT, newOrgID BIGINT,                           orgName VARCHAR(128),extend VARCHAR(128),accountName VARCHAR(128), enNamePy VARCHAR(255),                           backupOne BIGINT,backupTwo VARCHAR(256),backupThree VARCHAR(512));"},
      {"im_orgtimstamp",
       "create table im_orgtimstamp(enterpriseID BIGINT, orgID BIGINT PRIMARY KEY, orgTimeStamp BIGINT,backupOne BIGINT,backupTwo VARCHAR(256));"},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(
        value(std::string("select sql from sqlite_master where name = '") + c.table + "'"),
        kept(c.create));
  }
  // SQLite also lists the automatic indexes behind the BIGINT primary keys, but with a NULL sql
  // text, and group_concat skips NULLs. Only the explicitly created index is left in the result.
  EXPECT_EQ(value("select group_concat(sql, ';') from sqlite_master where type = 'index'"),
            "CREATE INDEX index_im_entuser on im_entuser(orgID)");
}

TEST_F(ZujEntStore, InsertThenUpdate) {
  dbOrg orgs(&m_db);
  std::vector<st_organizationInfo> list{org(1, 0, "a"), org(2, 1, "b")};
  EXPECT_EQ(orgs.setDbOrg(list), 0);
  list[0].orgName = "a2";
  list[0].subUserNum = 60;
  list.push_back(org(3, 1, "c"));
  // The second call mixes both cases: keys 1 and 2 exist and are updated, key 3 is new and is
  // inserted, which makes three rows.
  EXPECT_EQ(orgs.setDbOrg(list), 0);
  EXPECT_EQ(value("select count(*) from im_org"), "3");
  st_organizationInfo got;
  orgs.getOrgInfo(1, got);
  EXPECT_EQ(got.orgName, "a2");
  EXPECT_EQ(got.subUserNum, 60);
  EXPECT_EQ(got.subOrgNum, 4);
  EXPECT_EQ(got.departID, "d");
  EXPECT_EQ(got.departLevel, 2);
  EXPECT_EQ(got.orgNamePinyin, "py$$pinyin");
  EXPECT_EQ(got.isHidden, 0);    // not stored
  EXPECT_EQ(got.provinceID, 0);  // not stored
  // The field and column names do not match: subUserNum is kept in orgUserNum and subOrgNum in
  // orgSubOrgNum. Reading the columns directly catches a swap made in both the write and the read,
  // which getOrgInfo alone would hide.
  EXPECT_EQ(value("select orgUserNum || ',' || orgSubOrgNum from im_org where orgID = 1"),
            "60,4");

  dbEntUser users(&m_db);
  EXPECT_EQ(users.setDbEntUser({user(10, 1, "x"), user(11, 2, "y")}), 0);
  // The update also moves the user to another organisation and another enterprise, so those
  // columns must be part of it and not just the name.
  st_entpriseUserInfo u = user(10, 2, "x2");
  u.enterpriseID = 51;
  u.enNamePy = "x$$x2";
  EXPECT_EQ(users.setDbEntUser({u}), 0);
  st_entpriseUserInfo read;
  EXPECT_EQ(users.getEntUser(10, read), 0);
  EXPECT_EQ(read.enName, "x2");
  EXPECT_EQ(read.orgID, 2);
  EXPECT_EQ(read.enterpriseID, 51);
  EXPECT_EQ(read.enNamePy, "x$$x2");
  EXPECT_EQ(read.accountName, "acc");
  // User 11 was not in the second list and is still there: setting a list does not remove the rows
  // it leaves out.
  EXPECT_EQ(value("select count(*) from im_entuser"), "2");

  dbEnterprise ents(&m_db);
  EXPECT_EQ(ents.setDbEnterprise({enterprise(50, "one")}), 0);
  EXPECT_EQ(ents.setDbEnterprise({enterprise(50, "One Ltd"), enterprise(51, "two")}), 0);
  std::vector<st_entpriseInfo> all;
  EXPECT_EQ(ents.getDbAllEnterprise(all), 0);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].fullName, "One Ltd");
  EXPECT_EQ(all[0].logUrl, "http://l");
  EXPECT_EQ(all[0].updatedDate, 77);
  st_entpriseInfo one;
  ents.getDbEnterprise(51, one);
  EXPECT_EQ(one.fullName, "two");

  dbOrgtimstamp stamps(&m_db);
  EXPECT_EQ(stamps.setDbOrgtimstamp({{50, 1, 100}, {50, 2, 200}}), 0);
  EXPECT_EQ(stamps.setDbOrgtimstamp({{50, 1, 101}}), 0);
  EXPECT_EQ(value("select group_concat(orgID || ':' || orgTimeStamp) from im_orgtimstamp"),
            "1:101,2:200");
}

// A key given twice in one server list is stored once, with its last
// record, and the list is stored whole.
TEST_F(ZujEntStore, AKeyTwiceInOneListCountsOnce) {
  dbOrg orgs(&m_db);
  EXPECT_EQ(orgs.setDbOrg({org(1, 0, "first"), org(2, 0, "b"), org(1, 0, "last")}), 0);
  // The order shows which copy was dropped: from 1first, 2b, 1last the earlier record of key 1
  // goes and the later one keeps its place, so row 2 is inserted before row 1.
  EXPECT_EQ(value("select group_concat(orgID || orgName) from im_org"), "2b,1last");
  dbEntUser users(&m_db);
  EXPECT_EQ(users.setDbEntUser({user(5, 1, "p"), user(5, 1, "q"), user(6, 1, "r")}), 0);
  EXPECT_EQ(value("select group_concat(userID || enName) from im_entuser"), "5q,6r");
  dbOrgtimstamp stamps(&m_db);
  EXPECT_EQ(stamps.setDbOrgtimstamp({{50, 1, 1}, {50, 1, 2}}), 0);
  EXPECT_EQ(value("select orgTimeStamp from im_orgtimstamp"), "2");
}

// A batch stops at the first failing record; the records before it stay.
TEST_F(ZujEntStore, TheBatchRule) {
  dbOrg orgs(&m_db);
  EXPECT_EQ(orgs.addDbOrg({org(1, 0, "a")}), 0);
  // addDbOrg only inserts. Record 2 goes in, key 1 breaks the primary key and ends the batch with
  // -1, and record 3 is not tried. Nothing is rolled back, so a caller that gets -1 may have part
  // of its list stored.
  EXPECT_EQ(orgs.addDbOrg({org(2, 0, "b"), org(1, 0, "again"), org(3, 0, "c")}), -1);
  EXPECT_EQ(value("select group_concat(orgID) from im_org"), "1,2");
  EXPECT_EQ(orgs.addDbOrg({}), 0);
  EXPECT_EQ(value("select count(*) from im_org where orgName = 'again'"), "0");
}

TEST_F(ZujEntStore, InsertsRunBeforeUpdates) {
  dbOrg orgs(&m_db);
  ASSERT_EQ(orgs.setDbOrg({org(1, 0, "a")}), 0);
  // The triggers below write one row here for each insert or update, and the growing n keeps the
  // order in which they fired.
  ASSERT_TRUE(m_db.excuteNonQuery(
      "create table seen(n INTEGER PRIMARY KEY AUTOINCREMENT, what TEXT)"));
  ASSERT_TRUE(m_db.excuteNonQuery(
      "create trigger i after insert on im_org begin insert into seen(what) values('i' || new.orgID); end"));
  ASSERT_TRUE(m_db.excuteNonQuery(
      "create trigger u after update on im_org begin insert into seen(what) values('u' || new.orgID); end"));
  // The list names the existing key first and the new one second. Working in list order would give
  // "u1,i2"; the expected "i2,u1" needs the inserts to be done first.
  EXPECT_EQ(orgs.setDbOrg({org(1, 0, "a2"), org(2, 0, "b")}), 0);
  EXPECT_EQ(value("select group_concat(what) from (select what from seen order by n)"),
            "i2,u1");
}

TEST_F(ZujEntStore, LookUps) {
  dbOrg orgs(&m_db);
  EXPECT_FALSE(orgs.isExistRootOrg());
  EXPECT_EQ(orgs.getOrgNameById(4), "");
  // The odd start value shows that a failed look-up leaves the output parameter alone.
  int64 root = -5;
  EXPECT_FALSE(orgs.getDbRootOrg(50, root));
  EXPECT_EQ(root, -5);
  orgs.setDbOrg({org(1, 0, "root child"), org(2, 1, "grandchild"), org(3, 0, "other")});
  EXPECT_TRUE(orgs.isExistRootOrg());
  EXPECT_TRUE(orgs.getDbRootOrg(50, root));
  // Organisations 1 and 3 both have parent 0; the look-up gives 1.
  EXPECT_EQ(root, 1);
  EXPECT_EQ(orgs.getOrgNameById(2), "grandchild");
  std::vector<st_organizationInfo> sons;
  EXPECT_EQ(orgs.getDbSonOrg(0, sons), 0);
  ASSERT_EQ(sons.size(), 2u);
  EXPECT_EQ(sons[1].orgID, 3);
  // getOrgInfo is not checked for a result here, so an unknown key shows only in the record
  // keeping what the caller put in it.
  st_organizationInfo untouched = org(9, 9, "keep");
  orgs.getOrgInfo(99, untouched);
  EXPECT_EQ(untouched.orgName, "keep");

  dbEntUser users(&m_db);
  users.setDbEntUser({user(1, 1, "O'Brien"), user(2, 1, "x' OR '1'='1"), user(3, 2, "z")});
  st_entpriseUserInfo found;
  EXPECT_EQ(users.getEntUserByName("O'Brien", found), 0);
  EXPECT_EQ(found.userID, 1);
  // Pasted into the statement as text, this name would turn the condition into one that holds for
  // every row and the call would find a user. As a bound or escaped value it matches nobody.
  EXPECT_EQ(users.getEntUserByName("nobody' OR '1'='1", found), -1);
  EXPECT_EQ(users.getEntUser(404, found), -1);
  std::vector<st_entpriseUserInfo> inOrg;
  users.getDbSonEntUser(1, inOrg);
  EXPECT_EQ(inOrg.size(), 2u);
  EXPECT_EQ(users.deleteDbEntUserByOgrID(1), 0);
  EXPECT_EQ(value("select group_concat(userID) from im_entuser"), "3");
  // The argument is an enterprise id, not a user id: 50 takes user 3, the last one left.
  EXPECT_EQ(users.deleteDbEntUser(50), 0);
  EXPECT_EQ(value("select count(*) from im_entuser"), "0");

  dbOrgtimstamp stamps(&m_db);
  std::map<int64, int64> map{{1, 5}};
  EXPECT_EQ(stamps.getDbOrgstimstamp(50, map), 0);
  EXPECT_EQ(map, (std::map<int64, int64>{{1, 5}}));
  stamps.setDbOrgtimstamp({{50, 1, 100}, {50, 2, 200}, {60, 3, 300}});
  EXPECT_EQ(stamps.getDbOrgstimstamp(50, map), 0);
  // The map is added to, not replaced. Key 1 keeps the caller's 5 although the table holds 100,
  // key 2 is added, and organisation 3 stays out because it belongs to enterprise 60. A caller
  // that wants the stored values must pass an empty map.
  EXPECT_EQ(map, (std::map<int64, int64>{{1, 5}, {2, 200}}));
  EXPECT_EQ(stamps.compareDbOrgtimstamp(2, 200), 0);
  // The result has three cases: 0 for an equal timestamp, 1 for a stored one that differs from the
  // later one given, -1 for an organisation without a row.
  EXPECT_EQ(stamps.compareDbOrgtimstamp(2, 201), 1);
  EXPECT_EQ(stamps.compareDbOrgtimstamp(7, 200), -1);
  int64 ts = -1;
  stamps.getDbOrgtimstamp(60, 3, ts);
  EXPECT_EQ(ts, 300);
  EXPECT_EQ(stamps.deleteDbOrgtimstamp(50), 0);
  EXPECT_EQ(value("select group_concat(orgID) from im_orgtimstamp"), "3");
}

TEST_F(ZujEntStore, ADroppedTableComesBackWithItsIndex) {
  {
    dbEntUser users(&m_db);
    users.setDbEntUser({user(1, 1, "a")});
    EXPECT_TRUE(users.drop());
  }
  // Dropping a table in SQLite takes its indexes along, so the whole schema is empty again.
  EXPECT_EQ(value("select count(*) from sqlite_master"), "0");
  dbEntUser again(&m_db);
  EXPECT_EQ(value("select count(*) from im_entuser"), "0");
  // The automatic index of the primary key has no sql text and is filtered out, leaving the one
  // the store creates itself.
  EXPECT_EQ(value("select name from sqlite_master where type = 'index' and sql is not null"),
            "index_im_entuser");
}

TEST_F(ZujEntStore, WithoutAConnection) {
  // The connection closes before the stores are built, so their constructors run without one as
  // well.
  m_db.close();
  dbOrg orgs(&m_db);
  dbEntUser users(&m_db);
  dbEnterprise ents(&m_db);
  dbOrgtimstamp stamps(&m_db);
  std::vector<st_organizationInfo> list;
  EXPECT_EQ(orgs.setDbOrg({org(1, 0, "a")}), -1);
  EXPECT_EQ(orgs.getAllDbOrg(list), -1);
  // This look-up answers true without a connection, unlike isFindDb below. True is therefore no
  // proof that a root row exists.
  EXPECT_TRUE(orgs.isExistRootOrg());
  EXPECT_EQ(orgs.getOrgNameById(1), "");
  EXPECT_FALSE(orgs.isFindDb(1));
  EXPECT_FALSE(orgs.drop());
  EXPECT_EQ(users.setDbEntUser({user(1, 1, "a")}), -1);
  std::vector<st_entpriseInfo> all;
  EXPECT_EQ(ents.getDbAllEnterprise(all), -1);
  EXPECT_EQ(stamps.setDbOrgtimstamp({{1, 1, 1}}), -1);
  EXPECT_EQ(users.deleteDbEntUserByOgrID(1), -1);
}
