// reponseOutbox: see reponseOutbox.h.
#include "core/reponseOutbox.h"

#include <cstring>

namespace imsdk {

namespace {

thread_local reponseOutbox* t_active = nullptr;

}  // namespace

reponseOutbox::reponseOutbox() : m_outer(nullptr), m_active(false) { enter(); }

reponseOutbox::~reponseOutbox() { flush(); }

reponseOutbox* reponseOutbox::active() { return t_active; }

void reponseOutbox::keep(postFn post, void* owner, short cmd, const void* data, int len,
                         int value) {
  const char* bytes = static_cast<const char*>(data);
  if (m_held.capacity() == 0) m_held.reserve(kFirstCapacity);
  m_held.emplace_back();
  held& h = m_held.back();
  h.post = post;
  h.owner = owner;
  h.cmd = cmd;
  h.value = value;
  h.len = len > 0 && bytes != nullptr ? len : 0;
  if (h.len > held::kInline) {
    h.large.assign(bytes, static_cast<size_t>(h.len));
  } else if (h.len != 0) {
    memcpy(h.small, bytes, static_cast<size_t>(h.len));
  }
}

void reponseOutbox::enter() {
  if (m_active) return;
  m_active = true;
  m_outer = t_active;
  t_active = this;
}

void reponseOutbox::leave() {
  if (!m_active) return;
  m_active = false;
  // Only the innermost outbox ends: an outer one that ended first would
  // leave this one active on a stack that no longer holds it.
  if (t_active == this) t_active = m_outer;
}

void reponseOutbox::flush() {
  leave();
  std::vector<held> all;
  all.swap(m_held);
  for (held& h : all) h.post(h.owner, h.cmd, h.data(), h.len, h.value);
}

}  // namespace imsdk
