// The plug-in object against a fake slot: its entry points before and
// after the slot, the routing of every command to "dataBase" or "net", the
// handlers' answers and log lines, the release of request records, the
// upgrade gate and the hooks on host responses, notifications, events and
// server calls.
#include <gtest/gtest.h>

#include <cstring>

#include "ap_types.h"
#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "cmd/recMessage.h"
#include "core/coreTestUtil.h"
#include "core/errCode.h"
#include "fakePluginSlot.h"
#include "plugin/pluginDb.h"
#include "plugin/pluginNet.h"
#include "plugin/pluginRequest.h"
#include "plugin/recEnt.h"
#include "plugin/recNote.h"
#include "plugin/recTask.h"
#include "plugin/zujCmdTable.h"
#include "plugin/zuj_plugin.h"

using namespace imsdkzuj;
using imsdk::inner_cmd_getGroupmember;
using imsdk::inner_cmd_initEntOrg;
using imsdk::logic_cmd_dbUpdateNotifyer;
using imsdk::logic_cmd_getMyself;
using imsdk::logic_cmd_login;
using imsdk::logic_cmd_reContactList;
using imsdk::logic_cmd_sendMessage;
using imsdk::logic_cmd_simpleSearch;
using imsdk::req_sendMessage;
using imsdk::resp_commonResult;
using zujtest::fakePluginSlot;
using zujtest::posted;

namespace {

// Counts the calls of the feature entry points.
struct featureCalls {
  int pushRooms = 0;
  int initEnt = 0;
  int localSearch = 0;
  int reContactList = 0;
  int initEntOrg = 0;
  int64 whiteListTS = 0;
  int64 entID = 0;
  int msgStore = 0;
  int sent = 0;
  int got = 0;
  void* data = nullptr;
};

featureCalls g_calls;

const zujFeatures kCountingFeatures = {
    [](zuj_plugin*) { g_calls.pushRooms++; },
    [](zuj_plugin*) { g_calls.initEnt++; },
    [](zuj_plugin*, void* data) {
      g_calls.localSearch++;
      g_calls.data = data;
    },
    [](zuj_plugin*, void* data) {
      g_calls.reContactList++;
      g_calls.data = data;
    },
    [](zuj_plugin*, int64 whiteListTS, int64 entID) {
      g_calls.initEntOrg++;
      g_calls.whiteListTS = whiteListTS;
      g_calls.entID = entID;
    },
    [](zuj_plugin*, void* data, unsigned int) {
      g_calls.msgStore++;
      g_calls.data = data;
    },
    [](zuj_plugin*, void* result) {
      g_calls.sent++;
      g_calls.data = result;
    },
    [](zuj_plugin*, void* result) {
      g_calls.got++;
      g_calls.data = result;
    },
};

_sdkrespcmd_base* asResp(void* p) {
  return static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(p));
}

// A channel payload over a record.
innerMsg payload(void* record, int len) {
  innerMsg msg;
  msg.pData = record;
  msg.len = len;
  return msg;
}

class ZujRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = featureCalls();
    m_plugin.setPlugSlot(&m_slot);
    m_slot.setPlugin(&m_plugin);
  }
  void TearDown() override { m_slot.drain(); }

  // A request record of cmd from the plug-in's factory with localID set.
  void* request(unsigned short cmd, int64 localID) {
    void* r = m_plugin.getZujCmdData(cmd, true);
    if (r != nullptr) static_cast<_sdkcmd_base*>(r)->localID = localID;
    return r;
  }
  // A host send record as transData makes it for 11000.
  void* hostSend(int64 localID, int16 type) {
    req_sendMessage app;
    app.localID = localID;
    app.messageType = type;
    return m_plugin.transData(zuj_cmd_sendTaskMsg, &app, sizeof(app));
  }
  // Runs cmd through the request stage and then on the channel it was
  // forwarded to; the forwarded message is returned.
  posted run(unsigned short cmd, void* record) {
    innerMsg msg = payload(record, 64);
    bool sent = record != nullptr ? m_plugin.onRequest(cmd, &msg, msg.size())
                                  : m_plugin.onRequest(cmd, nullptr, 0);
    EXPECT_TRUE(sent);
    std::vector<posted> out = m_slot.takePosts();
    EXPECT_EQ(out.size(), 1u);
    if (out.empty()) return posted{};
    posted p = out[0];
    innerMsg again = payload(p.record, p.len);
    again.session = p.session;
    void* data = p.hasPayload ? &again : nullptr;
    unsigned int len = p.hasPayload ? again.size() : 0;
    bool ran = p.channel == zujtest::ch_db ? m_plugin.onDb(cmd, data, len)
                                           : m_plugin.onNetRequest(cmd, data, len);
    EXPECT_TRUE(ran);
    return p;
  }

  // The user signs in: the plug-in's files open (in a folder of the test)
  // in the engine's session now.
  void signIn() {
    m_slot.m_dbPath = m_root.path();
    m_plugin.initDbs(false);
    m_slot.drain();
    g_calls = featureCalls();
  }

  RootDir m_root;
  fakePluginSlot m_slot;
  zuj_plugin m_plugin{&kCountingFeatures};
};

}  // namespace

