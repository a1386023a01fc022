// The logic manager's transfer progress report: one resp_Progress posted to
// the "reponse" channel, not synchronously, carrying the transfer's values.
#include <gtest/gtest.h>

#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recFile.h"
#include "core/IdispatchMgr.h"
#include "core/innerMsg.h"
#include "logic/logicMgr.h"
#include "support/stubClient.h"

using namespace imsdk;

namespace {

// Keeps what is posted to "reponse"; the records come from the command
// factory and go back to it.
class PostingClient : public stubClient, public IdispatchMgr {
 public:
  struct post {
    short cmd;
    void* record;
    bool sync;
  };
  // Runs after the logicMgr is gone, since each test declares its client first; until then the
  // kept records stay readable for the checks.
  ~PostingClient() {
    for (const post& p : posts)
      g_cmdData_free(static_cast<unsigned short>(p.cmd), p.record, false);
  }
  IdispatchMgr* getDispatchMgr() override { return this; }
  void* getCmdData(unsigned short cmd, bool bisReq) override {
    // With poolEmpty set, the logic manager gets null instead of a record, the case NoRecordNoPost
    // drives.
    return poolEmpty ? nullptr : g_cmdData_func(cmd, bisReq);
  }
  void freeCmdata(unsigned short cmd, void* record, bool bisReq) override {
    g_cmdData_free(cmd, record, bisReq);
  }
  // The other channels answer 1 and keep nothing, so a report sent to one of them would leave
  // posts empty and fail the size check.
  int sendtoRequest(short, void*, int, bool, int) override { return 1; }
  int sendtoNotifyer(short, void*, int, bool, int) override { return 1; }
  int sendtoReponse(short cmd, void* data, int len, bool sync, int) override {
    // data is an innerMsg envelope around the record; only its pData pointer is kept, not a copy.
    // A len of 0 means no envelope to read, so the record is stored as null.
    posts.push_back({cmd, len == 0 ? nullptr : static_cast<innerMsg*>(data)->pData, sync});
    return 1;
  }
  int sendtoOther(short, void*, int, bool, int) override { return 1; }
  int sendtoDb(short, void*, int, bool, int) override { return 1; }
  int sendtoNet(short, void*, int, bool, int) override { return 1; }

  bool poolEmpty = false;
  std::vector<post> posts;
};

TEST(ProgressReport, PostsOneProgressResponse) {
  PostingClient client;
  logicMgr logic(&client);
  // The id 0x123456789 needs more than 32 bits, so a cut to int on the way would show in the
  // localID check.
  EXPECT_TRUE(logic.sendProgress(0x123456789LL, 4, 57, "Total 1.00 Mb, Uploaded 0.57 Mb"));
  // Stops the test here on a wrong count, because the lines below index posts[0].
  ASSERT_EQ(client.posts.size(), 1u);
  EXPECT_EQ(client.posts[0].cmd, logic_cmd_progress);
  EXPECT_FALSE(client.posts[0].sync);
  auto* resp = static_cast<resp_Progress*>(client.posts[0].record);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->localID, 0x123456789LL);
  EXPECT_EQ(resp->extra_req, 4);
  EXPECT_EQ(resp->progess, 57);
  EXPECT_EQ(resp->info, "Total 1.00 Mb, Uploaded 0.57 Mb");
}

TEST(ProgressReport, NoRecordNoPost) {
  PostingClient client;
  client.poolEmpty = true;
  logicMgr logic(&client);
  EXPECT_FALSE(logic.sendProgress(1, 0, 10, "x"));
  EXPECT_TRUE(client.posts.empty());
}

}  // namespace
