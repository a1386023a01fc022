// The message tests' fixture: the feature-logic fixture (scripted network,
// real stores) with a chatLogic, and short ways to store, read and build
// messages and conversation marks.
#ifndef IMSDK_TESTS_CHATLOGIC_MESSAGEFIXTURE_H
#define IMSDK_TESTS_CHATLOGIC_MESSAGEFIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "chatLogic/chatLogic.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "logic/featureFixture.h"

namespace chattest {

using namespace imsdk;

// Conversation ids: a user and a group of the signed-in user's enterprise.
constexpr long long kPeer = 100002;
constexpr long long kGroup = 0x800001;
// The signed-in user of the feature fixture.
constexpr long long kMe = 100001;
// Another user, sender in group conversations.
constexpr long long kOtherSender = 100003;

class messageFixture : public logictest::featureFixture {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    st_userBean me;
    me.info.userid = kMe;
    cache()->setMyself(me, 1);
  }
  chatLogic& chat() {
    if (!m_chat) m_chat.reset(new chatLogic(ilogic()));
    return *m_chat;
  }
  // On the store sequence (onFiles): the conversation's stores and marks.
  DataStore* working(long long target) { return data()->create(eMessage, target); }
  DataStore* history(long long target) { return data()->create(eMessageBack, target); }
  dbMsghelper helper() { return dbMsghelper(cache()->getDbUtils()); }

  // A text message of the conversation target sent at id seconds.
  static st_dbMessageBean row(long long target, long long id, long long from = kPeer) {
    st_dbMessageBean m;
    m.targetID = target;
    m.toUserID = target;
    m.fromeUserID = from;
    m.msgID = id;
    m.time = id * 1000;
    m.msgType = 2;
    m.body = "{\"text\":\"message " + std::to_string(id) + "\"}";
    return m;
  }
  static std::vector<st_dbMessageBean> rows(long long target, long long first,
                                            long long last) {
    std::vector<st_dbMessageBean> out;
    for (long long id = first; id <= last; ++id) out.push_back(row(target, id));
    return out;
  }
  // Inserts msgs into the conversation's store of kind (eMessage: the
  // working set, eMessageBack: history).
  void put(eDataType kind, long long target, std::vector<st_dbMessageBean> msgs) {
    ASSERT_TRUE(onFiles([&] {
      DataStore* store = data()->create(kind, target);
      return store != nullptr && store->request(eInsertDatas, &msgs, nullptr);
    }));
  }
  std::vector<st_dbMessageBean> stored(long long target, eDataType kind = eMessage) {
    std::vector<st_dbMessageBean> out;
    onFiles([&] {
      DataStore* s = data()->create(kind, target);
      return s != nullptr && s->request(eGetAllDatas, &out, nullptr);
    });
    return out;
  }
  std::vector<int64> storedIds(long long target) {
    std::vector<int64> ids;
    for (const st_dbMessageBean& m : stored(target)) ids.push_back(m.msgID);
    return ids;
  }
  st_dbMsgHelper marks(long long target) {
    st_dbMsgHelper h;
    onFiles([&] { return helper().get(target, h); });
    return h;
  }
  // How many calls of a network command were made.
  size_t calls(unsigned short cmd) {
    size_t n = 0;
    for (unsigned short c : net().sent) n += c == cmd ? 1 : 0;
    return n;
  }
  // A response record from the client's pool; the test keeps what is
  // posted (client.keepRecords) and reads it back with kept<T>.
  template <class T>
  T* pooled(unsigned short cmd) {
    client.keepRecords = true;
    return static_cast<T*>(static_cast<_sdkrespcmd_base*>(
        static_cast<_sdkcmd_base*>(client.getCmdData(cmd, false))));
  }
  template <class T>
  std::vector<T*> kept(unsigned short cmd) {
    std::vector<T*> out;
    for (auto& k : client.kept) {
      if (k.first == cmd)
        out.push_back(static_cast<T*>(
            static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(k.second))));
    }
    return out;
  }

 private:
  std::unique_ptr<chatLogic> m_chat;
};

}  // namespace chattest

#endif
