// seedGenerator: large accounts for benchmarks and load tests.
#include "support/seedGenerator.h"

#include <algorithm>

namespace imtest {

seedSpec seedGenerator::large(const std::string& login, const std::string& password) {
  seedSpec spec;
  spec.login = login;
  spec.password = password;
  spec.contacts = 10000;
  spec.groups = 1000;
  spec.membersPerGroup = 50;
  spec.conversations = 200;
  spec.messagesPerConversation = 100;
  return spec;
}

// The contacts must exist before the rest: groups draw members from them, conversations take the
// first of them, and invitations come from groups they own.
seedResult seedGenerator::seed(const seedSpec& spec) {
  seedResult out;
  out.userID = m_data.addAccount(spec.login, spec.password, spec.login);
  // An empty or taken login stops here, before any filler account is made, so a refused seed
  // changes nothing.
  if (out.userID == 0) return out;
  out.contacts = fillers(spec.login + "-c", spec.contacts);
  for (int64_t c : out.contacts) m_data.addContact(out.userID, c);
  seedGroups(spec, out);
  seedConversations(spec, out);
  seedBoxes(spec, out);
  return out;
}

std::vector<int64_t> seedGenerator::fillers(const std::string& prefix, int count) {
  std::vector<int64_t> ids;
  // A negative count would turn into a huge size_t in reserve; the loop below simply does not run
  // for it.
  ids.reserve(count > 0 ? count : 0);
  for (int i = 1; i <= count; ++i) {
    const std::string login = prefix + std::to_string(i);
    int64_t id = m_data.addAccount(login, "filler", login);
    // A filler login that exists already is reused, so the list still has count ids.
    if (id == 0) id = m_data.findLogin(login)->userID;
    ids.push_back(id);
  }
  return ids;
}

// Members come from the contacts in turn, topped up with filler accounts
// when there are too few contacts.
void seedGenerator::seedGroups(const seedSpec& spec, seedResult& out) {
  // One place is left out for the owner, whom addGroup makes a member itself.
  const int others = std::max(0, spec.membersPerGroup - 1);
  std::vector<int64_t> pool = out.contacts;
  // With 3 contacts and 10 members per group, 9 others are needed, so 6 more accounts are made.
  // The pool is then never smaller than one group's draw, and no draw repeats a member.
  if (static_cast<int>(pool.size()) < others) {
    const auto extra = fillers(spec.login + "-m", others - static_cast<int>(pool.size()));
    pool.insert(pool.end(), extra.begin(), extra.end());
  }
  // Shared by all groups through the lambda: with 49 others each, the first group takes pool
  // entries 0 to 48, the second 49 to 97, wrapping at the end.
  size_t next = 0;
  auto membersFor = [&] {
    std::vector<int64_t> members;
    for (int i = 0; i < others && !pool.empty(); ++i)
      members.push_back(pool[next++ % pool.size()]);
    return members;
  };
  for (int g = 1; g <= spec.groups; ++g) {
    out.groups.push_back(
        m_data.addGroup(out.userID, spec.login + " group " + std::to_string(g), membersFor()));
  }
  for (int g = 1; g <= spec.outerGroups; ++g) {
    // The owner may also turn up among the drawn members; joinGroup ignores the second entry.
    const int64_t owner = pool.empty() ? out.userID : pool[(g - 1) % pool.size()];
    std::vector<int64_t> members = membersFor();
    members.push_back(out.userID);
    out.outerGroups.push_back(
        m_data.addGroup(owner, spec.login + " outer " + std::to_string(g), members, true));
  }
}

// Every message comes from the contact: an own message would count the
// conversation read up to it, and the account is to find them all unread.
void seedGenerator::seedConversations(const seedSpec& spec, const seedResult& out) {
  // Each conversation needs a contact of its own, so the number of contacts caps it.
  const int count = std::min<int>(spec.conversations, static_cast<int>(out.contacts.size()));
  for (int c = 0; c < count; ++c) {
    const int64_t peer = out.contacts[c];
    for (int m = 0; m < spec.messagesPerConversation; ++m)
      m_data.addMessage(peer, out.userID, "message " + std::to_string(m + 1));
  }
}

void seedGenerator::seedBoxes(const seedSpec& spec, const seedResult& out) {
  const auto askers = fillers(spec.login + "-r", spec.buddyRequests);
  for (int64_t a : askers) m_data.addBuddyRequest(a, out.userID, "hello");
  for (int i = 0; i < spec.groupInvitations && !out.contacts.empty(); ++i) {
    const int64_t owner = out.contacts[i % out.contacts.size()];
    // The group starts with its owner alone; the invitation below does not make the account a
    // member.
    const int64_t g =
        m_data.addGroup(owner, spec.login + " invite " + std::to_string(i + 1), {});
    m_data.addGroupRequest(1, out.userID, g, "join us");
  }
}

}  // namespace imtest
