// buddyMap: the cached contacts sorted by id; see buddyMap.h.
#include "cacheMgr/buddyMap.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace imsdk {

namespace {

bool byId(const st_buddyBean& a, const st_buddyBean& b) {
  return a.info.userid < b.info.userid;
}

}  // namespace

std::vector<st_buddyBean>::iterator buddyMap::lowerBound(int64 id) {
  return std::lower_bound(
      m_rows.begin(), m_rows.end(), id,
      [](const st_buddyBean& b, int64 key) { return b.info.userid < key; });
}

const st_buddyBean* buddyMap::find(int64 id) const {
  auto it = const_cast<buddyMap*>(this)->lowerBound(id);
  return it != m_rows.end() && it->info.userid == id ? &*it : nullptr;
}

void buddyMap::grow(size_t n) {
  const size_t need = m_rows.size() + n;
  if (need <= m_rows.capacity()) return;
  m_rows.reserve(std::max(need, m_rows.capacity() + m_rows.capacity() / 2));
}

void buddyMap::take(std::vector<st_buddyBean>& rows, const std::vector<int64>& gone) {
  if (!gone.empty()) {
    const std::unordered_set<int64> drop(gone.begin(), gone.end());
    m_rows.erase(
        std::remove_if(m_rows.begin(), m_rows.end(),
                       [&](const st_buddyBean& b) { return drop.count(b.info.userid) != 0; }),
        m_rows.end());
  }
  // Rows the map holds replace their contact in place; the others are
  // merged in behind, sorted once.
  auto fresh = rows.begin();
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    auto at = lowerBound(it->info.userid);
    if (at != m_rows.end() && at->info.userid == it->info.userid) {
      *at = std::move(*it);
    } else {
      if (fresh != it) *fresh = std::move(*it);
      ++fresh;
    }
  }
  rows.erase(fresh, rows.end());
  if (!rows.empty()) {
    std::sort(rows.begin(), rows.end(), byId);
    grow(rows.size());
    const size_t held = m_rows.size();
    const bool behind = held == 0 || m_rows.back().info.userid < rows.front().info.userid;
    std::move(rows.begin(), rows.end(), std::back_inserter(m_rows));
    if (!behind) std::inplace_merge(m_rows.begin(), m_rows.begin() + held, m_rows.end(), byId);
  }
  rows.clear();
}

void buddyMap::put(const st_buddyBean& b) {
  auto at = lowerBound(b.info.userid);
  if (at != m_rows.end() && at->info.userid == b.info.userid) {
    *at = b;
    return;
  }
  const size_t index = static_cast<size_t>(at - m_rows.begin());
  grow(1);
  m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(index), b);
}

void buddyMap::erase(int64 id) {
  auto at = lowerBound(id);
  if (at != m_rows.end() && at->info.userid == id) m_rows.erase(at);
}

void buddyMap::assign(std::map<int64, st_buddyBean>& rows) {
  std::vector<st_buddyBean> next;
  next.reserve(rows.size());
  for (auto& r : rows) {
    r.second.info.userid = r.first;
    next.push_back(std::move(r.second));
  }
  rows.clear();
  m_rows.swap(next);
}

std::map<int64, st_buddyBean> buddyMap::copy() const {
  std::map<int64, st_buddyBean> out;
  for (const st_buddyBean& b : m_rows) out.emplace_hint(out.end(), b.info.userid, b);
  return out;
}

}  // namespace imsdk
