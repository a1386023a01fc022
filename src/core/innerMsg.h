// innerMsg: the payload that carries a record through a worker channel
// without copying the record itself, with the login session it was made
// in, so that a worker can tell work of an ended session from current
// work, and the synchronous call, if any, that it carries or answers.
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
  // The synchronous call it belongs to (the identity SyncHelper gave the
  // call): on a host command, the call that waits for its answer; on a
  // record for the host, the call it answers (hostCall). 0 by default and
  // on everything the engine or a plug-in sends on its own (a push, a
  // re-login's answer, a follow-up or bound event): no waiting caller ever
  // takes such a record, whatever its command and localID.
  unsigned long long call;
};

#endif
