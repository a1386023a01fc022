// userLogic: the simple search - the cached contacts and groups (local) or
// the server's five result lists.
#include "cacheMgr/cacheMgr.h"
#include "cmd/recBuddy.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"
#include "userLogic/userHeadImage.h"
#include "userLogic/userLogic.h"

namespace imsdk {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

// The type byte: the high half chooses the place, the low half the lists.
const int kLocalSearch = 0x10;
// Used for the server search only; localSearch makes no remote call and leaves before this is
// needed.
const remoteOp kSimpleSearch = copyCodeOp(net_cmd_simpleSearchBuddy, LogTagUser,
                                          "net_cmd_simpleSearchBuddy conmunication fail!");
// Half value 0 selects every list, 1 users, 2 groups and 3 enterprises. Type 0x12 is thus a local
// search for groups and 0x02 the same on the server. A value above 3 matches none of the three
// tests.
bool wantsUsers(int what) { return what == 0 || what == 1; }
bool wantsGroups(int what) { return what == 0 || what == 2; }
bool wantsEnterprise(int what) { return what == 0 || what == 3; }

st_smallUserBean userOf(const svc::SmallUserBean& s) {
  st_smallUserBean u;
  u.sex = s.sex;
  u.phoneNum = s.phoneNum;
  u.email = s.email;
  u.emails = s.emails;
  u.qqNum = s.qqNum;
  u.name = s.name;
  u.phoneNums = s.phoneNums;
  u.sign = s.sign;
  u.status = s.status;
  u.userID = s.userID;
  // Both image URLs are cut to file names here, so fillUsers has to take the full ones from the
  // server's record when it asks for the images.
  u.portraitURL = tools::getNameByUrl(s.portraitURL);
  u.oriPortraitURL = tools::getNameByUrl(s.oriPortraitURL);
  return u;
}

// A server group; info.pinyin carries the bulletin text.
st_groupBean groupOf(const svc::GroupInfo& g) {
  st_groupBean b;
  b.info.createTime = g.createTime;
  b.info.memberNums = g.groupMemberNum;
  b.info.level = g.groupLevel;
  b.info.groupID = g.groupID;
  b.info.createrID = g.createUser;
  b.info.relatedGroupID = g.relatedGroupID;
  b.info.relatedEnt = g.relatedEnterpriseID;
  b.info.name = g.groupName;
  b.info.pinyin = g.groupBulletin;
  b.info.icon = tools::getNameByUrl(g.groupIcon);
  b.isActive = g.groupActive;
  b.isSearch = g.groupSearch;
  b.brief = g.groupBrief;
  b.groupType = g.groupType;
  // The bulletin is given twice, here under its own name and above in info.pinyin. A change to one
  // has to consider readers of the other.
  b.bulletin = g.groupBulletin;
  b.chatImage = tools::getNameByUrl(g.groupBackgroundURL);
  return b;
}

st_entpriseInfo enterpriseOf(const svc::EnterpriseBean& e) {
  st_entpriseInfo i;
  i.enterpriseID = e.enterpriseID;
  i.fullName = e.fullName;
  i.shortName = e.shortName;
  i.keyWords = e.keyWords;
  i.sector = e.sector;
  i.sectorDetail = e.sectorDetail;
  i.type = e.type;
  i.provinceID = e.provinceID;
  i.cityID = e.cityID;
  i.areaID = e.areaID;
  i.address = e.address;
  i.postcode = e.postcode;
  i.phone = e.phone;
  i.fax = e.fax;
  i.email = e.email;
  i.homepage = e.homepage;
  i.introduction = e.introduction;
  // Passed on as the full address, unlike the user and group images, which are reduced to file
  // names.
  i.logUrl = e.logUrl;
  i.status = e.status;
  i.creationDate = e.creationDate;
  i.updatedDate = e.updatedDate;
  return i;
}

// The application's configuration map is moved out of the result.
void fillApp(svc::SmallEntAppInfo& a, st_entAppinfo& app) {
  app.appSign = a.appSign;
  app.appName = a.appName;
  app.appIcon = a.appIcon;
  app.appID = a.appID;
  app.appHomeUrl = a.appHomeUrl;
  app.entID = a.entID;
  app.entName = a.entName;
  app.appSecret = a.appSecret;
  app.appToken = a.appToken;
  // The swap avoids copying the map and is the reason why a is not const. The target is a freshly
  // sized entry, so the result's map is left empty and must not be read afterwards.
  app.configItems.swap(a.configItems);
}

void fillUsers(IlogicMgr* logic, const ap::SearchResult& result, resp_SearchResult& resp) {
  for (const svc::SmallUserBean& s : result.sub) {
    resp.vtub.push_back(userOf(s));
    // Asks for the images while the full URLs are still at hand; the response entry added above
    // has only the names.
    askHeadImages(logic, s.userID, s.portraitURL, s.oriPortraitURL);
  }
}

void fillGroups(const ap::SearchResult& result, resp_SearchResult& resp) {
  // The server sends two separate group lists, and each goes to its own response list:
  // organisation groups to vtOrgroup, the others to vtgroup.
  for (const ap::orgGroupInfo& g : result.groups) {
    st_orGroupinfo o;
    o.groupid = g.groupid;
    o.groupname = g.groupname;
    o.orgname = g.orgname;
    resp.vtOrgroup.push_back(o);
  }
  for (const svc::GroupInfo& g : result.gi) resp.vtgroup.push_back(groupOf(g));
}

void fillEnterprise(ap::SearchResult& result, resp_SearchResult& resp) {
  // Writes by index, so resp.vtEntApp must already have at least as many entries as result.seai.
  // simple_search sizes it before calling.
  for (size_t i = 0; i < result.seai.size(); ++i) fillApp(result.seai[i], resp.vtEntApp[i]);
  for (const svc::EnterpriseBean& e : result.eb) resp.vtent.push_back(enterpriseOf(e));
  for (const ap::orgUserInfo& u : result.users) {
    st_orgUserinfo o;
    o.userid = u.userid;
    o.name = u.name;
    o.phonenumbers = u.phonenumbers;
    o.emails = u.emails;
    o.orgname = u.orgname;
    resp.vtorgUser.push_back(o);
  }
}

}  // namespace

