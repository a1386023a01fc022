// transportLog: where the transport library's own messages go. The library
// reports some failures (e.g. "TSocket::open() error ... Connection
// refused") through its process-wide output function, which writes to
// standard error by default. Here they go to the log of the client whose
// thread reports them, at warning level under the tag "net", so that the
// client's log mask governs them; on a thread that names no client they
// are dropped.
//
// A thread names its client for the length of a scope. The output function
// is installed by the first scope of the process (the first call or poll of
// the first client); what the library reports before that goes to standard
// error as before.
#ifndef IMSDK_NET_TRANSPORT_TRANSPORTLOG_H
#define IMSDK_NET_TRANSPORT_TRANSPORTLOG_H

#include "common/takenByLegacy.h"
#include "core/sdkEnums.h"

#ifdef IM_LEGACY
#pragma push_macro("imsdk")
#undef imsdk
#endif
namespace imsdk {

class IM_TAKEN_BY_LEGACY transportLog {
 public:
  using writer = void (*)(void* owner, const char* line);

  // The library's messages on this thread go to write(owner, line) until
  // the scope ends; scopes nest.
  class IM_TAKEN_BY_LEGACY scope {
   public:
    scope(writer write, void* owner);
    // To the log of client (an IClient, of whichever build).
    template <class Client>
    explicit scope(Client* client) : scope(&toClient<Client>, client) {}
    ~scope();
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;

   private:
    template <class Client>
    static void toClient(void* client, const char* line) {
      if (client != nullptr)
        static_cast<Client*>(client)->loglog(enlog_warn, enlogm_comm, "net", "%s", line);
    }

    writer m_previousWrite;
    void* m_previousOwner;
  };

 private:
  static void forward(const char* line);
};

IM_TAKEN_INTO_LEGACY(transportLog)
}  // namespace imsdk
#ifdef IM_LEGACY
#pragma pop_macro("imsdk")
#endif

#endif
