// The typed-in oracle of the command table: for each of the 160 host
// command numbers, the record type its factory makes in each direction.
// Shared by the table's own tests and by the pools' tests.
#ifndef IMSDK_TESTS_CMD_CMDMATRIX_H
#define IMSDK_TESTS_CMD_CMDMATRIX_H

#include <string>
#include <typeinfo>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recApp.h"
#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recFile.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "cmd/recSysMsg.h"

namespace imsdk {
namespace cmdoracle {

// The record a factory should make: none, or exactly type T (checked with
// the dynamic type, so a base where a derived record is due fails).
struct expect {
  // Points at the object that typeid yields, which lives until the program ends, so entries can be
  // copied freely and nothing has to free it. Compare the objects pointed to and not the pointers:
  // the language does not promise that two typeid expressions for one type give the same address.
  const std::type_info* type;  // null: no record
};
// Stands for a direction in which the factory must return null. It is a strict expectation and not
// a wildcard: a factory that makes some record where kNone is entered fails in matches().
const expect kNone = {nullptr};
// Turns a record type into an expectation at compile time, so a type that is renamed or removed
// breaks the build of the table instead of quietly changing what it checks. T must be a complete
// class here, which is why the record headers are included above. No record is created;
// is<resp_Progress>() just notes the type.
template <class T>
expect is() {
  return expect{&typeid(T)};
}

// One command with what its factories must make in both directions. The two expectations are
// independent: command 2 has different records for request and response, command 3 has
// resp_commonResult in both, command 39 has a response record alone, and command 20 has none at
// all.
struct entry {
  // Repeats the row's position, as the rows run from 0 to 159 without gaps: kTable[21].cmd is 21.
  // Keep it so when rows are added, so that a lookup by index and a lookup by number give the same
  // row.
  unsigned short cmd;
  // kNone where the command takes no record from the request side, as with 6 or 14, which still
  // have a response. Rows 87 and 95 expect a plain _sdkcmd_base, so there the base itself is the
  // right answer and a derived record would be wrong.
  expect req;
  // In this table a row without a response record has no request record either; the reverse does
  // not hold, as 39 and 40 show.
  expect resp;
};

// One row per number from 0 to 159: request record, response record.
// "Same type" entries name the response type twice; empty entries have
// none in both directions.
const entry kTable[] = {
    {0, is<resp_Progress>(), is<resp_Progress>()},
    {1, is<resp_upgrade>(), is<resp_upgrade>()},
    {2, is<req_LoginParamBean>(), is<resp_LoginResultBean>()},
    {3, is<resp_commonResult>(), is<resp_commonResult>()},
    {4, is<req_verifyImg>(), is<resp_verifyImg>()},
    {5, is<req_LoginParamBean>(), is<resp_LoginResultBean>()},
    {6, kNone, is<resp_buddyList>()},
    {7, is<req_offlineLogin>(), is<resp_commonResult>()},
    {8, kNone, is<resp_commonResult>()},
    {9, is<req_regParam1>(), is<resp_regResult1>()},
    {10, is<req_regParam2>(), is<resp_regResult2>()},
    {11, is<req_regParam1>(), is<resp_regResult1>()},
    {12, is<req_regParam2>(), is<resp_regResult2>()},
    {13, is<req_setMySelf>(), is<resp_commonResult>()},
    {14, kNone, is<resp_getMyself>()},
    {15, is<req_opUser>(), is<resp_commonResult>()},
    {16, is<req_Changepw>(), is<resp_commonResult>()},
    {17, is<req_getBuddyOnline>(), is<resp_getBuddyOnlineResult>()},
    {18, is<req_onlineState>(), is<resp_commonResult>()},
    {19, is<req_sendMessage>(), is<resp_sendMessage>()},
    {20, kNone, kNone},
    {21, is<req_setMsgReaded>(), is<resp_commonResult>()},
    {22, is<req_getFileInfos>(), is<resp_getFileInfos>()},
    {23, is<req_getHiddenAccountNew>(), is<resp_getHiddenAccountNew>()},
    {24, is<req_addBuddyRequest>(), is<resp_commonResult>()},
    {25, is<req_addBuddyResponse>(), is<resp_commonResult>()},
    {26, kNone, kNone},
    {27, is<req_getMsgByType>(), is<resp_getMsgByType>()},
    {28, is<req_getUserFromID>(), is<resp_getUserFromID>()},
    {29, is<req_simpleSearch>(), is<resp_SearchResult>()},
    {30, kNone, is<resp_reContactList>()},
    {31, is<req_getHistoryMsg>(), is<resp_getHistoryMsg>()},
    {32, kNone, is<resp_getGroupList>()},
    {33, is<req_createGroup>(), is<resp_createGroup>()},
    {34, is<req_groupVerifyRequest>(), is<resp_commonResult>()},
    {35, is<req_groupInviteRequest>(), is<resp_commonResult>()},
    {36, kNone, kNone},
    {37, is<req_sendFiles>(), is<resp_sendFiles>()},
    {38, is<req_recvFiles>(), is<resp_recvFiles>()},
    {39, kNone, is<resp_msgBean>()},
    {40, kNone, is<resp_present>()},
    {41, kNone, kNone},
    {42, kNone, kNone},
    {43, kNone, kNone},
    {44, kNone, is<resp_operBuddy>()},
    {45, kNone, is<resp_operUser>()},
    {46, kNone, kNone},
    {47, kNone, kNone},
    {48, kNone, kNone},
    {49, kNone, is<resp_groupNotify>()},
    {50, kNone, is<resp_notifyTransGroup>()},
    {51, kNone, is<resp_groupMemberInfoRefresh>()},
    {52, kNone, is<resp_groupMembersRefresh>()},
    {53, kNone, kNone},
    {54, kNone, kNone},
    {55, kNone, kNone},
    {56, kNone, is<resp_msgList>()},
    {57, kNone, is<resp_msgList>()},
    {58, is<req_getBuddyInfo>(), is<resp_getBuddyInfo>()},
    {59, kNone, is<resp_UpdateHeadImg>()},
    {60, is<req_setHeadImg>(), is<resp_setHeadImg>()},
    {61, is<req_getBuddyVerifyType>(), is<resp_getBuddyVerifyType>()},
    {62, is<req_groupDelete>(), is<resp_commonResult>()},
    {63, is<req_groupTrans>(), is<resp_commonResult>()},
    {64, is<req_groupInfoUpdate>(), is<resp_commonResult>()},
    {65, is<req_groupCommonData>(), is<resp_getGroupMemList>()},
    {66, is<req_removeGroupMember>(), is<resp_commonResult>()},
    {67, is<req_groupCommonData>(), is<resp_getGroupInfo>()},
    {68, is<req_groupCommonData>(), is<resp_getGroupSet>()},
    {69, is<req_getMemberInfo>(), is<resp_getGroupMemberInfo>()},
    {70, is<req_setGroupMemberInfo>(), is<resp_commonResult>()},
    {71, is<req_setGroupShieldInfo>(), is<resp_commonResult>()},
    {72, is<req_getUrlInfo>(), is<resp_getUrlInfo>()},
    {73, is<req_faceToFaceJoin>(), is<resp_faceToFaceJoin>()},
    {74, is<req_sendImg>(), is<resp_sendImg>()},
    {75, is<req_recvImg>(), is<resp_recvImg>()},
    {76, is<req_setGroupSet>(), is<resp_commonResult>()},
    {77, kNone, is<resp_SysMsg>()},
    {78, is<req_getSysMsgList>(), is<resp_getSysMsgList>()},
    {79, is<req_setSysMsgReaded>(), is<resp_commonResult>()},
    {80, kNone, kNone},
    {81, is<req_setTokenAndOlState>(), is<resp_commonResult>()},
    {82, is<req_setOLtype>(), is<resp_commonResult>()},
    {83, kNone, kNone},
    {84, is<req_getFileList>(), is<resp_getFileList>()},
    {85, is<req_delGroupFiles>(), is<resp_commonResult>()},
    {86, is<req_groupVerifyRespons>(), is<resp_commonResult>()},
    {87, is<_sdkcmd_base>(), is<resp_pwRuleResult>()},
    {88, is<req_getGroupShieldInfo>(), is<resp_getGroupShieldInfo>()},
    {89, kNone, is<resp_commonResult>()},
    {90, kNone, is<resp_commonResult>()},
    {91, kNone, kNone},
    {92, kNone, kNone},
    {93, kNone, kNone},
    {94, is<req_setNoDisturbMode>(), is<resp_commonResult>()},
    {95, is<_sdkcmd_base>(), is<resp_getNoDisturbMode>()},
    {96, is<req_setUserToTargetSwitch>(), is<resp_commonResult>()},
    {97, is<req_getUserToTargetSwitch>(), is<resp_getUserToTargetSwitch>()},
    {98, kNone, kNone},
    {99, is<req_queryMarketApplication>(), is<resp_queryMarketApplication>()},
    {100, is<req_addOrDeleteApplication>(), is<resp_commonResult>()},
    {101, is<req_getInstalledApplication>(), is<resp_getInstalledApplication>()},
    {102, kNone, kNone},
    {103, kNone, kNone},
    {104, is<req_delReContact>(), is<resp_commonResult>()},
    {105, is<req_cancleExec>(), is<resp_commonResult>()},
    {106, kNone, kNone},
    {107, is<req_getAppinfo>(), is<resp_getAppInfo>()},
    {108, is<req_localSetting>(), is<resp_localSetting>()},
    {109, is<resp_netNotifyer>(), is<resp_netNotifyer>()},
    {110, is<req_LoginParamBean>(), is<resp_commonResult>()},
    {111, is<resp_commonResult>(), is<resp_commonResult>()},
    {112, kNone, kNone},
    {113, is<req_setHiddenAccountNew>(), is<resp_HiddenPWDResult>()},
    {114, is<req_deleteHiddenAccountNew>(), is<resp_HiddenPWDResult>()},
    {115, is<req_verifyHiddenInfo>(), is<resp_HiddenPWDResult>()},
    {116, is<req_resetHiddenPWD>(), is<resp_commonResult>()},
    {117, is<req_transferOuterMsgDb>(), is<resp_commonResult>()},
    {118, is<req_downloadFile>(), is<resp_commonResult>()},
    {119, is<req_PersonalData>(), is<resp_commonResult>()},
    {120, is<req_PersonalData>(), is<resp_PersonalData>()},
    {121, is<req_msgGlobalSearch>(), is<resp_msgGlobalSearch>()},
    {122, is<req_msgDetailSearch>(), is<resp_msgDetailSearch>()},
    {123, kNone, is<resp_commonResult>()},
    {124, is<req_addToBWlist>(), is<resp_commonResult>()},
    {125, is<req_removeFromBWlist>(), is<resp_commonResult>()},
    {126, is<req_getBWlist>(), is<resp_getBWlist>()},
    {127, is<req_getAppointMsg>(), is<resp_getAppointMsg>()},
    {128, is<req_delMsg>(), is<resp_commonResult>()},
    {129, is<req_chatTop>(), is<resp_commonResult>()},
    {130, is<req_setUserSetting>(), is<resp_commonResult>()},
    {131, is<req_getUserSetting>(), is<resp_commonResult>()},
    {132, is<req_msgImport>(), is<resp_commonResult>()},
    {133, kNone, is<resp_faceJoinGroup>()},
    {134, kNone, is<resp_exitFaceJoinGroup>()},
    {135, kNone, is<resp_createFaceGroupSuccess>()},
    {136, kNone, is<resp_faceJoinGroup>()},
    {137, kNone, is<resp_exitFaceJoinGroup>()},
    {138, kNone, is<resp_createFaceGroupSuccess>()},
    {139, is<req_delDelayMsg>(), is<resp_commonResult>()},
    {140, is<req_updateDelayMsg>(), is<resp_commonResult>()},
    {141, is<req_authenticationParam>(), is<resp_authenticationResult>()},
    {142, is<req_authenticationServerCode>(), is<resp_commonResult>()},
    {143, is<req_MultiOpSTParam>(), is<resp_commonResult>()},
    {144, is<req_postContact>(), is<resp_postContactResult>()},
    {145, is<req_shareOption>(), is<resp_commonResult>()},
    {146, is<req_sharedType>(), is<resp_commonListResult>()},
    {147, is<req_personDefinitionParam>(), is<resp_commonResult>()},
    {148, is<req_getPersonDef>(), is<resp_getPersonDefinitionResult>()},
    {149, is<req_queryExtendedField>(), is<resp_queryExtendedField>()},
    {150, is<req_setUserGroupImage>(), is<resp_commonResult>()},
    {151, is<req_getUserGroupImage>(), is<resp_commonResult>()},
    {152, kNone, is<resp_bkImgUpdate>()},
    {153, is<req_queryEmoticon>(), is<resp_queryEmoticon>()},
    {154, is<req_singleQueryEmoticonPackage>(), is<resp_singleQueryEmoticonPackage>()},
    {155, is<req_pageQueryEmoticon>(), is<resp_pageQueryEmoticon>()},
    {156, is<req_addOrDeleteCustomEmoticon>(), is<resp_addOrDeleteCustomEmoticon>()},
    {157, kNone, is<resp_getP2pUser>()},
    {158, kNone, is<resp_P2pUserStatusChg>()},
    {159, kNone, is<resp_commonResult>()},
};

// A message naming what a record is, for failures.
inline std::string what(void* record) {
  // Has to come before the typeid below: applied to a dereferenced null pointer of a polymorphic
  // class, typeid throws std::bad_typeid, and the failure message would be lost to an exception.
  if (record == nullptr) return "no record";
  // Dereferencing makes typeid look at the object, so for a polymorphic base the text names the
  // record really made and not _sdkcmd_base. The spelling of name() is up to the compiler and may
  // be mangled, so use it for reading and do not compare against it. The cast from void requires
  // that the pointer was a _sdkcmd_base pointer, or shares its address, when it became void.
  return typeid(*static_cast<_sdkcmd_base*>(record)).name();
}

// Checks one direction of one command, given what its factory returned. The record is just looked
// at and stays the caller's to release, whatever the result.
inline bool matches(const expect& e, void* record) {
  // With no record expected, null is the one right answer. Returning here also keeps the null type
  // from being dereferenced in the next line.
  if (e.type == nullptr) return record == nullptr;
  // The null test runs first, so a missing record gives false instead of an exception from typeid.
  // Equality is exact and ignores inheritance: for command 21 a request that is a bare
  // _sdkcmd_base fails against req_setMsgReaded, and so would a class derived from
  // req_setMsgReaded. This relies on the base having a virtual function; without one typeid would
  // report _sdkcmd_base for whatever record is passed.
  return record != nullptr && typeid(*static_cast<_sdkcmd_base*>(record)) == *e.type;
}

}  // namespace cmdoracle
}  // namespace imsdk

#endif
