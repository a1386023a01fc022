// synDrop: a port on 127.0.0.1 whose connection attempts go unanswered, as
// those to an address that drops SYNs: a listening socket whose queue of
// one is taken by a connection of its own and never accepted, so that the
// kernel drops every further SYN. A connect to it waits until its caller
// gives up.
#ifndef IMTEST_SUPPORT_SYNDROP_H
#define IMTEST_SUPPORT_SYNDROP_H

#include <string>

namespace imtest {

class synDrop {
 public:
  synDrop();
  ~synDrop();

  int port() const { return m_port; }
  // "127.0.0.1:PORT".
  std::string address() const;

  synDrop(const synDrop&) = delete;
  synDrop& operator=(const synDrop&) = delete;

 private:
  int m_listen = -1;
  int m_filler = -1;
  int m_port = -1;
};

}  // namespace imtest

#endif
