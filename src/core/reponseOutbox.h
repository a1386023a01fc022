// reponseOutbox: holds back what a thread posts to the host's ring while it
// works under a lock it may not wait under (a handler that uses the user's
// files, a batch of stored messages), and posts it, in order, once the
// scope that took the lock has let it go. The plug-ins' stage and a
// synchronous caller's release happen then, with no lock held.
//
// An outbox is active on the thread that made it, from its construction to
// flush() or its destruction; outboxes nest, and what an inner one posts
// while an outer one is active goes to the outer one. Declare it before
// the lock's guard, so that it is destroyed after the guard. An owner that
// keeps an outbox across scopes (the notification batch, whose events wait
// for their commit while the next batch runs) lets it step aside and come
// back (leave(), enter()), and flushes it when its turn comes.
#ifndef IMSDK_CORE_REPONSEOUTBOX_H
#define IMSDK_CORE_REPONSEOUTBOX_H

#include <cstddef>
#include <string>
#include <vector>

namespace imsdk {

class reponseOutbox {
 public:
  // Posts one held message for real: called with no outbox of this scope
  // active; gives the record back when the post fails.
  using postFn = void (*)(void* owner, short cmd, void* data, int len, int value);

  reponseOutbox();
  ~reponseOutbox();
  reponseOutbox(const reponseOutbox&) = delete;
  reponseOutbox& operator=(const reponseOutbox&) = delete;

  // The outbox active on this thread, or null.
  static reponseOutbox* active();
  // Room for n messages kept without growing (a batch of messages keeps
  // one each).
  void reserve(size_t n) { m_held.reserve(n); }
  // Keeps a copy of the message (data, len bytes) for flush().
  void keep(postFn post, void* owner, short cmd, const void* data, int len, int value);
  // The innermost active outbox steps aside without posting: what the
  // thread posts then goes where it went before this one was active; what
  // this one kept waits for flush().
  void leave();
  // Active again on this thread, innermost.
  void enter();
  // Ends the scope: posts what it kept (to the outbox active outside it,
  // if any).
  void flush();

 private:
  // A message's bytes: a short one (an innerMsg, what the engine posts)
  // inside the entry, a longer one on the heap. The receiver reads them as
  // the record they hold, so the inline bytes are aligned as the heap's.
  struct held {
    static constexpr int kInline = 32;
    postFn post;
    void* owner;
    short cmd;
    int value;
    int len;
    alignas(std::max_align_t) char small[kInline];
    std::string large;
    void* data() { return len == 0 ? nullptr : len <= kInline ? small : &large[0]; }
  };
  // Entries made room for at the first keep() when reserve() was not
  // called: a handler's own outbox mostly keeps one message.
  static constexpr size_t kFirstCapacity = 4;
  reponseOutbox* m_outer;
  bool m_active;
  std::vector<held> m_held;
};

}  // namespace imsdk

#endif
