// Notification records: the shape handed out for each type, the types
// without a record, and release through the network manager.
#include <gtest/gtest.h>

#include "net/netMgr.h"
#include "net/notifyRecords.h"

namespace {

using namespace imsdk;
using com::yox::im::ap::CreateFaceGroupSuccessBean;
using com::yox::im::ap::ExitFaceJoinGroupBean;
using com::yox::im::service::MessageStorageBean;

// Each row goes through make, length and release with the same type number. The record travels as
// a bare void pointer, so that number is what tells release which type it destroys; a record has
// to go back under the number it was made with.
TEST(notifyRecords, EveryTypeWithARecordGivesAFreshOneOfItsSize) {
  struct row {
    unsigned short type;
    int length;
  };
  // Two rows state their length as a plain number, 4 and 8 bytes; the others take the size of the
  // struct. Two types share CreateFaceGroupSuccessBean, so a change to that bean changes both
  // lengths.
  const row rows[] = {
      {net_notify_msgStore, sizeof(MessageStorageBean)},
      {net_notify_transferMessage, sizeof(MessageStorageBean)},
      {net_notify_exitFaceJoinGroup, sizeof(ExitFaceJoinGroupBean)},
      {net_notify_createFaceGroupSuccess, sizeof(CreateFaceGroupSuccessBean)},
      {net_notify_faceAddBuddyConfirmp, sizeof(CreateFaceGroupSuccessBean)},
      {net_notify_error, 4},
      {net_notify_PullOutSideGroupInfo, 8},
      {net_notify_p2pSendFileReq, sizeof(st_p2pSendFileReq)},
      {net_cmd_p2pError, sizeof(st_p2pError)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    void* record = notifyRecords::make(r.type);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(notifyRecords::length(r.type), r.length);
    notifyRecords::release(r.type, record);
  }
  // The range includes both ends and has no gaps: a number added between these two constants needs
  // a record too, or this loop reports it.
  for (unsigned short type = net_notify_msgStore; type <= net_notify_faceAddBuddyConfirmp;
       ++type) {
    void* record = notifyRecords::make(type);
    EXPECT_NE(record, nullptr) << type;
    notifyRecords::release(type, record);
  }
}

TEST(notifyRecords, AFreshRecordIsDefaultWithEveryPresenceFlagClear) {
  auto* bean = static_cast<MessageStorageBean*>(notifyRecords::make(net_notify_msgStore));
  EXPECT_EQ(bean->messageID, 0);
  EXPECT_TRUE(bean->message.empty());
  EXPECT_FALSE(bean->__isset.messageID);
  EXPECT_FALSE(bean->__isset.message);
  // The heap text makes the bean own a second allocation. Release has to run the bean's destructor
  // to free it; a leak would trip no expectation here, only a leak checker.
  bean->__set_message("a text long enough to live on the heap, not in the string itself");
  notifyRecords::release(net_notify_msgStore, bean);

  auto* error = static_cast<st_p2pError*>(notifyRecords::make(net_cmd_p2pError));
  EXPECT_EQ(error->localID, 0);
  EXPECT_EQ(error->errCode, 0);
  EXPECT_FALSE(error->bDown);
  notifyRecords::release(net_cmd_p2pError, error);

  auto* request =
      static_cast<st_p2pSendFileReq*>(notifyRecords::make(net_notify_p2pSendFileReq));
  EXPECT_TRUE(request->text.empty());
  request->text = "a file name long enough to live on the heap, not in the string";
  notifyRecords::release(net_notify_p2pSendFileReq, request);
}

// The list takes in both ends of unsigned short, 0 and 65535. For such types make returns null and
// length 0, so a caller can tell them apart before touching any data.
TEST(notifyRecords, TypesWithoutARecordGiveNoneAndReleaseNothing) {
  for (unsigned short type : {0, 144, 171, 172, 174, 180, 181, 183, 185, 200, 65535}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(notifyRecords::make(type), nullptr);
    EXPECT_EQ(notifyRecords::length(type), 0);
    // A stack variable stands in for the record: were release to delete or clear what it is given
    // for an unknown type, this would crash or change the 7.
    int value = 7;
    notifyRecords::release(type, &value);  // nothing happens
    EXPECT_EQ(value, 7);
  }
  // The other half of the rule: a type that does have a record, released with null.
  notifyRecords::release(net_notify_error, nullptr);
}

// The manager is built without client or plugins, so handing out and taking back records must not
// depend on either. A type without a record gives null, and giving that null back is allowed, even
// under the number -1.
TEST(notifyRecords, TheNetworkManagerHandsOutAndTakesBackTheSameRecords) {
  netMgr net(nullptr, nullptr);
  void* record = net.getNotifyData(net_notify_groupRefresh);
  ASSERT_NE(record, nullptr);
  net.freeNotifyData(net_notify_groupRefresh, record);
  EXPECT_EQ(net.getNotifyData(net_download_file), nullptr);
  net.freeNotifyData(net_download_file, nullptr);
  net.freeNotifyData(-1, nullptr);
}

}  // namespace
