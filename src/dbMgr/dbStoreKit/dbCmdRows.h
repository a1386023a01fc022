// dbCmdRows: the value records of the command-record family that the
// account, contact and dictionary stores read and write (own profile,
// buddy, dictionary entry), as far as the stores touch them: the fields and
// their types, without presence flags. The stores name them through the
// namespace dbrow only, so that the command records themselves can take
// their place here with a using-declaration each.
#ifndef IMSDK_DBMGR_DBSTOREKIT_DBCMDROWS_H
#define IMSDK_DBMGR_DBSTOREKIT_DBCMDROWS_H

#include <string>
#include <vector>

#include "common/imTypes.h"

namespace imsdk {
namespace dbrow {

// A user's profile.
struct st_tinyUserBean {
  int32 sex = 0;
  int32 timezone = 0;
  int64 userid = 0;
  int64 birthday = 0;
  std::string name;
  std::string pinyin;
  std::string avatar;
  std::string srcAvatar;
  std::string sign;
  std::string area;
  std::string nickID;
  std::vector<std::string> phones;
  std::vector<std::string> emails;
};

// The signed-in user's own record.
struct st_userBean {
  std::string extend;
  std::string entExtend;
  st_tinyUserBean info;
};

// One buddy with the user's remark, star mark and list page.
struct st_buddyBean {
  int32 page = 0;
  int32 isstar = 0;
  std::string remark;
  std::string remarkPy;
  std::string chatImage;
  std::string srvName;
  std::string privateMsgPwd;
  st_tinyUserBean info;
};

// One entry of the enterprise's extended-field dictionary.
struct st_enterpriseDictionary {
  int32 id = 0;
  int32 parentId = 0;
  std::string dicValue;
  std::string dickey;
  std::string extend;
};

}  // namespace dbrow
}  // namespace imsdk

#endif
