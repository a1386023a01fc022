// reponseOutbox: see reponseOutbox.h.
#include "core/reponseOutbox.h"

namespace imsdk {

namespace {

thread_local reponseOutbox* t_active = nullptr;

}  // namespace

reponseOutbox::reponseOutbox() : m_outer(t_active), m_active(true) { t_active = this; }

reponseOutbox::~reponseOutbox() { flush(); }

reponseOutbox* reponseOutbox::active() { return t_active; }

void reponseOutbox::keep(postFn post, void* owner, short cmd, const void* data, int len,
                         int value) {
  const char* bytes = static_cast<const char*>(data);
  m_held.push_back(held{post, owner, cmd,
                        len > 0 && bytes != nullptr ? std::string(bytes, len) : std::string(),
                        value});
}

void reponseOutbox::flush() {
  if (!m_active) return;
  m_active = false;
  // Only the innermost outbox ends: an outer one that ended first would
  // leave this one active on a stack that no longer holds it.
  if (t_active == this) t_active = m_outer;
  std::vector<held> all;
  all.swap(m_held);
  for (held& h : all)
    h.post(h.owner, h.cmd, h.bytes.empty() ? nullptr : &h.bytes[0],
           static_cast<int>(h.bytes.size()), h.value);
}

}  // namespace imsdk