TEST(ZujPlugin, NameRangeAndEntryPointsBeforeTheSlot) {
  zuj_plugin plugin;
  EXPECT_EQ(plugin.getName(), "zujplugin");
  st_msgRange range{0, 0};
  plugin.getCmdRange(range);
  EXPECT_EQ(range.minCmd, 11000);
  EXPECT_EQ(range.maxCmd, 11999);
  EXPECT_FALSE(plugin.onRequest(zuj_cmd_sendTaskMsg, nullptr, 0));
  EXPECT_FALSE(plugin.onDb(zuj_cmd_sendTaskMsg, nullptr, 0));
  EXPECT_FALSE(plugin.onNetRequest(zuj_cmd_sendTaskMsg, nullptr, 0));
  EXPECT_FALSE(plugin.onOther(inner_cmd_initEntOrg, nullptr, 0));
  EXPECT_FALSE(plugin.onNotify(zuj_notify_msgStore, nullptr, 0));
  plugin.onpreResponse(logic_cmd_login, nullptr, 0);
  plugin.onpostServer(zuj_net_login, nullptr, 0);
  EXPECT_FALSE(plugin.isNeedUpdataPluginDb());
  EXPECT_EQ(plugin.getPlugInSlot(), nullptr);
  fakePluginSlot slot;
  plugin.setPlugSlot(&slot);
  EXPECT_EQ(plugin.getName(), "zujplugin");
  EXPECT_EQ(getPluginSlot(&plugin), &slot);
  EXPECT_EQ(getzuj_Plugin(&plugin), &plugin);
}

TEST_F(ZujRouting, OperationsThatDoNothing) {
  m_plugin.onTimer(3);
  m_plugin.onpostRespnse(zuj_cmd_getRoom, nullptr, 0);
  m_plugin.trans_reqAndroid(nullptr, zuj_cmd_getRoom, nullptr);
  m_plugin.trans_respAndroid(nullptr, nullptr, zuj_cmd_getRoom, nullptr);
  EXPECT_FALSE(m_plugin.onSendServer(zuj_net_login, nullptr, nullptr));
  EXPECT_EQ(m_plugin.getCmdData(1), nullptr);
  EXPECT_TRUE(m_slot.posts().empty());
}

TEST_F(ZujRouting, NumbersOfTheRangeWithoutACommandAreNotTaken) {
  for (unsigned short cmd : {10999, 11026, 11999}) {
    EXPECT_FALSE(m_plugin.onRequest(cmd, nullptr, 0)) << cmd;
    EXPECT_FALSE(m_plugin.onDb(cmd, nullptr, 0)) << cmd;
    EXPECT_FALSE(m_plugin.onNetRequest(cmd, nullptr, 0)) << cmd;
  }
  EXPECT_TRUE(m_slot.posts().empty());
}

