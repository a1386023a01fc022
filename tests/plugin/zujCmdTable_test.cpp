// The plug-in's command table: the record classes and defaults of every
// command 11000 to 11025, the numbers 11026 and 11999 of the range that
// are no command, what transData makes of the host application's objects,
// what a response's copyfrom copies, and that every answer record reads as
// new.
#include "plugin/zujCmdTable.h"

#include <gtest/gtest.h>

#include "cmd/recAllFields.h"
#include "cmd/recAsNew.h"
#include "cmd/recMessage.h"
#include "fakePluginSlot.h"
#include "plugin/recEnt.h"
#include "plugin/recNote.h"
#include "plugin/recTask.h"
#include "plugin/zuj_plugin.h"

// Checks the command table's functions against kRows, a hand-written list of the record size
// expected for each command and direction. The ZujCmdTable tests call the factory, lookup, copy
// and delete functions directly, while the ZujRecords tests send application objects through a
// real zuj_plugin wired to a fakePluginSlot. Records cross these calls as void*, so req and resp
// cast them back before a field is read. Whoever obtains a record also ends it: the plug-in's own
// go to zujDeleteRecord or freeData, and a record lent by the host goes back to the slot.
IM_TEST_RECORD_IN(imsdkzuj, st_organizationInfo)
IM_TEST_RECORD_IN(imsdkzuj, st_entpriseUserInfo)
IM_TEST_RECORD_IN(imsdkzuj, st_enterpriseUserQueryInfo)
IM_TEST_RECORD_IN(imsdkzuj, st_enUserStruct)
IM_TEST_RECORD_IN(imsdkzuj, resp_getEnterpriseListByUser)
IM_TEST_RECORD_IN(imsdkzuj, req_getVisibleOrgUsers)
IM_TEST_RECORD_IN(imsdkzuj, resp_getOrgUserAndChildNodes)
IM_TEST_RECORD_IN(imsdkzuj, req_queryEnterpriseUserlist)
IM_TEST_RECORD_IN(imsdkzuj, resp_queryEnterpriseUserlist)
IM_TEST_RECORD_IN(imsdkzuj, req_qEnUS)
IM_TEST_RECORD_IN(imsdkzuj, resp_qEnUS)
IM_TEST_RECORD_IN(imsdkzuj, req_getOrgInfo)
IM_TEST_RECORD_IN(imsdkzuj, resp_getOrgInfo)
IM_TEST_RECORD_IN(imsdkzuj, st_baseNoteinfo)
IM_TEST_RECORD_IN(imsdkzuj, req_AddNote)
IM_TEST_RECORD_IN(imsdkzuj, req_getNotes)
IM_TEST_RECORD_IN(imsdkzuj, resp_getNotes)
IM_TEST_RECORD_IN(imsdkzuj, req_delNotes)
IM_TEST_RECORD_IN(imsdkzuj, req_editNotes)
IM_TEST_RECORD_IN(imsdkzuj, req_archiveNotes)
IM_TEST_RECORD_IN(imsdkzuj, st_msgProperties)
IM_TEST_RECORD_IN(imsdkzuj, st_task)
IM_TEST_RECORD_IN(imsdkzuj, st_room)
IM_TEST_RECORD_IN(imsdkzuj, req_taskMsgCom)
IM_TEST_RECORD_IN(imsdkzuj, req_topTaskMsg)
IM_TEST_RECORD_IN(imsdkzuj, resp_taskMsgCom)
IM_TEST_RECORD_IN(imsdkzuj, req_createRoom)
IM_TEST_RECORD_IN(imsdkzuj, req_opRoom)
IM_TEST_RECORD_IN(imsdkzuj, req_roomCom)
IM_TEST_RECORD_IN(imsdkzuj, req_topRoom)
IM_TEST_RECORD_IN(imsdkzuj, resp_getAllRooms)
IM_TEST_RECORD_IN(imsdkzuj, req_getMsgCount)
IM_TEST_RECORD_IN(imsdkzuj, req_getMsgCountTopN)
IM_TEST_RECORD_IN(imsdkzuj, resp_getMsgCountTopN)

using namespace imsdkzuj;
using imsdk::logic_cmd_sendMessage;
using imsdk::req_sendMessage;
using zujtest::fakePluginSlot;

