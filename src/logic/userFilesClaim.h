// userFilesClaim: one owner per user's folder, in the process and across
// the processes of one device. A client claims the folder of the user it
// signs in before anything touches the user's files (the schema upgrade,
// the databases, the plug-ins' files) and gives it up once they are
// closed; while it holds the folder, a claim of it by any other client of
// the process, or by any other process, is refused, so that each user's
// files have one writer.
//
// The claim is an exclusive, non-blocking OS lock (flock) on the folder
// itself, held through a descriptor of the folder for as long as the claim
// stands: the kernel lets it go when the process ends, however it ends, and
// no file is created for it. The table of the process's claims answers a
// claim of a folder this process holds without a system call; the older
// core takes this class from libtorvane.so (common/takenByLegacy.h), so
// that its clients and the engine's share that table.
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
  enum outcome {
    claimed,   // the folder is this claim's
    inUse,     // another client of the process, or another process, holds it
    unusable,  // the folder cannot be made, opened or locked
  };

  userFilesClaim() = default;
  // Gives up the folder held.
  ~userFilesClaim();

  // Makes folder (created when missing) this claim's: claimed when it held
  // it already or nothing else holds it (a folder held before is given up
  // then; its files must be closed by now). Otherwise nothing changes.
  // Never waits for another holder.
  outcome take(const std::string& folder);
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
