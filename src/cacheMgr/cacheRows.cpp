// cacheRows: record <-> row conversions of the own user and the buddies.
#include "cacheMgr/cacheRows.h"

namespace imsdk {
namespace cacherow {

namespace {

dbrow::st_tinyUserBean toRow(const st_tinyUserBean& in) {
  dbrow::st_tinyUserBean r;
  r.sex = in.sex;
  r.timezone = in.timezone;
  r.userid = in.userid;
  r.birthday = in.birthday;
  r.name = in.name;
  r.pinyin = in.pinyin;
  r.avatar = in.avatar;
  r.srcAvatar = in.srcAvatar;
  r.sign = in.sign;
  r.area = in.area;
  r.nickID = in.nickID;
  r.phones = in.phones;
  r.emails = in.emails;
  return r;
}

st_tinyUserBean fromRow(const dbrow::st_tinyUserBean& in) {
  st_tinyUserBean r;
  r._set_sex(in.sex);
  r._set_timezone(in.timezone);
  r.userid = in.userid;
  r.isSet_userid = true;
  r._set_birthday(in.birthday);
  r._set_name(in.name);
  r.pinyin = in.pinyin;
  r.isSet_pinyin = true;
  r._set_avatar(in.avatar);
  r._set_srcAvatar(in.srcAvatar);
  r._set_sign(in.sign);
  r._set_area(in.area);
  r._set_nickID(in.nickID);
  r._set_phones(in.phones);
  r._set_emails(in.emails);
  return r;
}

}  // namespace

dbrow::st_userBean toRow(const st_userBean& in) {
  dbrow::st_userBean r;
  r.extend = in.extend;
  r.entExtend = in.entExtend;
  r.info = toRow(in.info);
  return r;
}

st_userBean fromRow(const dbrow::st_userBean& in) {
  st_userBean r;
  r.extend = in.extend;
  r.isSet_extend = true;
  r._set_entExtend(in.entExtend);
  r.info = fromRow(in.info);
  r.isSet_info = true;
  return r;
}

dbrow::st_buddyBean toRow(const st_buddyBean& in) {
  dbrow::st_buddyBean r;
  r.page = in.page;
  r.isstar = in.isstar;
  r.remark = in.remark;
  r.remarkPy = in.remarkPy;
  r.chatImage = in.chatImage;
  r.srvName = in.srvName;
  r.privateMsgPwd = in.privateMsgPwd;
  r.info = toRow(in.info);
  return r;
}

st_buddyBean fromRow(const dbrow::st_buddyBean& in) {
  st_buddyBean r;
  r.page = in.page;
  r.isstar = in.isstar;
  r.remark = in.remark;
  r.remarkPy = in.remarkPy;
  r.chatImage = in.chatImage;
  r.srvName = in.srvName;
  r.privateMsgPwd = in.privateMsgPwd;
  r.info = fromRow(in.info);
  return r;
}

std::vector<dbrow::st_buddyBean> toRows(const std::vector<st_buddyBean>& in) {
  std::vector<dbrow::st_buddyBean> out;
  out.reserve(in.size());
  for (const st_buddyBean& b : in) out.push_back(toRow(b));
  return out;
}

}  // namespace cacherow
}  // namespace imsdk
