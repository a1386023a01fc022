// workSession: the login session that the work running on this thread
// belongs to. A worker binds the thread to the session of the message it
// runs for the length of the run; whatever the work does below (writes to
// a user's files, answers, tasks it posts) reads the owner here instead of
// asking which user is signed in now. 0 stands for work bound to no
// session.
#ifndef IMSDK_COMMON_WORKSESSION_H
#define IMSDK_COMMON_WORKSESSION_H

namespace imsdk {

class workSession {
 public:
  // The session of the work this thread runs; 0 when none.
  static unsigned int current();

  // Binds the thread to session for its lifetime, then restores the
  // binding it found.
  class scope {
   public:
    explicit scope(unsigned int session);
    ~scope();
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;

   private:
    unsigned int m_before;
  };

  // The work that ends its own session goes on bound to none (what it
  // answers or writes after the end is the end's, not the ended
  // session's); restored with the enclosing scope.
  static void release();
};

}  // namespace imsdk

#endif