// Each command's route has its handler there, and only there; nothing goes
// to "other". A command without a record travels with its session too.
TEST_F(ZujRouting, EveryCommandIsForwardedWhereItsHandlerIs) {
  for (int i = 0; i < kZujCmdCount; i++) {
    unsigned short cmd = static_cast<unsigned short>(kZujCmdFirst + i);
    SCOPED_TRACE(cmd);
    EXPECT_TRUE(m_plugin.onRequest(cmd, nullptr, 0));
    std::vector<posted> out = m_slot.takePosts();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].cmd, cmd);
    EXPECT_TRUE(out[0].hasPayload);
    EXPECT_EQ(out[0].record, nullptr);
    bool onNet = cmd == zuj_cmd_getVisibleOrgUsers || cmd == zuj_cmd_queryEnterpriseUserlist;
    EXPECT_EQ(out[0].channel, onNet ? zujtest::ch_net : zujtest::ch_db);
    EXPECT_EQ(zuj_pluginDbFunc[i].shape != zujShape_none, !onNet);
    EXPECT_EQ(zuj_pluginNetFunc[i].shape != zujShape_none, onNet);
    const zujHandler& row = onNet ? zuj_pluginNetFunc[i] : zuj_pluginDbFunc[i];
    EXPECT_EQ(std::string(row.name).find(onNet ? "zuj_net_" : "zuj_db_"), 0u);
  }
}

TEST_F(ZujRouting, APayloadIsForwardedAsAFreshCopyOfItsTwoWords) {
  void* record = request(zuj_cmd_getMsgCount, 6);
  innerMsg msg = payload(record, 24);
  EXPECT_TRUE(m_plugin.onRequest(zuj_cmd_getMsgCount, &msg, msg.size()));
  std::vector<posted> out = m_slot.takePosts();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].channel, zujtest::ch_db);
  EXPECT_TRUE(out[0].hasPayload);
  EXPECT_EQ(out[0].record, record);
  EXPECT_EQ(out[0].len, 24);
  zujDeleteRecord(zuj_cmd_getMsgCount, record, true);
}

// Every command with a response of its own is answered once with its
// request's localID, on the channel the table says, with the record's own
// size (each feature's own answers are tested with the feature); sent
// while nobody is signed in, -2 and nothing done.
TEST_F(ZujRouting, EveryCommandIsAnsweredOnce) {
  for (int i = 1; i < kZujCmdCount; i++) {
    unsigned short cmd = static_cast<unsigned short>(kZujCmdFirst + i);
    SCOPED_TRACE(cmd);
    void* record = request(cmd, 100 + i);
    run(cmd, record);
    std::vector<posted> out = m_slot.takePosts();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].channel, zujtest::ch_reponse);
    EXPECT_EQ(out[0].cmd, cmd);
    _sdkrespcmd_base* resp = asResp(out[0].record);
    EXPECT_EQ(resp->code, kZujNotDone);
    EXPECT_EQ(resp->localID, record != nullptr ? 100 + i : 0);
    EXPECT_EQ(out[0].len, resp->getSize());
    m_plugin.freeData(cmd, out[0].record);
  }
}

TEST_F(ZujRouting, HandlersLogBeginAndEnd) {
  run(zuj_cmd_getMsgCount, request(zuj_cmd_getMsgCount, 1));
  std::vector<zujtest::logLine> lines = m_slot.log();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.level, imsdk::enlog_trace);
    EXPECT_EQ(line.model, imsdk::enlogm_zuj);
    EXPECT_EQ(line.tag, "other");
    EXPECT_EQ(line.text.rfind("THIS:", 0), 0u);
  }
  EXPECT_NE(lines[0].text.find(" FILE: pluginDb.cpp,  FUNCTION: zuj_db_getMsgCount===>BEGIN"),
            std::string::npos);
  EXPECT_NE(lines[1].text.find(" FILE: pluginDb.cpp,  FUNCTION: zuj_db_getMsgCount===>END"),
            std::string::npos);
  m_slot.drain();

  run(zuj_cmd_queryEnterpriseUserlist, request(zuj_cmd_queryEnterpriseUserlist, 1));
  EXPECT_EQ(m_slot.logged(
                "FILE: pluginNet.cpp,  FUNCTION: zuj_net_queryEnterpriseUserlist===>BEGIN"),
            1u);
  EXPECT_EQ(m_slot.logged("FUNCTION: zuj_net_queryEnterpriseUserlist===>END"), 1u);
}