namespace {

// The third outcome of transData, besides a record and null: null lets the command travel without
// a record, this value says the command must not travel at all. It is no address and must not be
// dereferenced, so tests rule out both values before they read a record.
void* const kRefused = reinterpret_cast<void*>(-1);

// The expected record sizes of one command; 0: no record of the plug-in.
struct cmdRow {
  unsigned short cmd;
  size_t request;
  size_t response;
};

#define ROW(cmd, req, resp) \
  { cmd, req, resp }
// One row per command, in number order. A request size of sizeof(_sdkcmd_base) marks a command
// whose request carries nothing beyond the localID, as 11002 to 11004;
// OnlyCommandsWithFieldsNeedTheirRequest relies on that size to tell them apart. 11000 has 0 twice
// because its records are the host's, while 11012 and 11014 have 0 for the request alone.
const cmdRow kRows[] = {
    ROW(11000, 0, 0),
    ROW(11001, sizeof(req_topTaskMsg), sizeof(imsdk::resp_commonResult)),
    ROW(11002, sizeof(_sdkcmd_base), sizeof(resp_taskMsgCom)),
    ROW(11003, sizeof(_sdkcmd_base), sizeof(resp_taskMsgCom)),
    ROW(11004, sizeof(_sdkcmd_base), sizeof(resp_taskMsgCom)),
    ROW(11005, sizeof(req_taskMsgCom), sizeof(imsdk::resp_commonResult)),
    ROW(11006, sizeof(req_taskMsgCom), sizeof(imsdk::resp_commonResult)),
    ROW(11007, sizeof(req_taskMsgCom), sizeof(imsdk::resp_commonResult)),
    ROW(11008, sizeof(req_createRoom), sizeof(imsdk::resp_commonResult)),
    ROW(11009, sizeof(req_opRoom), sizeof(imsdk::resp_commonResult)),
    ROW(11010, sizeof(req_roomCom), sizeof(imsdk::resp_commonResult)),
    ROW(11011, sizeof(req_roomCom), sizeof(resp_getAllRooms)),
    ROW(11012, 0, sizeof(resp_getAllRooms)),
    ROW(11013, sizeof(req_topRoom), sizeof(imsdk::resp_commonResult)),
    ROW(11014, 0, sizeof(resp_getEnterpriseListByUser)),
    ROW(11015, sizeof(req_getVisibleOrgUsers), sizeof(resp_getOrgUserAndChildNodes)),
    ROW(11016, sizeof(req_queryEnterpriseUserlist), sizeof(resp_queryEnterpriseUserlist)),
    ROW(11017, sizeof(req_getMsgCount), sizeof(imsdk::resp_commonResult)),
    ROW(11018, sizeof(req_getMsgCountTopN), sizeof(resp_getMsgCountTopN)),
    ROW(11019, sizeof(req_AddNote), sizeof(imsdk::resp_commonResult)),
    ROW(11020, sizeof(req_getNotes), sizeof(resp_getNotes)),
    ROW(11021, sizeof(req_delNotes), sizeof(imsdk::resp_commonResult)),
    ROW(11022, sizeof(req_editNotes), sizeof(imsdk::resp_commonResult)),
    ROW(11023, sizeof(req_archiveNotes), sizeof(imsdk::resp_commonResult)),
    ROW(11024, sizeof(req_qEnUS), sizeof(resp_qEnUS)),
    ROW(11025, sizeof(req_getOrgInfo), sizeof(resp_getOrgInfo)),
};
#undef ROW

// The void* holds the address of the _sdkcmd_base part, so the cast back has to name that same
// base first; a later static_cast to the record's class then applies any offset.
_sdkcmd_base* req(void* p) { return static_cast<_sdkcmd_base*>(p); }
// Goes through req for the same reason: casting the void* straight to _sdkrespcmd_base would skip
// the base the address was taken from.
_sdkrespcmd_base* resp(void* p) { return static_cast<_sdkrespcmd_base*>(req(p)); }

// Gives each test a fresh plug-in and slot that know each other, so counters such as lent() start
// at 0 and can be compared with absolute numbers.
class ZujRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both directions are needed: the plug-in borrows host records through the slot, and the slot
    // hands response records back to the plug-in when it drains.
    m_plugin.setPlugSlot(&m_slot);
    m_slot.setPlugin(&m_plugin);
  }
  // Drains while the plug-in still exists. m_plugin is destroyed before m_slot, and the slot's
  // destructor drains again; by then nothing may be left that would make it call freeData on a
  // dead plug-in.
  void TearDown() override { m_slot.drain(); }

  // Declared before the plug-in so that it outlives it, since the plug-in is given a pointer to
  // this slot.
  fakePluginSlot m_slot;
  zuj_plugin m_plugin;
};

}  // namespace

