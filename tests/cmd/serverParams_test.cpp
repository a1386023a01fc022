// Server-parameter records start fully value-initialised, so a field that a
// caller does not set never reaches the wire as leftover stack contents.
#include <new>

#include <gtest/gtest.h>

#include "cmd/serverParams.h"

namespace {

TEST(ServerParams, FileTransferRecordsStartEmpty) {
  st_recvFileParam recv;
  EXPECT_EQ(recv.localID, 0);
  EXPECT_EQ(recv.bProgress, 0);
  EXPECT_EQ(recv.sign, 0);
  EXPECT_EQ(recv.taskID, 0);
  EXPECT_TRUE(recv.localPath.empty());
  EXPECT_TRUE(recv.remotePath.empty());
  EXPECT_FALSE(recv.bisP2P);

  st_sendFilesParam send;
  EXPECT_EQ(send.pType, nullptr);
  EXPECT_EQ(send.localID, 0);
  EXPECT_EQ(send.targetID, 0);
  EXPECT_FALSE(send.isP2P);
  EXPECT_TRUE(send._vt.empty());

  st_sendFilesResult sent;
  EXPECT_EQ(sent.code, 0);
  st_fileCancle cancel;
  EXPECT_FALSE(cancel.bUp);
  EXPECT_EQ(cancel.localID, 0);
}

// Records placed over dirty memory, as on a reused stack, still start at zero.
template <class T>
T* freshOverDirtyMemory(unsigned char (&raw)[sizeof(T)]) {
  for (unsigned char& b : raw) b = 0xA5;
  return new (raw) T;
}

TEST(ServerParams, PlainNumbersAndTicketStartAtZero) {
  alignas(st_getMessages) unsigned char rawMsgs[sizeof(st_getMessages)];
  st_getMessages* m = freshOverDirtyMemory<st_getMessages>(rawMsgs);
  EXPECT_EQ(m->targetID, 0);
  EXPECT_EQ(m->messageID, 0);
  EXPECT_EQ(m->size, 0);
  EXPECT_FALSE(m->st.__isset.sessionID);
  EXPECT_FALSE(m->st.__isset.ticket);
  m->~st_getMessages();

  alignas(st_setUserSetting) unsigned char rawSet[sizeof(st_setUserSetting)];
  st_setUserSetting* s = freshOverDirtyMemory<st_setUserSetting>(rawSet);
  EXPECT_EQ(s->digits, 0);
  EXPECT_EQ(s->value, 0);
  s->~st_setUserSetting();

  alignas(st_p2pError) unsigned char rawErr[sizeof(st_p2pError)];
  st_p2pError* e = freshOverDirtyMemory<st_p2pError>(rawErr);
  EXPECT_EQ(e->localID, 0);
  EXPECT_EQ(e->errCode, 0);
  EXPECT_FALSE(e->bDown);
  e->~st_p2pError();
}

}  // namespace