// A handler that needs its request answers err_sdk_param without one,
// also while nobody is signed in; one that needs none is refused as sent
// signed out.
TEST_F(ZujRouting, AMissingRequestRecordIsAParameterError) {
  struct caseRow {
    unsigned short cmd;
    int code;
  } cases[] = {
      {zuj_cmd_topTaskMsg, imsdk::err_sdk_param},
      {zuj_cmd_getVisibleOrgUsers, imsdk::err_sdk_param},
      {zuj_cmd_AddNote, imsdk::err_sdk_param},
      {zuj_cmd_getSendTaskMsgs, kZujNotDone},
      {zuj_cmd_getAllRooms, kZujNotDone},
      {zuj_cmd_getEnterpriseListByUser, kZujNotDone},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.cmd);
    innerMsg empty = payload(nullptr, 16);  // a length, but no record
    bool onNet = c.cmd == zuj_cmd_getVisibleOrgUsers;
    EXPECT_TRUE(onNet ? m_plugin.onNetRequest(c.cmd, &empty, empty.size())
                      : m_plugin.onDb(c.cmd, &empty, empty.size()));
    unsigned short cmd = 0;
    _sdkrespcmd_base* resp = m_slot.lastResponse(&cmd);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(cmd, c.cmd);
    EXPECT_EQ(resp->code, c.code);
    EXPECT_EQ(resp->localID, 0);
    m_slot.drain();
  }
}

// A command runs only in the files of the session it was sent in: one
// still on its way when that session's files closed is answered as
// cancelled without running - on "net" too, where it would call the
// server - and one sent once they closed is refused as sent signed out.
TEST_F(ZujRouting, ACommandRunsOnlyInTheSessionItWasSentIn) {
  signIn();
  for (unsigned short cmd : {zuj_cmd_queryEnterpriseUserlist, zuj_cmd_getSendTaskMsgs}) {
    SCOPED_TRACE(cmd);
    void* record = request(cmd, 41);
    innerMsg msg = payload(record, 64);
    EXPECT_TRUE(m_plugin.onRequest(cmd, &msg, msg.size()));
    std::vector<posted> out = m_slot.takePosts();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].session, m_slot.m_loginSession);
    innerMsg sent = payload(out[0].record, out[0].len);
    sent.session = out[0].session;

    m_plugin.closeUserDbs();
    const bool onNet = out[0].channel == zujtest::ch_net;
    EXPECT_TRUE(onNet ? m_plugin.onNetRequest(cmd, &sent, sent.size())
                      : m_plugin.onDb(cmd, &sent, sent.size()));
    unsigned short answered = 0;
    _sdkrespcmd_base* resp = m_slot.lastResponse(&answered);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(answered, cmd);
    EXPECT_EQ(resp->code, imsdk::err_sdk_cancle);
    EXPECT_EQ(resp->localID, 41);
    EXPECT_TRUE(m_slot.serverCalls().empty());
    m_slot.drain();

    EXPECT_EQ(run(cmd, request(cmd, 42)).session, 0u);
    resp = m_slot.lastResponse(&answered);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp->code, kZujNotDone);
    EXPECT_TRUE(m_slot.serverCalls().empty());
    m_slot.drain();
    signIn();
  }
}

// A command that reaches the other channel's stage is skipped there, and
// its record is still released.
TEST_F(ZujRouting, AHandlerOfTheOtherChannelIsSkipped) {
  void* record = request(zuj_cmd_getVisibleOrgUsers, 4);
  innerMsg msg = payload(record, 16);
  EXPECT_TRUE(m_plugin.onDb(zuj_cmd_getVisibleOrgUsers, &msg, msg.size()));
  EXPECT_TRUE(m_slot.posts().empty());
  EXPECT_TRUE(m_slot.log().empty());
}

