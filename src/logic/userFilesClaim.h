// userFilesClaim: one owner per user's folder in a process. A client claims
// the folder of the user it signs in before anything touches the user's
// files (the schema upgrade, the databases, the plug-ins' files) and gives
// it up once they are closed; while it holds the folder, a claim of it by
// any other client of the process is refused, so that each user's files
// have one writer. The table of claimed folders is the process's: the
// older core takes this class from libtorvane.so (common/takenByLegacy.h),
// so that its clients and the engine's refuse each other alike.
#ifndef IMSDK_LOGIC_USERFILESCLAIM_H
#define IMSDK_LOGIC_USERFILESCLAIM_H

#include <string>

#include "common/takenByLegacy.h"

#ifdef IM_LEGACY
#pragma push_macro("imsdk")
#undef imsdk
#endif
namespace imsdk {

// The claim holds no state of its own: the table knows each claim by its
// address.
class IM_TAKEN_BY_LEGACY userFilesClaim {
 public:
  userFilesClaim() = default;
  // Gives up the folder held.
  ~userFilesClaim();

  // Makes folder this claim's: true when it held it already or no other
  // claim of the process holds it (a folder held before is given up then;
  // its files must be closed by now). False, with nothing changed, while
  // another claim holds folder.
  bool take(const std::string& folder);
  // Gives up the folder held, if any.
  void release();
  // The folder held; empty when none.
  std::string held() const;

  userFilesClaim(const userFilesClaim&) = delete;
  userFilesClaim& operator=(const userFilesClaim&) = delete;
};

// The older core uses it from libtorvane.so.
IM_TAKEN_INTO_LEGACY(userFilesClaim)
}  // namespace imsdk
#ifdef IM_LEGACY
#pragma pop_macro("imsdk")
#endif

#endif
