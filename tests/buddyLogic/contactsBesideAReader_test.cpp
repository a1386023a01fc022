// Contacts beside a reader of the user's file: a second connection holds a
// read on "imuser.db" for 0.5 to 10 s from the start of a contacts
// synchronisation, a pushed contact change or a pushed removal, so that
// the file refuses some or all of what is written meanwhile. After every
// step the cache and what the host was told agree with the file, and no
// page whose stored stamp is the server's lacks a row of the server's
// page; once the reader let go, the session's next synchronisation (the
// bound: no other traffic), or the retries of what the file refused with
// no synchronisation at all, leave the file holding the server's list
// under the server's stamps.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "apnotify_types.h"
#include "buddyLogic/buddyLogic.h"
#include "cmd/recBuddy.h"
#include "common/retrySchedule.h"
#include "contactIds.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "logic/featureFixture.h"
#include "net/netCmd.h"
#include "support/fileReader.h"
#include "support/sequenceSettle.h"

using namespace logictest;
namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

// Contacts by id: id -> remark.
using contactView = std::map<int64, std::string>;

class contactsBesideAReader;

struct contactsStep {
  const char* name;
  void (*run)(contactsBesideAReader& t, int readerMs);
};

using readerCase = imtest::readerCase<contactsStep>;

void PrintTo(const readerCase& c, std::ostream* os) {
  *os << c.step.name << " " << c.readerMs;
}

