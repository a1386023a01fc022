// ReadedMsgStore: the queue of unsent read marks.
#include "logic/ReadedMsgStore.h"

#include "core/CLockHelper.h"

namespace imsdk {

// Keeps read marks in arrival order, duplicates included.
void ReadedMsgStore::addMsg(long long msgID, long long targetId) {
  CLockHelper guard(&_lock, true);
  _messages.push_back(message{msgID, targetId});
}

bool ReadedMsgStore::isunReadMsg() {
  CLockHelper guard(&_lock, true);
  return !_messages.empty();
}

void ReadedMsgStore::delMsg(long long targetId) {
  CLockHelper guard(&_lock, true);
  for (auto it = _messages.begin(); it != _messages.end(); ++it) {
    if (it->targetId == targetId) {
      _messages.erase(it);
      return;
    }
  }
}

// The arguments come in the opposite order to addMsg; both are long long, so a swapped call still
// compiles.
void ReadedMsgStore::delMsg(long long targetId, long long msgID) {
  CLockHelper guard(&_lock, true);
  for (auto it = _messages.begin(); it != _messages.end(); ++it) {
    if (it->targetId == targetId && it->msgID == msgID) {
      // Erasing invalidates the iterator, so the loop must end here; an identical second mark
      // stays queued.
      _messages.erase(it);
      return;
    }
  }
}

std::vector<ReadedMsgStore::message> ReadedMsgStore::getMsgs() {
  CLockHelper guard(&_lock, true);
  // The copy is made while guard holds the lock, so the caller can walk it while other threads
  // change the queue.
  return _messages;
}

void ReadedMsgStore::clear() {
  CLockHelper guard(&_lock, true);
  _messages.clear();
}

}  // namespace imsdk
