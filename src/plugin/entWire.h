// entWire: the enterprise directory's wire structures turned into the
// plug-in's records, and the session ticket of its server calls.
#ifndef IMSDK_PLUGIN_ENTWIRE_H
#define IMSDK_PLUGIN_ENTWIRE_H

#include "ap_types.h"
#include "aphead_types.h"
#include "core/IPluginSlot.h"
#include "plugin/recEnt.h"

namespace imsdkzuj {

// Field by field; what the bean does not carry stays zero or empty.
st_entpriseInfo enterpriseOf(const com::yox::im::service::EnterpriseBean& bean);
// extend and the pinyin are not taken.
st_organizationInfo organizationOf(const com::yox::im::service::OrganizationBean& bean);
// enNamePy stays empty; bizStatus and userHead are not taken.
st_entpriseUserInfo entUserOf(const com::yox::im::service::EnterpriseUserBean& bean);

// The client's session id and ticket, both marked present.
com::yox::im::ap::SessionTicket sessionTicketOf(imsdk::IPluginSlot* slot);

}  // namespace imsdkzuj

#endif