// 11000's record is the host's: given back to the pool of its send
// command, never deleted; 11000 is answered as that command.
TEST_F(ZujRouting, SendTaskMsgIsAnsweredAsTheHostsSend) {
  signIn();
  struct caseRow {
    int16 type;
    bool hasRecord;
    bool forwarded;
  } cases[] = {
      {17, true, true},
      {0x0111, true, true},  // the low byte decides
      {5, true, false},
      {17, false, false},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.type);
    void* record = c.hasRecord ? hostSend(31, c.type) : nullptr;
    posted p = run(zuj_cmd_sendTaskMsg, record);
    EXPECT_EQ(p.channel, zujtest::ch_db);
    std::vector<posted> net = m_slot.postsOf(logic_cmd_sendMessage, zujtest::ch_net);
    std::vector<zujtest::returned> back = m_slot.returns();
    if (c.forwarded) {
      // The host sends it as its own message and answers it as such.
      ASSERT_EQ(net.size(), 1u);
      EXPECT_EQ(net[0].record, record);
      EXPECT_EQ(net[0].len, static_cast<int>(64));
      // In the session it was sent in.
      EXPECT_EQ(net[0].session, m_slot.m_loginSession);
      EXPECT_TRUE(back.empty());
      EXPECT_EQ(m_slot.lastResponse(), nullptr);
      EXPECT_EQ(m_plugin.getSendTasklocalID(), std::vector<int64>{31});
      EXPECT_TRUE(m_plugin.takeSendTasklocalID(31));
    } else {
      EXPECT_TRUE(net.empty());
      unsigned short cmd = 0;
      _sdkrespcmd_base* resp = m_slot.lastResponse(&cmd);
      ASSERT_NE(resp, nullptr);
      EXPECT_EQ(cmd, logic_cmd_sendMessage);
      EXPECT_EQ(resp->code, imsdk::err_sdk_param);
      EXPECT_EQ(resp->localID, c.hasRecord ? 31 : 0);
      ASSERT_EQ(back.size(), c.hasRecord ? 1u : 0u);
      if (c.hasRecord) {
        EXPECT_EQ(back[0].cmd, logic_cmd_sendMessage);
        EXPECT_EQ(back[0].record, record);
        EXPECT_TRUE(back[0].isRequest);
      }
    }
    EXPECT_EQ(m_slot.logged("FUNCTION: zuj_db_sendTaskMsg===>BEGIN"), 1u);
    m_slot.drain();
  }
}

// A task the "net" channel does not take goes back to the host's pool and
// is not left pending.
TEST_F(ZujRouting, ATaskNobodySendsIsNotPending) {
  signIn();
  void* record = hostSend(33, 17);
  innerMsg msg = payload(record, 64);
  msg.session = m_plugin.filesSession();
  m_slot.m_refusePosts = true;
  EXPECT_TRUE(m_plugin.onDb(zuj_cmd_sendTaskMsg, &msg, msg.size()));
  EXPECT_TRUE(m_plugin.getSendTasklocalID().empty());
  bool given = false;
  for (const zujtest::returned& r : m_slot.returns())
    given = given || (r.record == record && r.isRequest);
  EXPECT_TRUE(given);
}

// The plug-in's own request records are never handed to the host's pools.
TEST_F(ZujRouting, OwnRequestRecordsAreNotGivenToTheHost) {
  run(zuj_cmd_createRoom, request(zuj_cmd_createRoom, 2));
  EXPECT_TRUE(m_slot.returns().empty());
  m_slot.drain();
  run(zuj_cmd_queryEnterpriseUserlist, request(zuj_cmd_queryEnterpriseUserlist, 3));
  EXPECT_TRUE(m_slot.returns().empty());
}

// A response that cannot be posted goes back at once; a request that
// cannot be forwarded too.
TEST_F(ZujRouting, ClosedChannelsLeakNothing) {
  m_slot.m_refusePosts = true;
  void* record = hostSend(8, 17);
  innerMsg msg = payload(record, 64);
  EXPECT_TRUE(m_plugin.onRequest(zuj_cmd_sendTaskMsg, &msg, msg.size()));
  ASSERT_EQ(m_slot.returns().size(), 1u);
  EXPECT_EQ(m_slot.returns()[0].record, record);
  void* own = request(zuj_cmd_delNotes, 9);
  msg = payload(own, 64);
  EXPECT_TRUE(m_plugin.onRequest(zuj_cmd_delNotes, &msg, msg.size()));
  own = request(zuj_cmd_delNotes, 9);
  msg = payload(own, 64);
  EXPECT_TRUE(m_plugin.onDb(zuj_cmd_delNotes, &msg, msg.size()));
  EXPECT_FALSE(m_plugin.sendError(zuj_cmd_getNotes, 1, 2));
  EXPECT_FALSE(m_plugin.sendError(zuj_cmd_sendTaskMsg, 1, 2));
  EXPECT_TRUE(m_slot.posts().empty());
}

