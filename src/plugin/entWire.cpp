// entWire: wire-to-record conversions of the enterprise directory.
#include "plugin/entWire.h"

namespace imsdkzuj {

using com::yox::im::service::EnterpriseBean;
using com::yox::im::service::EnterpriseUserBean;
using com::yox::im::service::OrganizationBean;

// The bean's presence flags are not consulted, so a caller cannot tell a field the server left out
// from one it sent as zero: status 0 may mean either. A field added to the record needs its own
// line here, or it keeps its default.
st_entpriseInfo enterpriseOf(const EnterpriseBean& b) {
  st_entpriseInfo e;
  e.enterpriseID = b.enterpriseID;
  e.fullName = b.fullName;
  e.shortName = b.shortName;
  e.keyWords = b.keyWords;
  e.sector = b.sector;
  e.sectorDetail = b.sectorDetail;
  e.type = b.type;
  e.provinceID = b.provinceID;
  e.cityID = b.cityID;
  e.areaID = b.areaID;
  e.address = b.address;
  e.postcode = b.postcode;
  e.phone = b.phone;
  e.fax = b.fax;
  e.email = b.email;
  e.homepage = b.homepage;
  e.introduction = b.introduction;
  e.logUrl = b.logUrl;
  e.status = b.status;
  e.creationDate = b.creationDate;
  e.updatedDate = b.updatedDate;
  return e;
}

st_organizationInfo organizationOf(const OrganizationBean& b) {
  st_organizationInfo o;
  o.orgID = b.OrgID;
  o.enterpriseID = b.enterpriseID;
  o.orgName = b.orgName;
  o.orgCode = b.orgCode;
  o.leaf = b.leaf;
  o.parentOrgID = b.parentOrgID;
  o.remark = b.remark;
  o.orderNum = b.orderNum;
  o.branchID = b.branchID;
  o.departID = b.departID;
  o.departLevel = b.departLevel;
  // Both counts are the server's figures as sent; nothing here checks them against the children
  // fetched.
  o.subOrgNum = b.subOrgNum;
  o.subUserNum = b.subUserNum;
  o.isHidden = b.isHidden;
  return o;
}

st_entpriseUserInfo entUserOf(const EnterpriseUserBean& b) {
  st_entpriseUserInfo u;
  u.userID = b.userID;
  u.enterpriseID = b.enterpriseID;
  u.orgID = b.orgID;
  u.roleID = b.roleID;
  u.enName = b.Enname;
  u.duty = b.duty;
  u.enMail = b.Enmail;
  u.enMobile = b.Enmobile;
  u.status = b.status;
  u.orderNum = b.orderNum;
  u.newOrgID = b.newOrgID;
  u.orgName = b.orgName;
  u.extend = b.extend;
  u.accountName = b.accountName;
  return u;
}

// Both values are read from the slot at the moment of the call, so a ticket kept across a new
// login would still hold the old session.
com::yox::im::ap::SessionTicket sessionTicketOf(imsdk::IPluginSlot* slot) {
  com::yox::im::ap::SessionTicket st;
  // The Thrift setters raise the __isset flag along with the value; after a plain assignment an
  // optional field would be left out on writing.
  st.__set_sessionID(slot->getSessionID());
  st.__set_ticket(slot->getTicket());
  return st;
}

}  // namespace imsdkzuj
