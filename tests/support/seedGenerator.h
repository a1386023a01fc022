// seedGenerator: fills the local server's state with large accounts for
// benchmarks and load tests: an account with many contacts (each a filler
// account of its own), groups with many members, outer groups,
// conversations with many messages, and pending requests in its boxes.
#ifndef IMTEST_SUPPORT_SEEDGENERATOR_H
#define IMTEST_SUPPORT_SEEDGENERATOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/serviceData.h"

namespace imtest {

struct seedSpec {
  std::string login;
  std::string password;
  int contacts = 0;                 // mutual contacts, filler accounts "<login>-c<N>"
  int groups = 0;                   // own groups
  int membersPerGroup = 0;          // members of each group, the account included
  int outerGroups = 0;              // groups of another enterprise the account is in
  int conversations = 0;            // one-to-one conversations with the first contacts
  int messagesPerConversation = 0;  // from the contact, all unread (offline messages)
  int buddyRequests = 0;            // contact requests waiting in the account's box
  int groupInvitations = 0;         // invitations into groups of its contacts
};

struct seedResult {
  int64_t userID = 0;
  std::vector<int64_t> contacts;
  std::vector<int64_t> groups;
  std::vector<int64_t> outerGroups;
};

class seedGenerator {
 public:
  explicit seedGenerator(serviceData& data) : m_data(data) {}

  // Builds the account of spec; userID 0 when the login is taken.
  seedResult seed(const seedSpec& spec);

  // The preset of the benchmarks: 10,000 contacts, 1,000 groups of 50
  // members, 200 conversations of 100 offline messages.
  static seedSpec large(const std::string& login, const std::string& password);

 private:
  // Filler accounts login-prefix1.. (created as needed), count of them.
  std::vector<int64_t> fillers(const std::string& prefix, int count);
  void seedGroups(const seedSpec& spec, seedResult& out);
  void seedConversations(const seedSpec& spec, const seedResult& out);
  void seedBoxes(const seedSpec& spec, const seedResult& out);

  serviceData& m_data;
};

}  // namespace imtest

#endif