TEST_F(ZujRouting, SendErrorAnswersWithTheCommandsOwnRecord) {
  EXPECT_TRUE(m_plugin.sendError(zuj_cmd_getNotes, 55, imsdk::err_sdk_dbUpdate));
  unsigned short cmd = 0;
  _sdkrespcmd_base* resp = m_slot.lastResponse(&cmd);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(cmd, zuj_cmd_getNotes);
  EXPECT_EQ(resp->localID, 55);
  EXPECT_EQ(resp->code, imsdk::err_sdk_dbUpdate);
  EXPECT_EQ(static_cast<size_t>(resp->getSize()), sizeof(resp_getNotes));
  EXPECT_FALSE(m_plugin.sendError(11026, 1, 1));
}

// While the host upgrades its databases, plug-in commands are refused with
// err_sdk_dbUpdate and their request's localID and are not run; the host's
// notices pass unchanged.
TEST_F(ZujRouting, UpgradeGate) {
  resp_commonResult notice;
  notice.value_byte = 0;
  innerMsg msg = payload(static_cast<_sdkcmd_base*>(&notice), notice.getSize());
  m_plugin.onpreResponse(logic_cmd_dbUpdateNotifyer, &msg, msg.size());
  EXPECT_TRUE(m_plugin.isUpgrading());
  EXPECT_EQ(notice.value_byte, 0);

  void* record = request(zuj_cmd_topRoom, 71);
  innerMsg req = payload(record, 32);
  EXPECT_TRUE(m_plugin.onRequest(zuj_cmd_topRoom, &req, req.size()));
  std::vector<posted> out = m_slot.takePosts();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].channel, zujtest::ch_reponse);
  EXPECT_EQ(out[0].cmd, zuj_cmd_topRoom);
  EXPECT_EQ(asResp(out[0].record)->code, imsdk::err_sdk_dbUpdate);
  EXPECT_EQ(asResp(out[0].record)->localID, 71);
  m_plugin.freeData(zuj_cmd_topRoom, out[0].record);
  ASSERT_EQ(m_slot.logged("插件数据库升级中."), 1u);
  EXPECT_EQ(m_slot.log()[0].level, imsdk::enlog_debug);

  // Without payload; and 11000, answered as the host's send.
  EXPECT_TRUE(m_plugin.onRequest(zuj_cmd_getAllRooms, nullptr, 0));
  EXPECT_EQ(asResp(m_slot.lastResponse())->localID, 0);
  void* send = hostSend(72, 17);
  innerMsg sendMsg = payload(send, 64);
  EXPECT_TRUE(m_plugin.onRequest(zuj_cmd_sendTaskMsg, &sendMsg, sendMsg.size()));
  unsigned short cmd = 0;
  _sdkrespcmd_base* resp = m_slot.lastResponse(&cmd);
  EXPECT_EQ(cmd, logic_cmd_sendMessage);
  EXPECT_EQ(resp->code, imsdk::err_sdk_dbUpdate);
  EXPECT_EQ(resp->localID, 72);
  ASSERT_EQ(m_slot.returns().size(), 1u);
  EXPECT_EQ(m_slot.returns()[0].record, send);
  for (const posted& p : m_slot.posts()) EXPECT_EQ(p.channel, zujtest::ch_reponse);
  m_slot.drain();

  notice.value_byte = 1;
  m_plugin.onpreResponse(logic_cmd_dbUpdateNotifyer, &msg, msg.size());
  EXPECT_FALSE(m_plugin.isUpgrading());
  EXPECT_EQ(run(zuj_cmd_topRoom, request(zuj_cmd_topRoom, 73)).channel, zujtest::ch_db);
  // It ran: nobody is signed in, so it did nothing.
  EXPECT_EQ(asResp(m_slot.lastResponse())->code, kZujNotDone);
}

TEST_F(ZujRouting, LoginResponseStartsTheDirectoryOnlyWithCodeZero) {
  resp_commonResult login;
  innerMsg msg = payload(static_cast<_sdkcmd_base*>(&login), login.getSize());
  login.code = imsdk::err_needChgPassWord;
  m_plugin.onpreResponse(logic_cmd_login, &msg, msg.size());
  EXPECT_EQ(g_calls.initEnt, 0);
  login.code = 0;
  m_plugin.onpreResponse(logic_cmd_login, &msg, msg.size());
  EXPECT_EQ(g_calls.initEnt, 1);
  m_plugin.onpreResponse(logic_cmd_simpleSearch, &msg, msg.size());
  EXPECT_EQ(g_calls.localSearch, 1);
  EXPECT_EQ(g_calls.data, &msg);
  m_plugin.onpreResponse(logic_cmd_reContactList, &msg, msg.size());
  EXPECT_EQ(g_calls.reContactList, 1);
  m_plugin.onpreResponse(logic_cmd_getMyself, &msg, msg.size());
  m_plugin.onpreResponse(logic_cmd_login, nullptr, 0);  // no record: nothing
  EXPECT_EQ(g_calls.initEnt, 1);
}

