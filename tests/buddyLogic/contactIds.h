// The contacts' account ids the contact tests share.
#ifndef IMSDK_TESTS_BUDDYLOGIC_CONTACTIDS_H
#define IMSDK_TESTS_BUDDYLOGIC_CONTACTIDS_H

namespace logictest {

const long long A = 100101, B = 100102, C = 100103, D = 100104;

}  // namespace logictest

#endif
