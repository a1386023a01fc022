// innerMsg: the two-word payload that carries a record through a worker
// channel without copying the record itself.
#ifndef IMSDK_CORE_INNERMSG_H
#define IMSDK_CORE_INNERMSG_H

struct innerMsg {
  innerMsg();
  // Byte size of the innerMsg itself: the length given to a channel when an
  // innerMsg is posted (the channel copies these two words).
  int size() const;

  void* pData;  // record or buffer referred to; not owned
  int len;      // byte size of what pData points to
};

#endif