// The rooms a login pushes come from open files only (zujDb_test has them
// open); here nobody's are.
TEST_F(ZujRouting, ServerCallHooks) {
  com::yox::im::ap::LoginResult login;
  for (int code : {0, 1303, -1, 1304}) {
    login.code = code;
    m_plugin.onpostServer(zuj_net_login, &login, 0);
  }
  EXPECT_EQ(g_calls.pushRooms, 0);
  EXPECT_EQ(m_slot.logged("FUNCTION: onpost_login===>BEGIN"), 4u);
  EXPECT_EQ(m_slot.logged("FUNCTION: onpost_login===>END"), 4u);
  int result = 0;
  m_plugin.onpostServer(zuj_net_sendMessage, &result, 0);
  EXPECT_EQ(g_calls.sent, 1);
  EXPECT_EQ(g_calls.data, &result);
  m_plugin.onpostServer(zuj_net_getMessages, &result, 0);
  EXPECT_EQ(g_calls.got, 1);
  EXPECT_EQ(m_slot.logged("FUNCTION: onpost_getMessages===>END"), 1u);
  m_plugin.onpostServer(2, &result, 0);
  m_plugin.onpostServer(zuj_net_sendMessage, nullptr, 0);
  EXPECT_EQ(g_calls.sent, 1);
}

TEST_F(ZujRouting, NotificationsAreSeenAndNeverTaken) {
  int record = 0;
  innerMsg msg = payload(&record, 4);
  EXPECT_FALSE(m_plugin.onNotify(zuj_notify_msgStore, &msg, msg.size()));
  EXPECT_EQ(g_calls.msgStore, 1);
  EXPECT_EQ(g_calls.data, &msg);
  EXPECT_FALSE(m_plugin.onNotify(146, &msg, msg.size()));
  EXPECT_EQ(g_calls.msgStore, 1);
}

TEST_F(ZujRouting, TheEnterpriseEventIsTakenOthersAreNot) {
  imsdk::st_entIDwTS event;
  event.entID = 5001;
  event.whiteListTS = 77;
  EXPECT_TRUE(m_plugin.onOther(inner_cmd_initEntOrg, &event, sizeof(event)));
  EXPECT_EQ(g_calls.initEntOrg, 1);
  EXPECT_EQ(g_calls.entID, 5001);
  EXPECT_EQ(g_calls.whiteListTS, 77);
  EXPECT_TRUE(m_plugin.onOther(inner_cmd_initEntOrg, &event, 8));  // short: ignored
  EXPECT_EQ(g_calls.initEntOrg, 1);
  EXPECT_FALSE(m_plugin.onOther(inner_cmd_getGroupmember, &event, sizeof(event)));
}

TEST(ZujPluginState, PendingTasksAndOrganisationTimestamps) {
  zuj_plugin plugin;
  plugin.setSendTasklocalID(1);
  plugin.setSendTasklocalID(2);
  EXPECT_TRUE(plugin.takeSendTasklocalID(1));
  EXPECT_FALSE(plugin.takeSendTasklocalID(1));
  EXPECT_EQ(plugin.getSendTasklocalID(), std::vector<int64>{2});

  plugin.setOldOrgTmp({{1, 10}, {2, 20}});
  plugin.setOldOrgTmp({{2, 21}, {3, 30}});
  std::map<int64, int64> stamps{{9, 9}};
  plugin.getOldOrgTimstamp(stamps);
  EXPECT_EQ(stamps, (std::map<int64, int64>{{1, 10}, {2, 21}, {3, 30}}));
  plugin.setNewOrgTmp({{1, 10}, {2, 20}});
  plugin.setNewOrgTmp({{3, 30}});
  plugin.getNewOrgTimstamp(stamps);
  EXPECT_EQ(stamps, (std::map<int64, int64>{{3, 30}}));
  plugin.setEntID(42);
  EXPECT_EQ(plugin.getEntID(), 42);
}