TEST(ZujCmdTable, NumbersCoverTheTwentySixCommandsOfTheRange) {
  EXPECT_EQ(kZujCmdCount, 26);
  EXPECT_EQ(zuj_cmd_sendTaskMsg, 11000);
  EXPECT_EQ(zuj_cmd_getAllRooms, 11012);
  EXPECT_EQ(zuj_cmd_getEnterpriseListByUser, 11014);
  EXPECT_EQ(zuj_cmd_getOrgInfo, 11025);
  EXPECT_EQ(kZujCmdLast, 11025);
  // Ties the table to the command count: a command added to the range without a row here fails at
  // this line instead of going untested by the loops over kRows.
  EXPECT_EQ(sizeof(kRows) / sizeof(kRows[0]), static_cast<size_t>(kZujCmdCount));
  // The neighbours on both sides of the range, 10999 and 11026, catch an off-by-one in the bounds;
  // 11999 is a number well past the last command.
  for (unsigned short cmd : {10999, 11026, 11999}) EXPECT_FALSE(isZujCmd(cmd)) << cmd;
}

// Every record the factory makes has its command's class: its own getSize
// reports that class's size, which is also the length it travels with.
TEST(ZujCmdTable, FactoryMakesEachCommandsRecordClasses) {
  for (const cmdRow& row : kRows) {
    SCOPED_TRACE(row.cmd);
    void* request = g_zujCmdData_func(row.cmd, true);
    void* response = g_zujCmdData_func(row.cmd, false);
    // Presence is compared in both directions, so a record where the row has 0 fails just as a
    // missing one does. For 11012 the request must be null and the response must not.
    EXPECT_EQ(request != nullptr, row.request != 0);
    EXPECT_EQ(response != nullptr, row.response != 0);
    if (request != nullptr) {
      // Asked through the base pointer, so the answer comes from the class that was really made
      // and not from the type the test expects.
      EXPECT_EQ(static_cast<size_t>(req(request)->getSize()), row.request);
      EXPECT_EQ(req(request)->localID, 0);
      EXPECT_TRUE(zujDeleteRecord(row.cmd, request, true));
    }
    if (response != nullptr) {
      EXPECT_EQ(static_cast<size_t>(resp(response)->getSize()), row.response);
      EXPECT_EQ(resp(response)->code, 0);
      EXPECT_TRUE(zujDeleteRecord(row.cmd, response, false));
    }
    // The slot for 11000 in the function table stays empty, because the plug-in makes neither of
    // that command's records itself.
    EXPECT_EQ(g_logicZujCmdDataFunc[zujIndex(row.cmd)] != nullptr, row.cmd != 11000);
  }
  for (unsigned short cmd : {11026, 11999}) {
    EXPECT_EQ(g_zujCmdData_func(cmd, true), nullptr);
    EXPECT_EQ(g_zujCmdData_func(cmd, false), nullptr);
  }
}

