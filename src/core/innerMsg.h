// innerMsg: the payload that carries a record through a worker channel
// without copying the record itself, with the login session it was made
// in, so that a worker can tell work of an ended session from current
// work, and, on the way to the host, whether the record answers a
// request.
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
  // On a record for the host: it is the answer of a request, made by the
  // code that answers that request, and a synchronous caller waiting for
  // that request (its command and localID) takes it. False by default:
  // what the engine or a plug-in sends on its own (a push, a refusal of an
  // asynchronous call, pages of a list) is never taken by a waiting
  // caller, whatever its command and localID.
  bool answers;
};

#endif
