// The requests the plug-in hands to the host's network layer
// (IPluginSlot::sendToServer) for the enterprise directory: the session
// ticket alone (getEnterpriseListByUser, 63) or a ticket record - the
// ticket first, then the call's arguments in order - for the other three.
// Their layout is the contract with the network layer. Plain structures
// with every member value-initialised; built on the caller's stack.
#ifndef IMSDK_PLUGIN_ZUJSERVERPARAMS_H
#define IMSDK_PLUGIN_ZUJSERVERPARAMS_H

#include "ap_types.h"
#include "aphead_types.h"
#include "common/imTypes.h"

namespace imsdkzuj {

// getVisibleOrgUsers (64)
struct st_zujOrgUsersParam {
  ::com::yox::im::ap::SessionTicket st{};
  int64 enterpriseID{0};
  int64 orgID{0};
};

// queryEnterpriseUserlist (65)
struct st_zujUserQueryParam {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::EnterpriseUserQueryParam queryParam{};
};

// getEntOrgsTimestamp (66)
struct st_zujEntParam {
  ::com::yox::im::ap::SessionTicket st{};
  int64 enterpriseID{0};
};

}  // namespace imsdkzuj

#endif