class contactsBesideAReader : public featureFixture,
                              public ::testing::WithParamInterface<readerCase> {
 public:
  void SetUp() override {
    featureFixture::SetUp();
    client.keepRecords = true;
    net().on(net_cmd_getBuddy, [this](void* param, void* result) {
      const size_t page = static_cast<size_t>(static_cast<st_getBuddyParam*>(param)->page);
      auto& r = *static_cast<ap::GetBuddyResult*>(result);
      if (page < 1 || page > pages.size()) return true;
      for (const auto& c : pages[page - 1]) {
        svc::TinyUserBean t;
        t.__set_userID(c.first);
        t.__set_name("n" + std::to_string(c.first));
        t.__set_page(static_cast<int16>(page));
        t.__set_remark(c.second);
        r.tub.push_back(t);
      }
      return true;
    });
    // The server's stamps, as a retry of the list asks for them.
    net().on(net_cmd_getAllTimeStamp, [this](void*, void* result) {
      auto& r = *static_cast<ap::Timestamp*>(result);
      r.buddysID.assign(stamps.begin(), stamps.end());
      return true;
    });
  }
  void TearDown() override {
    reader.waitLetGo();
    featureFixture::TearDown();
  }

  // The server's list: pages of count contacts each, stamped 10, 20, ...
  void serve(size_t pageCount, size_t count) {
    pages.assign(pageCount, contactView());
    stamps.clear();
    for (size_t p = 0; p < pageCount; ++p) {
      for (size_t i = 0; i < count; ++i) pages[p][A + static_cast<int64>(p * 100000 + i)] = "";
      stamps.push_back(static_cast<int64>(p + 1) * 10);
    }
  }

  // A synchronisation, its stamps written (or refused) before it returns.
  void sync() {
    buddyLogic(ilogic()).updateBuddys(stamps);
    imtest::settle(cache()->storeSeq());
  }

  // A pushed change (1, 2) or removal (3) of a contact of page 1, the
  // server's list already changed and restamped.
  void push(int8 op, int64 id, const std::string& remark) {
    ap::OperateBuddyInfo rec;
    rec.operType = op;
    rec.timestamp = stamps[0];
    rec.tub.__set_userID(id);
    rec.tub.__set_page(1);
    if (op != 3) rec.tub.__set_remark(remark);
    innerMsg msg;
    msg.pData = &rec;
    msg.len = sizeof(rec);
    logic()->onNotify(net_notify_operateBuddy, &msg, msg.size(), false);
    client.runPosted();
  }

  // After a first synchronisation, the server's list changes on page 1
  // (change) and is pushed (op, with the contact's remark on the server)
  // while a reader holds the file for ms; then the next synchronisation.
  template <class Change>
  void pushBesideAReader(int ms, int8 op, int64 id, Change change) {
    serve(2, 3);
    sync();
    change();
    stamps[0] = 11;
    holdRead(ms);
    push(op, id, op == 3 ? std::string() : pages[0][id]);
    expectFollowsTheFile("the push");
    reader.waitLetGo();
    sync();
    expectFollowsTheFile("the synchronisation");
    expectWhole();
  }

  // A first synchronisation of 3,000 contacts in two groups beside a
  // reader of ms.
  void syncedBesideAReader(int ms) {
    serve(3, 1000);
    holdRead(ms);
    sync();
    expectFollowsTheFile("the first synchronisation");
  }

  // Once the reader let go, time passes with no other traffic: the file
  // holds the server's list (the stamps, which only spare fetches, may
  // wait for the next synchronisation when the file refused just them).
  void retried() {
    reader.waitLetGo();
    repairsFor(retryPolicies::kUnstoredMessages.ceilingMs);
    expectFollowsTheFile("the retries");
    EXPECT_EQ(fileView(), serverView());
  }

  void holdRead(int ms) {
    ASSERT_TRUE(reader.holdFor(cache()->getPath(user_dbPath) + "imuser.db",
                               cache()->getDbCryptKey(), ms));
  }

  contactView fileView() {
    std::map<int64, st_buddyBean> rows;
    EXPECT_TRUE(storeOf(eBuddy, 0)->request(eGetAllDatas, &rows, nullptr));
    contactView out;
    for (const auto& r : rows) out[r.first] = r.second.remark;
    return out;
  }
  std::map<int64, int> filePages() {
    std::map<int64, st_buddyBean> rows;
    EXPECT_TRUE(storeOf(eBuddy, 0)->request(eGetAllDatas, &rows, nullptr));
    std::map<int64, int> out;
    for (const auto& r : rows) out[r.first] = r.second.page;
    return out;
  }
  contactView cacheView() {
    contactView out;
    for (const auto& b : cache()->getBuddys()) out[b.first] = b.second.remark;
    return out;
  }
  // The contacts as the host's events tell them, in order.
  contactView hostView() {
    contactView out;
    for (auto& k : client.kept) {
      auto* rec = static_cast<_sdkcmd_base*>(k.second);
      if (k.first == logic_cmd_buddylist) {
        auto* list = static_cast<resp_buddyList*>(rec);
        if (list->flag == buddy_whole) out.clear();
        for (const st_tinyBuddyBean& t : list->tub) {
          if (list->flag == buddy_removed) {
            out.erase(t.userid);
          } else {
            out[t.userid] = t.remark;
          }
        }
      } else if (k.first == logic_cmd_operateBuddy) {
        auto* op = static_cast<resp_operBuddy*>(rec);
        if (op->operType == 3) {
          out.erase(op->tub.userid);
        } else {
          out[op->tub.userid] = op->tub.remark;
        }
      }
    }
    return out;
  }
  std::map<std::string, int64> storedStamps() {
    std::map<std::string, int64> named;
    int type = STAMP_TYPE_BUDDY;
    EXPECT_TRUE(storeOf(eTimestamp, 0)->request(eGetDatas, &named, &type));
    return named;
  }

  // What holds after every step.
  void expectFollowsTheFile(const char* after) {
    SCOPED_TRACE(after);
    const contactView file = fileView();
    EXPECT_EQ(cacheView(), file);
    EXPECT_EQ(hostView(), file);
    const std::map<int64, int> placed = filePages();
    const std::map<std::string, int64> named = storedStamps();
    for (size_t p = 0; p < pages.size(); ++p) {
      auto stamp = named.find("buddy" + std::to_string(p + 1));
      if (stamp == named.end() || stamp->second != stamps[p]) continue;
      contactView held;
      for (const auto& e : placed)
        if (e.second == static_cast<int>(p + 1)) held[e.first] = file.at(e.first);
      EXPECT_EQ(held, pages[p]) << "page " << p + 1 << " is stamped over missing rows";
    }
  }

  contactView serverView() {
    contactView all;
    for (const contactView& page : pages) all.insert(page.begin(), page.end());
    return all;
  }

  // After the session's next synchronisation.
  void expectWhole() {
    std::map<std::string, int64> named;
    for (size_t p = 0; p < pages.size(); ++p)
      named["buddy" + std::to_string(p + 1)] = stamps[p];
    EXPECT_EQ(fileView(), serverView());
    EXPECT_EQ(storedStamps(), named);
  }

  std::vector<contactView> pages;
  std::vector<int64> stamps;
  imtest::fileReader reader;
};