// Calls the per-command makers directly, with true for the request and false for the response, and
// looks at the values a caller finds before setting anything.
TEST(ZujCmdTable, FactoryDefaults) {
  auto* topN = static_cast<req_getMsgCountTopN*>(req(cmd_getMsgCountTopN(true)));
  // The type starts at 1, not 0, so a maker that merely zeroed its record would fail here.
  EXPECT_EQ(topN->type, 1);
  EXPECT_EQ(topN->topN, 0);
  zujDeleteRecord(zuj_cmd_getMsgCountTopN, topN, true);

  auto* tasks = static_cast<resp_taskMsgCom*>(resp(cmd_getReceiveTaskMsgs(false)));
  EXPECT_TRUE(tasks->vtTask.empty());
  EXPECT_EQ(tasks->code, 0);
  zujDeleteRecord(zuj_cmd_getReceiveTaskMsgs, tasks, false);

  auto* op = static_cast<req_opRoom*>(req(cmd_opRoom(true)));
  // The isSet flags are separate from the texts they belong to: an empty name with its flag down
  // is a field nobody set, not a name set to empty.
  EXPECT_FALSE(op->isSet_roomName);
  EXPECT_FALSE(op->isSet_portraitPath);
  EXPECT_EQ(op->roomID, 0);
  zujDeleteRecord(zuj_cmd_opRoom, op, true);

  auto* add = static_cast<req_AddNote*>(req(cmd_AddNote(true)));
  EXPECT_FALSE(add->noteInfo.isSet_title);
  EXPECT_TRUE(add->noteInfo.title.empty());
  zujDeleteRecord(zuj_cmd_AddNote, add, true);

  EXPECT_EQ(cmd_getAllRooms(true), nullptr);
  EXPECT_EQ(cmd_getEnterpriseListByUser(true), nullptr);
  EXPECT_EQ(cmd_sendTaskMsg(true), nullptr);
  EXPECT_EQ(cmd_sendTaskMsg(false), nullptr);
}

// A task send is sent and answered as the host's message send (19); every
// other command, and every number that is none, as itself.
TEST(ZujCmdTable, TheTaskSendIsAnsweredAsTheHostsSend) {
  // Starts one below the first command and runs to the end of the range, so unused numbers are
  // covered too: 11000 gives 19, while 10999 and 11030 give themselves.
  for (unsigned short cmd = kZujCmdFirst - 1; cmd <= kZujRangeMax; cmd++) {
    unsigned short expected = cmd == zuj_cmd_sendTaskMsg
                                  ? static_cast<unsigned short>(imsdk::logic_cmd_sendMessage)
                                  : cmd;
    EXPECT_EQ(zujAnsweredAs(cmd), expected) << cmd;
  }
}

TEST(ZujCmdTable, OnlyCommandsWithFieldsNeedTheirRequest) {
  for (const cmdRow& row : kRows) {
    // 11000 is named apart because its row has 0 although its host record is full of fields. So
    // 11000 needs a request it does not own, 11002 owns one it does not need, 11015 does both and
    // 11012 neither.
    bool fields =
        row.cmd == 11000 || (row.request != 0 && row.request != sizeof(_sdkcmd_base));
    EXPECT_EQ(zujNeedsRequest(row.cmd), fields) << row.cmd;
    EXPECT_EQ(zujOwnsRequest(row.cmd), row.request != 0) << row.cmd;
  }
  EXPECT_FALSE(zujNeedsRequest(11026));
  // An unknown number must be turned down before the pointer is used: kRefused is no address, so
  // touching it would crash the test. The next line checks that a null record of a real command
  // also reports that nothing was deleted.
  EXPECT_FALSE(zujDeleteRecord(11026, kRefused, true));
  EXPECT_FALSE(zujDeleteRecord(zuj_cmd_getNotes, nullptr, false));
}

TEST_F(ZujRecords, TransDataCopiesEveryFieldOfTheApplicationsObject) {
  req_createRoom app;
  app.localID = 41;
  app.roomName = "team";
  app.vtMember = {7, 8, 9};
  app.top = 1;
  app.portraitPath = "/tmp/p.png";
  void* made = m_plugin.transData(zuj_cmd_createRoom, &app, sizeof(app));
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, kRefused);
  auto* room = static_cast<req_createRoom*>(req(made));
  // The result is a separate record, so the application may change or destroy its object as soon
  // as transData returns.
  EXPECT_NE(room, &app);
  EXPECT_EQ(room->localID, 41);
  EXPECT_EQ(room->roomName, "team");
  EXPECT_EQ(room->vtMember, app.vtMember);
  EXPECT_EQ(room->top, 1);
  EXPECT_EQ(room->portraitPath, "/tmp/p.png");
  zujDeleteRecord(zuj_cmd_createRoom, made, true);

  req_editNotes edit;
  edit.localID = 5;
  edit.noteInfo.id = 77;
  edit.noteInfo.title = "t";
  // Sets one flag and leaves the content's flag down, to show that the copy carries over which
  // fields were set and does not mark the others.
  edit.noteInfo.isSet_title = true;
  made = m_plugin.transData(zuj_cmd_editNotes, &edit, sizeof(edit));
  auto* note = static_cast<req_editNotes*>(req(made));
  EXPECT_EQ(note->noteInfo.id, 77);
  EXPECT_EQ(note->noteInfo.title, "t");
  EXPECT_TRUE(note->noteInfo.isSet_title);
  EXPECT_FALSE(note->noteInfo.isSet_content);
  zujDeleteRecord(zuj_cmd_editNotes, made, true);

  _sdkcmd_base bare;
  bare.localID = 3;
  made = m_plugin.transData(zuj_cmd_getHistoryTaskMsgs, &bare, sizeof(bare));
  EXPECT_EQ(req(made)->localID, 3);
  // Shows that the record made is a plain base record, not some larger request class that happens
  // to hold the same localID.
  EXPECT_EQ(static_cast<size_t>(req(made)->getSize()), sizeof(_sdkcmd_base));
  zujDeleteRecord(zuj_cmd_getHistoryTaskMsgs, made, true);
}

