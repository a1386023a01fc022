// Result codes of the engine: the `code` of every response record. Positive
// values are the server's own codes, passed through unchanged; the codes from
// err_sdk_start on are the engine's own and read as negative numbers.
#ifndef IMSDK_CORE_ERRCODE_H
#define IMSDK_CORE_ERRCODE_H

#include "common/imTypes.h"

namespace imsdk {

// The engine codes are given as their 32-bit patterns; as signed values they
// are negative, which is what generic readers of `code` test for.
#define IM_SDK_ERR(n) static_cast<int32>(0xFF000000u + (n))

enum enErrCode : int32 {
  err_net = -1,  // the remote call failed in transport
  err_ok = 0,
  err_logined = 113,
  err_cookie_Expire = 115,
  err_lock_verfiyimg = 117,
  err_sessionLost = 1101,
  err_verfiyimg = 1102,
  err_needChgPassWord = 1303,
  err_forbid = 1304,

  err_sdk_start = IM_SDK_ERR(0x00),  // first engine code; never a result
  err_sdk_openDbFailed = IM_SDK_ERR(0x01),
  err_sdk_srvUpdate = IM_SDK_ERR(0x02),
  err_sdk_cancle = IM_SDK_ERR(0x03),
  err_sdk_param = IM_SDK_ERR(0x04),
  err_sdk_rcNoexsit = IM_SDK_ERR(0x05),
  err_sdk_dbNoAccess = IM_SDK_ERR(0x06),
  err_sdk_dbUpdate = IM_SDK_ERR(0x07),
  err_sdk_dbupdateFail = IM_SDK_ERR(0x08),
  err_sdk_rcOverdue = IM_SDK_ERR(0x0A),
  err_sdk_tooOften = IM_SDK_ERR(0x0B),
  err_sdk_muchOtherEntMem = IM_SDK_ERR(0x0D),
  err_sdk_transferGroupToOtherEnt = IM_SDK_ERR(0x0E),
  err_sdk_setOtherEntMemToAdmin = IM_SDK_ERR(0x0F),
  err_setMsgreaded_invalidMsgid = IM_SDK_ERR(0x10),
  err_sdk_paramInvalidat = IM_SDK_ERR(0x11),
  err_sdk_srvCertInvalidat = IM_SDK_ERR(0x12),
  err_sdk_mustNetLogin = IM_SDK_ERR(0x13),
  err_sdk_olLoginPwInvalidat = IM_SDK_ERR(0x14),
  err_sdk_noAchieve = IM_SDK_ERR(0x15),
  err_sdk_offLineLoginStatus = IM_SDK_ERR(0x16),
  err_sdk_notHasp2p = IM_SDK_ERR(0x17),
  err_sdk_notp2pUser = IM_SDK_ERR(0x18),
  err_sdk_p2pClose = IM_SDK_ERR(0x19),
  err_sdk_p2pNotReach = IM_SDK_ERR(0x1A),
  err_sdk_p2pUnAcessable = IM_SDK_ERR(0x1B),
  err_sdk_erroCmd = IM_SDK_ERR(0x1C),  // the C interface cannot convert it
  // A synchronous call made on the thread that runs the client's callback,
  // which alone could deliver its answer: refused, nothing sent.
  err_sdk_syncInCallback = IM_SDK_ERR(0x1D),
  // A worker channel of the running client was full: the command was not
  // taken, nothing was sent; it may be sent again later.
  err_sdk_busy = IM_SDK_ERR(0x1E),
  // A list the server named passed one of the synchronisation's bounds:
  // what was stored before it stays, nothing past it was taken.
  err_sdk_syncBound = IM_SDK_ERR(0x1F),
  // A message the engine could not take back: a request it would send is
  // larger than the largest reply it reads (refused before anything is
  // sent), or a reply was larger than that (its long texts left out; a
  // message told so has no text).
  err_sdk_tooLarge = IM_SDK_ERR(0x20),
  // A login of a user whom another client of this process (the same root)
  // has signed in: each user's files have one writer. Not signed in here;
  // the other client's session stands.
  err_sdk_userFilesInUse = IM_SDK_ERR(0x21),
  // The settings file (public/imsys.db, shared by every process of the
  // root) did not take a write or give a read: another process held it
  // past the bound of dbSysConfig::kWaitMs, or it cannot be opened (the
  // day log says which). Nothing was stored, nothing read; a logout so
  // answered leaves its ticket's removal owed.
  err_sdk_settingsFile = IM_SDK_ERR(0x22),
};

#undef IM_SDK_ERR

}  // namespace imsdk

#endif