const contactsStep kSteps[] = {
    // A first synchronisation beside the reader, then the second one of
    // the session.
    {"SyncedTwice",
     [](contactsBesideAReader& t, int ms) {
       t.syncedBesideAReader(ms);
       t.reader.waitLetGo();
       t.sync();
       t.expectFollowsTheFile("the second synchronisation");
       t.expectWhole();
     }},
    {"PushedChange",
     [](contactsBesideAReader& t, int ms) {
       t.pushBesideAReader(ms, 2, A, [&] { t.pages[0][A] = "pal"; });
     }},
    {"PushedRemoval",
     [](contactsBesideAReader& t, int ms) {
       t.pushBesideAReader(ms, 3, A + 1, [&] { t.pages[0].erase(A + 1); });
     }},
};

TEST_P(contactsBesideAReader, TheNextSynchronisationStoresWhatTheFileRefused) {
  GetParam().step.run(*this, GetParam().readerMs);
}

INSTANTIATE_TEST_SUITE_P(Readers, contactsBesideAReader,
                         ::testing::ValuesIn(imtest::readerCases(kSteps)),
                         imtest::readerCaseName<::testing::TestParamInfo<readerCase>>);

// Beside a reader of 1 s and more (which the file's writes outlast), then
// nothing but time: the list's retries store what the file refused.
class contactsRetriedBesideAReader : public contactsBesideAReader {};

const contactsStep kRetriedSteps[] = {
    {"Synced",
     [](contactsBesideAReader& t, int ms) {
       t.syncedBesideAReader(ms);
       t.retried();
     }},
    {"PushedChange",
     [](contactsBesideAReader& t, int ms) {
       t.serve(2, 3);
       t.sync();
       t.pages[0][A] = "pal";
       t.stamps[0] = 11;
       t.holdRead(ms);
       t.push(2, A, "pal");
       t.expectFollowsTheFile("the push");
       t.retried();
     }},
    // Page 2 changed on the server; its rows were refused, and a push the
    // file takes once the reader let go writes page 2's stamp (a push on
    // page p writes the stamp named p + 1) as the server has it: the stamp
    // waits for the page's retry.
    {"PushedWhileAPageWaits",
     [](contactsBesideAReader& t, int ms) {
       t.serve(3, 1000);
       t.sync();
       for (auto& c : t.pages[1]) c.second = "moved on";
       t.stamps[1] = 21;
       t.holdRead(ms);
       t.sync();
       t.reader.waitLetGo();
       t.pages[0][A] = "pal";
       t.stamps[0] = 21;
       t.push(2, A, "pal");
       t.expectFollowsTheFile("the push");
       t.retried();
     }},
};

TEST_P(contactsRetriedBesideAReader, TheRetriesStoreWhatTheFileRefusedWithinTheSession) {
  GetParam().step.run(*this, GetParam().readerMs);
}

INSTANTIATE_TEST_SUITE_P(Readers, contactsRetriedBesideAReader,
                         ::testing::ValuesIn(imtest::readerCases(kRetriedSteps,
                                                                 {1000, 3000, 10000})),
                         imtest::readerCaseName<::testing::TestParamInfo<readerCase>>);

}  // namespace
