// stalledLookup: the name lookups of a test program, in its hands. A
// program built with stalledLookup.cpp has getaddrinfo of its own, which
// the engine and libcurl's resolver thread call in place of the C
// library's:
// - a lookup of a name made to stall waits until letGo() (at most
//   kStallMs), then fails - a resolver that does not answer;
// - a name under kDomain that does not stall answers 127.0.0.1;
// - every other lookup, and every numeric conversion, is the C library's.
// Nothing of it is ever destroyed, so a lookup that still stalls when the
// process exits holds nothing back.
#ifndef IMTEST_SUPPORT_STALLEDLOOKUP_H
#define IMTEST_SUPPORT_STALLEDLOOKUP_H

#include <string>

namespace imtest {

class stalledLookup {
 public:
  // Names under this domain stand for 127.0.0.1.
  static constexpr const char* kDomain = ".lookup.test";
  static constexpr int kStallMs = 60000;

  // Lookups of name stall from now on, once the next passing of them have
  // passed.
  static void stall(const std::string& name, int passing = 0);
  // Ends every stall, under way and to come.
  static void letGo();
  // Lookups that stall now.
  static int stalled();
};

}  // namespace imtest

#endif
