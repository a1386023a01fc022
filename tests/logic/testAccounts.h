// The account ids the logic tests give the signed-in user, the peers and a
// group, named once for every test of the folder.
#ifndef IMSDK_TESTS_LOGIC_TESTACCOUNTS_H
#define IMSDK_TESTS_LOGIC_TESTACCOUNTS_H

namespace logictest {

const long long kUser = 100001;
const long long kPeer = 100002;
const long long kOtherPeer = 100003;
const long long kFriend = 100042;
const long long kGroup = 0x800001;

}  // namespace logictest

#endif
