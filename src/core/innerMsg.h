// innerMsg: the payload that carries a record through a worker channel
// without copying the record itself, with the login session it was made
// in, so that a worker can tell work of an ended session from current
// work.
#ifndef IMSDK_CORE_INNERMSG_H
#define IMSDK_CORE_INNERMSG_H

struct innerMsg {
  innerMsg();
  // Byte size of the innerMsg itself: the length given to a channel when an
  // innerMsg is posted (the channel copies it whole).
  int size() const;

  void* pData;           // record or buffer referred to; not owned
  int len;               // byte size of what pData points to
  unsigned int session;  // the login session it was made in; 0: bound to none

  // In place of a session, on an answer to the host: no synchronous caller
  // waits for it (a refusal of an asynchronous call), so it goes to the
  // host's callback even when a synchronous call of the same command and
  // localID waits.
  static const unsigned int kNoWaiter = 0xFFFFFFFFu;
};

#endif