// 11000's record comes from the host's pool of its send command.
TEST_F(ZujRecords, TransDataOfSendTaskMsgFillsAHostRecord) {
  req_sendMessage app;
  app.localID = 12;
  app.targetID = 900;
  app.message = "task body";
  app.messageType = 17;
  app.msgProperties = "{\"isTask\":1}";
  app.relatedUsers = {1, 2};
  void* made = m_plugin.transData(zuj_cmd_sendTaskMsg, &app, sizeof(app));
  ASSERT_NE(made, nullptr);
  // The slot raises this count when it lends a record, so 1 proves that the record was borrowed
  // and not made by the plug-in.
  EXPECT_EQ(m_slot.lent(), 1);
  auto* msg = static_cast<req_sendMessage*>(req(made));
  EXPECT_EQ(msg->localID, 12);
  EXPECT_EQ(msg->targetID, 900);
  EXPECT_EQ(msg->message, "task body");
  EXPECT_EQ(msg->messageType, 17);
  EXPECT_EQ(msg->msgProperties, app.msgProperties);
  EXPECT_EQ(msg->relatedUsers, app.relatedUsers);
  // Returned to the slot instead of being deleted here. The fake only notes the return, and drain
  // deletes the record in TearDown.
  m_slot.freeCommonCmdata(logic_cmd_sendMessage, made, true);

  // With the pool empty the slot lends nothing and transData gives null, not kRefused: the object
  // itself was fine, there was just no record to fill.
  m_slot.m_poolEmpty = true;
  EXPECT_EQ(m_plugin.transData(zuj_cmd_sendTaskMsg, &app, sizeof(app)), nullptr);
}

TEST_F(ZujRecords, TransDataRefusesNumbersWithoutACommand) {
  req_roomCom app;
  // The object passed is a valid request record, so the number alone causes the refusal; 11030
  // below is refused without an object as well.
  EXPECT_EQ(m_plugin.transData(11026, &app, sizeof(app)), kRefused);
  EXPECT_EQ(m_plugin.transData(11999, &app, sizeof(app)), kRefused);
  EXPECT_EQ(m_plugin.transData(11030, nullptr, 0), kRefused);
  // Commands without a request record, and a missing object of one whose
  // record holds only the localID, travel without a record.
  EXPECT_EQ(m_plugin.transData(zuj_cmd_getAllRooms, &app, sizeof(app)), nullptr);
  EXPECT_EQ(m_plugin.transData(zuj_cmd_getEnterpriseListByUser, &app, sizeof(app)), nullptr);
  EXPECT_EQ(m_plugin.transData(zuj_cmd_getSendTaskMsgs, nullptr, 0), nullptr);
  // A missing object of a command that needs its record is refused.
  EXPECT_EQ(m_plugin.transData(zuj_cmd_getRoom, nullptr, 0), kRefused);
  EXPECT_EQ(m_plugin.transData(zuj_cmd_sendTaskMsg, nullptr, 0), kRefused);
  // The missing object of 11000 was noticed before a record was borrowed. The count never goes
  // down, so 0 means none was lent at any time in this test.
  EXPECT_EQ(m_slot.lent(), 0);
}