int userLogic::simple_search(void* request, void* response) {
  auto& req = *static_cast<req_simpleSearch*>(request);
  auto* resp = static_cast<resp_SearchResult*>(response);
  // The mask keeps the high half: 0x12 & 0xF0 is 0x10, which stays local. Any other high half,
  // such as 0x00 or 0x20, goes to the server.
  if ((req.type & 0xF0) == kLocalSearch) return localSearch(request, response);

  st_simpleSearchBuddy param;
  param.sep.__set_area(req.area);
  param.sep.__set_keyword(req.keyword);
  ap::SearchResult result;
  // Only a call that did not complete returns -1. A refusal goes on and returns 0, so the host
  // finds the server's code in the response.
  if (!runRemote(_plogic, kSimpleSearch, param, result, resp).done) return -1;
  resp->what = result.what;
  // Has to come before fillEnterprise, which fills these entries in place instead of appending
  // them.
  resp->vtEntApp.resize(result.seai.size());
  // Only the low half is left, so the list tests work the same for a local and a server search.
  int what = req.type & 0x0F;
  if (wantsUsers(what)) fillUsers(_plogic, result, *resp);
  if (wantsGroups(what)) fillGroups(result, *resp);
  if (wantsEnterprise(what)) fillEnterprise(result, *resp);
  return 0;
}

// Searches the cache only and covers users and groups. There is no local enterprise list, so type
// 0x13 returns 0 and adds nothing.
int userLogic::localSearch(void* request, void* response) {
  auto& req = *static_cast<req_simpleSearch*>(request);
  auto* resp = static_cast<resp_SearchResult*>(response);
  int what = req.type & 0x0F;
  std::string keyword = req.keyword;
  if (wantsUsers(what)) {
    std::vector<st_buddyBean> buddies;
    _cache->searchBuddy(keyword, buddies);
    for (const st_buddyBean& b : buddies) {
      // The cached contact supplies only sex, name, ID and image name here. The other fields, such
      // as phones and emails, stay as constructed, unlike in a server result.
      st_smallUserBean u;
      u.sex = static_cast<int8>(b.info.sex);
      u.name = b.info.name;
      u.userID = b.info.userid;
      // Only the file name is passed on, and no image is requested here, in contrast to fillUsers.
      u.portraitURL = tools::getNameByUrl(b.info.avatar);
      resp->vtub.push_back(u);
    }
  }
  if (wantsGroups(what)) {
    std::vector<st_dbGroupBean> groups;
    _cache->searchGroup(keyword, groups);
    for (const st_dbGroupBean& g : groups) {
      // A local group carries just name, icon and ID, so the host must not expect a bulletin or
      // member count as from groupOf.
      st_groupBean b;
      b.info.name = g.groupName;
      b.info.icon = tools::getNameByUrl(g.groupIcon);
      b.info.groupID = g.groupID;
      resp->vtgroup.push_back(b);
    }
  }
  // Finding nothing is no error: the lists simply get no new entries and the return value is still
  // 0.
  return 0;
}

}  // namespace imsdk
