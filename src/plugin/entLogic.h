// entLogic: the enterprise directory - a local copy of the signed-in
// user's enterprises, organisation tree and enterprise users in "zuj.db",
// started at login, refreshed after the host's post-login synchronisation
// by comparing per-organisation timestamps with the server's, dropped when
// the user belongs to no enterprise - and the queries on it: the
// organisation browser (11015), the server's user query (11016), local
// user and organisation look-ups (11024, 11025), and the names and hits it
// adds to the host's recent contacts (30) and local search (29).
// Built on the stack per operation; its state lives in the plug-in object
// (enterprise id, old and new organisation timestamps). Logs under "ent".
#ifndef IMSDK_PLUGIN_ENTLOGIC_H
#define IMSDK_PLUGIN_ENTLOGIC_H

#include <map>
#include <string>
#include <vector>

#include "cmd/recEntValue.h"
#include "core/IPlugin.h"
#include "plugin/recEnt.h"

namespace imsdkzuj {

using imsdk::IPlugin;
using imsdk::st_orGroupinfo;
using imsdk::st_orgUserinfo;

class zuj_plugin;

class entLogic {
 public:
  explicit entLogic(IPlugin* plugin);

  // ---- synchronisation ----------------------------------------------------
  // After a login answered with code 0: the enterprise id and the old
  // organisation timestamps from "zuj.db". False only when im_enterprise
  // cannot be read.
  bool initEntIDandOrgTmp();
  // The host's enterprise initialisation event: refresh the directory of
  // entID, or drop it when entID is 0. The refresh works in the user's
  // files that are open when it begins, one organisation at a time, and
  // stops once they closed. It holds the plug-in's files lock only around
  // each decision and store, checking the session there, never across a
  // call to the server.
  void init(int64 whiteListTS, int64 entID);
  // The first enterprise fetch when no enterprise id is known (none yet,
  // or -1 since the user left an enterprise) or the user moved to another
  // enterprise (whose directory replaces the dropped one), then the
  // server's organisation timestamps and the event 123. True when the
  // timestamps arrived.
  bool initEntIDandOrgTmp(int64 entID);
  // False only when the server could not be reached.
  bool getEnterpriseListByUser(std::vector<st_entpriseInfo>& list);
  bool getEntOrgsTimestamp(int64 entID, std::map<int64, int64>& stamps);
  // The new timestamp of orgID, 0 (logged) when unknown.
  int64 getNewOrgTs(int64 orgID);
  // The old timestamp of orgID, -1 when unknown.
  int64 getOldOrgTs(int64 orgID);
  // 1 when the old and new timestamps of orgID differ.
  int compareNewAndOld(int64 entID, int64 orgID);
  // Stores (entID, orgID, timestamp) for every entry; false when the
  // store failed.
  bool setDbOrgTS(int64 entID, const std::map<int64, int64>& stamps);
  // Fetches every organisation whose timestamp changed (all of them on a
  // first synchronisation). False when no new timestamps are known.
  bool getAllOrgsAndUsersBefore();
  // Drops im_entuser, im_org and im_orgtimstamp, and first im_enterprise
  // when withEnterprise is set.
  void dropAllEntTable(bool withEnterprise);
  // Drops the whole directory (all four tables) and forgets its
  // organisation timestamps.
  void dropDirectory();
  // Posts the stored enterprises as response 11014. True.
  bool sendEntstoUI();
  // Drops the directory (not the enterprises) when the host's white-list
  // timestamp is missing or differs from whiteListTS. True.
  bool initWhiteListTS(int64 whiteListTS);

  // ---- queries ------------------------------------------------------------
  // One organisation's children and users, from "zuj.db" or the server.
  // False only while the directory has no enterprise id yet.
  bool ent_getVisibleOrgUsers(req_getVisibleOrgUsers* request,
                              resp_getOrgUserAndChildNodes* response);
  // The server's answer for one organisation; true on code 0. Without an
  // answer the response's code is the call's failure code, -1 when the
  // network layer gave none.
  bool getVisibleOrgUsers(int64 enterpriseID, int64 orgID,
                          resp_getOrgUserAndChildNodes* response);
  bool ent_queryEnterpriseUserlist(req_queryEnterpriseUserlist* request,
                                   resp_queryEnterpriseUserlist* response);
  bool ent_qEnUS(req_qEnUS* request, resp_qEnUS* response);
  bool ent_getOrgInfo(req_getOrgInfo* request, resp_getOrgInfo* response);
  // The host's responses, changed in place as the host makes them (so the
  // names come from the user whose session made the response); data is the
  // response payload.
  bool reContactList(void* data);
  bool localSearch(void* data);
  // Organisations and users whose name, id (numeric key) or pinyin (other
  // keys) matches key; the number of hits.
  int searchOrgAndEntU(const std::string& key, std::vector<st_organizationInfo>& orgs,
                       std::vector<st_entpriseUserInfo>& users);

 private:
  // Stores a fetched organisation's children and its users (pinyin added),
  // the users replacing the ones stored for it, all in one transaction that
  // a failure undoes; then, when stored, its new timestamp.
  void storeFetched(int64 entID, int64 orgID, resp_getOrgUserAndChildNodes* response);
  // Whether orgID is to be fetched from the server rather than read from
  // "zuj.db" (logged when no new timestamps are known).
  bool mustFetch(int64 entID, int64 orgID);
  // Stores what the server answered for orgID: the root's children only,
  // any other organisation whole (storeFetched).
  void storeOrg(int64 entID, int64 orgID, resp_getOrgUserAndChildNodes* response);
  // One organisation of the refresh: decided and stored under the files
  // lock, fetched without it. False once the refresh's files closed.
  bool refreshOrg(int64 orgID);
  bool callServer(unsigned short netCmd, void* param, void* result);
  void postUpdateFinish();
  // The files the refresh began in have closed (it then stops, logged).
  bool syncStopped();
  void logStopped();

  zuj_plugin* m_plugin;
  // The files' session the refresh works in; 0 outside a refresh.
  unsigned int m_session;
};

}  // namespace imsdkzuj

#endif
