// A typed-in list of command numbers with the record type the factory
// makes for each in each direction. Shared by the table's tests and the
// pools' tests.
#ifndef IMSDK_TESTS_CMD_CMDTABLEROWS_H
#define IMSDK_TESTS_CMD_CMDTABLEROWS_H

#include <typeinfo>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"

namespace imsdk {
namespace cmdrows {

// Pairs command numbers with two checks, one for each direction, so that a test can ask whether
// the record a factory made has the expected type. A test walks kRows, asks g_cmdData_func for the
// number's request and response, and hands the results to req and resp. The checks look at the
// pointer and release nothing, so the caller still has to give the record back through
// g_cmdData_free. The list has gaps (there is no row for 19), so passing every row does not cover
// the whole table.
typedef bool (*recCheck)(void* record);

// For a direction that has no record: null is the pass, and a record made where none is listed
// fails. Row 6 uses it for the request, while its response must be a resp_buddyList.
inline bool none(void* record) { return record == nullptr; }

// Matches the exact dynamic type, not the family: a record of a derived type fails
// is<_sdkcmd_base>, so row 87 demands a plain base request. This needs _sdkcmd_base to be
// polymorphic, as typeid would otherwise see the static type. The address must also be valid as a
// _sdkcmd_base*, because the void pointer is cast straight to it.
template <class T>
inline bool is(void* record) {
  // The null test has to come first: typeid on a dereferenced null pointer to a polymorphic class
  // throws std::bad_typeid, which would end the test instead of failing the check.
  return record != nullptr && typeid(*static_cast<_sdkcmd_base*>(record)) == typeid(T);
}

struct row {
  // The number is stored in the row because the gaps make it differ from the array index: kRows[0]
  // is command 1.
  unsigned short cmd;
  // Applied to the record made with the request flag true.
  recCheck req;
  // Applied to the record made with the flag false. Swapping the two columns would go unnoticed in
  // rows that name one type twice, such as 1 and 3.
  recCheck resp;
};

// Number -> request record, response record, as the command list gives
// them ("same type" rows name the response type twice).
const row kRows[] = {
    {1, is<resp_upgrade>, is<resp_upgrade>},
    {2, is<req_LoginParamBean>, is<resp_LoginResultBean>},
    {3, is<resp_commonResult>, is<resp_commonResult>},
    {4, is<req_verifyImg>, is<resp_verifyImg>},
    {5, is<req_LoginParamBean>, is<resp_LoginResultBean>},
    {6, none, is<resp_buddyList>},
    {7, is<req_offlineLogin>, is<resp_commonResult>},
    {8, none, is<resp_commonResult>},
    {9, is<req_regParam1>, is<resp_regResult1>},
    {10, is<req_regParam2>, is<resp_regResult2>},
    {11, is<req_regParam1>, is<resp_regResult1>},
    {12, is<req_regParam2>, is<resp_regResult2>},
    {13, is<req_setMySelf>, is<resp_commonResult>},
    {14, none, is<resp_getMyself>},
    {15, is<req_opUser>, is<resp_commonResult>},
    {16, is<req_Changepw>, is<resp_commonResult>},
    {17, is<req_getBuddyOnline>, is<resp_getBuddyOnlineResult>},
    {18, is<req_onlineState>, is<resp_commonResult>},
    {23, is<req_getHiddenAccountNew>, is<resp_getHiddenAccountNew>},
    {24, is<req_addBuddyRequest>, is<resp_commonResult>},
    {25, is<req_addBuddyResponse>, is<resp_commonResult>},
    {28, is<req_getUserFromID>, is<resp_getUserFromID>},
    {29, is<req_simpleSearch>, is<resp_SearchResult>},
    {30, none, is<resp_reContactList>},
    {40, none, is<resp_present>},
    {44, none, is<resp_operBuddy>},
    {45, none, is<resp_operUser>},
    {58, is<req_getBuddyInfo>, is<resp_getBuddyInfo>},
    {59, none, is<resp_UpdateHeadImg>},
    {60, is<req_setHeadImg>, is<resp_setHeadImg>},
    {61, is<req_getBuddyVerifyType>, is<resp_getBuddyVerifyType>},
    {81, is<req_setTokenAndOlState>, is<resp_commonResult>},
    {82, is<req_setOLtype>, is<resp_commonResult>},
    {87, is<_sdkcmd_base>, is<resp_pwRuleResult>},
    {89, none, is<resp_commonResult>},
    {90, none, is<resp_commonResult>},
    {94, is<req_setNoDisturbMode>, is<resp_commonResult>},
    {95, is<_sdkcmd_base>, is<resp_getNoDisturbMode>},
    {96, is<req_setUserToTargetSwitch>, is<resp_commonResult>},
    {97, is<req_getUserToTargetSwitch>, is<resp_getUserToTargetSwitch>},
    {104, is<req_delReContact>, is<resp_commonResult>},
    {108, is<req_localSetting>, is<resp_localSetting>},
    {109, is<resp_netNotifyer>, is<resp_netNotifyer>},
    {110, is<req_LoginParamBean>, is<resp_commonResult>},
    {111, is<resp_commonResult>, is<resp_commonResult>},
    {113, is<req_setHiddenAccountNew>, is<resp_HiddenPWDResult>},
    {114, is<req_deleteHiddenAccountNew>, is<resp_HiddenPWDResult>},
    {115, is<req_verifyHiddenInfo>, is<resp_HiddenPWDResult>},
    {116, is<req_resetHiddenPWD>, is<resp_commonResult>},
    {119, is<req_PersonalData>, is<resp_commonResult>},
    {120, is<req_PersonalData>, is<resp_PersonalData>},
    {123, none, is<resp_commonResult>},
    {124, is<req_addToBWlist>, is<resp_commonResult>},
    {125, is<req_removeFromBWlist>, is<resp_commonResult>},
    {126, is<req_getBWlist>, is<resp_getBWlist>},
    {130, is<req_setUserSetting>, is<resp_commonResult>},
    {131, is<req_getUserSetting>, is<resp_commonResult>},
    {141, is<req_authenticationParam>, is<resp_authenticationResult>},
    {142, is<req_authenticationServerCode>, is<resp_commonResult>},
    {143, is<req_MultiOpSTParam>, is<resp_commonResult>},
    {144, is<req_postContact>, is<resp_postContactResult>},
    {145, is<req_shareOption>, is<resp_commonResult>},
    {146, is<req_sharedType>, is<resp_commonListResult>},
    {147, is<req_personDefinitionParam>, is<resp_commonResult>},
    {148, is<req_getPersonDef>, is<resp_getPersonDefinitionResult>},
    {149, is<req_queryExtendedField>, is<resp_queryExtendedField>},
    {152, none, is<resp_bkImgUpdate>},
    {157, none, is<resp_getP2pUser>},
    {158, none, is<resp_P2pUserStatusChg>},
};

}  // namespace cmdrows
}  // namespace imsdk

#endif
