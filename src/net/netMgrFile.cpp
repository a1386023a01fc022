// netMgr's file-transfer hook: the commands that the network manager serves
// itself, outside the request lock - downloads (171), uploads (172), their
// cancel (174) and the peer-to-peer user list (180). The transfers are not
// served here: they are offered to the plug-ins as any call was before the
// request channel existed. The peer-to-peer list is not supported.
#include "cmd/serverParams.h"
#include "core/errCode.h"
#include "net/netCmd.h"
#include "net/netMgr.h"

namespace imsdk {

bool netMgr::isFileCmd(unsigned short cmd) {
  return cmd == net_download_file || cmd == net_upload_file || cmd == net_cancle_file ||
         cmd == net_cmd_getP2pUsers;
}

bool netMgr::sendFileCmd(unsigned short cmd, void* request, void* result) {
  if (cmd == net_cmd_getP2pUsers) {
    static_cast<st_p2pUsers*>(result)->code = err_sdk_notHasp2p;
    return true;
  }
  const bool served = m_plugins->onServer(static_cast<short>(cmd), request, result);
  m_plugins->postServer(cmd, result);
  return served;
}

}  // namespace imsdk