// The host's object must be a record of the command's request type: one
// of another type (a response, another request, the generic response) is
// refused unread and makes no record.
TEST_F(ZujRecords, TransDataRefusesARecordOfAnotherType) {
  req_roomCom room;
  req_sendMessage send;
  imsdk::resp_commonResult generic;
  _sdkcmd_base bare;
  // Three cases, opRoom, sendTaskMsg and AddNote, claim the length of the expected record although
  // the object is another one, so the length check passes and the type has to decide. The
  // req_sendMessage given to getSendTaskMsgs shows that deriving from the expected _sdkcmd_base is
  // not enough: the type must match exactly.
  struct wrong {
    unsigned short cmd;
    void* app;
    int len;
  } const cases[] = {
      {zuj_cmd_opRoom, &room, static_cast<int>(sizeof(req_opRoom))},
      {zuj_cmd_getRoom, &generic, static_cast<int>(sizeof(generic))},
      {zuj_cmd_sendTaskMsg, &room, static_cast<int>(sizeof(req_sendMessage))},
      {zuj_cmd_getSendTaskMsgs, &send, static_cast<int>(sizeof(send))},
      {zuj_cmd_AddNote, &bare, static_cast<int>(sizeof(req_AddNote))},
  };
  for (const wrong& c : cases) {
    SCOPED_TRACE(c.cmd);
    EXPECT_EQ(m_plugin.transData(c.cmd, c.app, c.len), kRefused);
  }
  EXPECT_EQ(m_slot.lent(), 0);
  // The counterpart: the same room object is accepted for the command whose request type it is, so
  // the refusals above come from the mismatch and not from the object.
  void* made = m_plugin.transData(zuj_cmd_getRoom, &room, sizeof(room));
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, kRefused);
  m_plugin.freeData(zuj_cmd_getRoom, made);
}

// The host's object is read as the command's request record: an object
// said to be shorter, a length of 0 included, is refused unread and makes
// no record. Commands without a request record read nothing.
TEST_F(ZujRecords, TransDataRefusesAnObjectShorterThanItsRecord) {
  // Plain zeroed bytes in which no record was ever constructed. The length therefore has to be
  // checked before the object's type is asked for, as that would already read it. The alignment
  // and the size, checked in the loop, leave room for each record.
  alignas(16) unsigned char unread[1024] = {0};
  for (const cmdRow& row : kRows) {
    SCOPED_TRACE(row.cmd);
    // The row of 11000 has 0 because the plug-in owns no record for it, but transData still reads
    // an object there, the host's send request, so that size counts.
    size_t size = row.cmd == zuj_cmd_sendTaskMsg ? sizeof(req_sendMessage) : row.request;
    ASSERT_LE(size, sizeof(unread));
    EXPECT_EQ(zujRequestSize(row.cmd), static_cast<int>(size));
    if (size == 0) {
      EXPECT_EQ(m_plugin.transData(row.cmd, unread, 0), nullptr);
      continue;
    }
    // Nothing, a single byte, and one byte short of the record: for a 48-byte record that is 0, 1
    // and 47. The full length is left out because it would let the bytes be read as a record.
    for (int len : {0, 1, static_cast<int>(size) - 1})
      EXPECT_EQ(m_plugin.transData(row.cmd, unread, len), kRefused) << len;
  }
  EXPECT_EQ(m_slot.lent(), 0);
  EXPECT_EQ(zujRequestSize(11026), 0);
}

// A synchronous caller's record receives the whole response.
TEST(ZujCmdTable, ResponsesCopyTheirWholePayload) {
  resp_getAllRooms rooms;
  rooms.localID = 4;
  rooms.code = 0;
  st_room room;
  room.roomID = 3;
  room.roomName = "r";
  room.vtMember = {5, 6};
  rooms.vtRoom.push_back(room);
  resp_getAllRooms copy;
  // The copy has to carry the base's localID as well as the nested vectors, down to the members
  // inside the room.
  EXPECT_EQ(copy.copyfrom(&rooms), 1);
  ASSERT_EQ(copy.vtRoom.size(), 1u);
  EXPECT_EQ(copy.vtRoom[0].roomName, "r");
  EXPECT_EQ(copy.vtRoom[0].vtMember, room.vtMember);
  EXPECT_EQ(copy.localID, 4);

  resp_getMsgCountTopN top;
  // A failing code must not cut the copy short: the lists are expected to arrive along with the
  // -2.
  top.code = -2;
  top.vtTargetID = {1, 2};
  top.vtMsgCount = {10, 20};
  resp_getMsgCountTopN topCopy;
  topCopy.copyfrom(&top);
  EXPECT_EQ(topCopy.code, -2);
  EXPECT_EQ(topCopy.vtMsgCount, top.vtMsgCount);

  resp_getOrgInfo org;
  org.orgInfo.orgName = "sales";
  org.orgInfo.subUserNum = 12;
  resp_getOrgInfo orgCopy;
  orgCopy.copyfrom(&org);
  EXPECT_EQ(orgCopy.orgInfo.orgName, "sales");
  EXPECT_EQ(orgCopy.orgInfo.subUserNum, 12);
  // A null source counts as handled and returns 1, but leaves the record alone, so the name copied
  // before is still there.
  EXPECT_EQ(orgCopy.copyfrom(nullptr), 1);
  EXPECT_EQ(orgCopy.orgInfo.orgName, "sales");
}

