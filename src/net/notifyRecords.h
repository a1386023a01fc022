// notifyRecords: the records that carry pushed notifications (and the two
// peer-to-peer events) through the "notify" worker channel, one shape per
// notification type, as one table.
//
// make(type) hands out a fresh, default-constructed record of the type's
// shape (wire structures with every presence flag clear, plain values
// zero); release(type, record) destroys a record that make handed out for
// the same type. Types without a record (171 to 181, 183, anything outside
// 145 to 184) give null and release nothing. No pooling: every notification
// costs one allocation and one release. Stateless and lock-free.
#ifndef IMSDK_NET_NOTIFYRECORDS_H
#define IMSDK_NET_NOTIFYRECORDS_H

#include <cstdint>
#include <string>

#include "apnotify_types.h"
#include "cmd/serverParams.h"
#include "common/imTypes.h"
#include "net/netCmd.h"

// A peer-to-peer transfer request (notification 182): the offered file's
// text and three 64-bit values of the event that raised it.
struct st_p2pSendFileReq {
  std::string text;
  int64 value1{};
  int64 value2{};
  int64 value3{};
};

namespace imsdk {

// X(type, record): every notification type that carries a record.
#define IM_NOTIFY_RECORDS(X)                                                           \
  X(net_notify_msgStore, ::com::yox::im::service::MessageStorageBean)                  \
  X(net_notify_Present, ::com::yox::im::ap::PresentBean)                               \
  X(net_notify_buddyreqVerBox, ::com::yox::im::ap::BuddyReqVerifyboxBean)              \
  X(net_notify_respBuddy, ::com::yox::im::ap::BuddyRespVerifyboxBean)                  \
  X(net_notify_pushMessage, ::com::yox::im::ap::PushMessageBean)                       \
  X(net_notify_operateBuddy, ::com::yox::im::ap::OperateBuddyInfo)                     \
  X(net_notify_operateUser, ::com::yox::im::ap::OperateUserInfo)                       \
  X(net_notify_reqGroup, ::com::yox::im::ap::GroupReqBean)                             \
  X(net_notify_respGroup, ::com::yox::im::ap::GroupRespBean)                           \
  X(net_notify_adminRespGroupDone, ::com::yox::im::ap::GroupRespDoneBean)              \
  X(net_notify_groupRefresh, ::com::yox::im::ap::GroupRefreshBean)                     \
  X(net_notify_transferGroup, ::com::yox::im::ap::GroupTransferBean)                   \
  X(net_notify_groupMemberInfoRefresh, ::com::yox::im::ap::GroupMemberInfoRefreshBean) \
  X(net_notify_groupMembersRefresh, ::com::yox::im::ap::GroupMembersRefreshBean)       \
  X(net_notify_enterpriseRegisterMessage, ::com::yox::im::ap::EnterpriseRegisterBean)  \
  X(net_notify_transferMessage, ::com::yox::im::service::MessageStorageBean)           \
  X(net_notify_reqResource, ::com::yox::im::ap::ResourceBean)                          \
  X(net_notify_error, int32_t)                                                         \
  X(net_notify_PullOutSideGroupInfo, int64_t)                                          \
  X(net_notify_MessageStatusStatsInfo, ::com::yox::im::ap::MessageStatusStatsBean)     \
  X(net_notify_faceJoinGroup, ::com::yox::im::ap::FaceJoinGroupBean)                   \
  X(net_notify_exitFaceJoinGroup, ::com::yox::im::ap::ExitFaceJoinGroupBean)           \
  X(net_notify_createFaceGroupSuccess, ::com::yox::im::ap::CreateFaceGroupSuccessBean) \
  X(net_notify_faceAddBuddy, ::com::yox::im::ap::FaceJoinGroupBean)                    \
  X(net_notify_exitFaceAddBuddy, ::com::yox::im::ap::ExitFaceJoinGroupBean)            \
  X(net_notify_faceAddBuddyConfirmp, ::com::yox::im::ap::CreateFaceGroupSuccessBean)   \
  X(net_notify_p2pSendFileReq, st_p2pSendFileReq)                                      \
  X(net_cmd_p2pError, st_p2pError)

// notifyRecordOf<type>::type: the record of a notification type, for
// producers that fill it.
template <unsigned short Type>
struct notifyRecordOf;

#define IM_NOTIFY_RECORD_OF(number, record) \
  template <>                               \
  struct notifyRecordOf<number> {           \
    using type = record;                    \
  };
IM_NOTIFY_RECORDS(IM_NOTIFY_RECORD_OF)
#undef IM_NOTIFY_RECORD_OF

class notifyRecords {
 public:
  // A fresh record of the type, or null for a type without one.
  static void* make(unsigned short type);
  // Destroys a record made for the same type; null and types without a
  // record do nothing.
  static void release(unsigned short type, void* record);
  // The record's size in memory (the length its innerMsg carries); 0 for a
  // type without one.
  static int length(unsigned short type);
};

}  // namespace imsdk

#endif
