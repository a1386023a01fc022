// rowLog: the log lines of one remote call of the request channel, through
// the client's log with the call's tag and the engine's model.
#ifndef IMSDK_NET_ROWLOG_H
#define IMSDK_NET_ROWLOG_H

namespace imsdk {

class IClient;

class rowLog {
 public:
  // client may be null: nothing is logged then.
  rowLog(IClient* client, const char* tag) : m_client(client), m_tag(tag) {}
  void trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void error(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  const char* tag() const { return m_tag; }

 private:
  IClient* m_client;
  const char* m_tag;
};

}  // namespace imsdk

#endif