namespace {

// The records the plug-in answers its commands with: every response class
// of its command list.
const imsdk::test::recordWalk kAnswerWalks[] = {
    imsdk::test::walkOf<imsdk::resp_commonResult>::row(),
    imsdk::test::walkOf<resp_taskMsgCom>::row(),
    imsdk::test::walkOf<resp_getAllRooms>::row(),
    imsdk::test::walkOf<resp_getEnterpriseListByUser>::row(),
    imsdk::test::walkOf<resp_getOrgUserAndChildNodes>::row(),
    imsdk::test::walkOf<resp_queryEnterpriseUserlist>::row(),
    imsdk::test::walkOf<resp_getMsgCountTopN>::row(),
    imsdk::test::walkOf<resp_getNotes>::row(),
    imsdk::test::walkOf<resp_qEnUS>::row(),
    imsdk::test::walkOf<resp_getOrgInfo>::row(),
};

}  // namespace

// The plug-in makes a new answer record for every answer and deletes it
// after the host had it: each reads as new - its base and every field -
// after one used for a refusal and one used for a full answer.
TEST(ZujCmdTable, EveryAnswerRecordReadsAsNewAfterARefusalAndAFullAnswer) {
  for (unsigned short cmd = kZujCmdFirst; cmd <= kZujCmdLast; cmd++) {
    SCOPED_TRACE(cmd);
    void* record = zujAnswerRecord(cmd);
    // Commands without an answer record of the plug-in have nothing to compare and are passed
    // over.
    if (record == nullptr) continue;
    const imsdk::test::recordWalk* walk = imsdk::test::walkFor(
        kAnswerWalks, sizeof(kAnswerWalks) / sizeof(kAnswerWalks[0]), record);
    // Asserted, not just expected, because the walker is dereferenced from here on. A response
    // class added to the plug-in needs its own row in kAnswerWalks, or the test stops at this
    // line.
    ASSERT_NE(walk, nullptr) << "no walker for the record's type";
    EXPECT_EQ(imsdk::test::unlikeNew(*walk, record), "") << "first answer";
    // The record is dirtied and then deleted before the next one is made. The allocator may hand
    // out the same memory again, so a field the constructor forgets could show the old value
    // instead of a chance zero.
    imsdk::test::refuseAsAnswer(record);
    EXPECT_TRUE(zujDeleteRecord(cmd, record, false));
    record = zujAnswerRecord(cmd);
    EXPECT_EQ(imsdk::test::unlikeNew(*walk, record), "") << "after a refusal";
    walk->fill(record);
    EXPECT_TRUE(zujDeleteRecord(cmd, record, false));
    record = zujAnswerRecord(cmd);
    EXPECT_EQ(imsdk::test::unlikeNew(*walk, record), "") << "after a full answer";
    EXPECT_TRUE(zujDeleteRecord(cmd, record, false));
  }
}

TEST_F(ZujRecords, FreeDataDeletesResponsesAndIgnoresNull) {
  m_plugin.freeData(zuj_cmd_getNotes, nullptr);
  // Null has to be harmless even together with a number that is no command.
  m_plugin.freeData(11999, nullptr);
  void* notes = m_plugin.getZujCmdData(zuj_cmd_getNotes, false);
  // Three notes give the record heap memory of its own, so freeing it as anything but a
  // resp_getNotes would leave a leak behind.
  static_cast<resp_getNotes*>(resp(notes))->notes.resize(3);
  m_plugin.freeData(zuj_cmd_getNotes, notes);  // leak checkers see it go
}
