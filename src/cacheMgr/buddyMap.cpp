// buddyMap: the cached contacts in their arrays, found through an index
// sorted by id; see buddyMap.h.
#include "cacheMgr/buddyMap.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace imsdk {

namespace {

// Each row change goes through the sorted index: lowerBound finds the slot and the slot names the
// array and position of the row. put and take overwrite a held contact where it lies, while drop
// and erase remove only the slot and count the row left behind in m_dropped. take and erase end in
// compactIfSparse, which rebuilds everything as one array. Slots hold positions, not pointers, so
// arrays may grow, but no row may move without its slot being rewritten.
bool byId(const st_buddyBean& a, const st_buddyBean& b) {
  return a.info.userid < b.info.userid;
}

// Fewer dropped rows than this are never compacted.
const size_t kCompactFrom = 64;
// More arrays than this (many small groups over a long session) are
// compacted into one.
const size_t kMostBlocks = 64;

}  // namespace

std::vector<buddyMap::slot>::iterator buddyMap::lowerBound(int64 id) {
  return std::lower_bound(m_index.begin(), m_index.end(), id,
                          [](const slot& s, int64 key) { return s.id < key; });
}

// The const_cast only reaches the non-const lowerBound; nothing is changed. The pointer points
// into the map's own array, so it must not be used after a later change to the map.
const st_buddyBean* buddyMap::find(int64 id) const {
  auto it = const_cast<buddyMap*>(this)->lowerBound(id);
  return it != m_index.end() && it->id == id ? &m_rows[it->block][it->pos] : nullptr;
}

void buddyMap::clear() {
  // Swapping with temporaries gives the memory back, where vector::clear would keep the capacity
  // that footprint counts.
  blocks().swap(m_rows);
  std::vector<slot>().swap(m_index);
  m_single = 0;
  m_dropped = 0;
}

void buddyMap::drop(const std::vector<int64>& ids) {
  if (ids.empty()) return;
  const std::unordered_set<int64> gone(ids.begin(), ids.end());
  const size_t before = m_index.size();
  // One pass over the index serves all ids, and remove_if keeps the order of the survivors, so the
  // index stays sorted.
  m_index.erase(std::remove_if(m_index.begin(), m_index.end(),
                               [&](const slot& s) { return gone.count(s.id) != 0; }),
                m_index.end());
  // Taken from the size difference, so ids not held or listed twice don't inflate the count.
  m_dropped += before - m_index.size();
}

void buddyMap::take(std::vector<st_buddyBean>& rows, const std::vector<int64>& gone) {
  // Dropping comes first: an id in both gone and rows ends up held, with its new row.
  drop(gone);
  // Rows the map holds replace their contact in place; the others stay in
  // rows, in front, and become an array of the map.
  auto fresh = rows.begin();
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    auto at = lowerBound(it->info.userid);
    if (at != m_index.end() && at->id == it->info.userid) {
      m_rows[at->block][at->pos] = std::move(*it);
    } else {
      if (fresh != it) *fresh = std::move(*it);
      ++fresh;
    }
  }
  rows.erase(fresh, rows.end());
  if (!rows.empty()) {
    if (!std::is_sorted(rows.begin(), rows.end(), byId))
      std::sort(rows.begin(), rows.end(), byId);
    // An array mostly empty (reserved for a whole list, few rows new) is
    // not kept: its rows join the single contacts' array.
    const bool kept = rows.capacity() <= 2 * rows.size();
    if (!kept && m_single >= m_rows.size()) {
      m_single = m_rows.size();
      m_rows.emplace_back();
    }
    const auto block = static_cast<uint32_t>(kept ? m_rows.size() : m_single);
    const size_t first = kept ? 0 : m_rows[m_single].size();
    const size_t held = m_index.size();
    m_index.reserve(held + rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
      m_index.push_back(slot{rows[i].info.userid, block, static_cast<uint32_t>(first + i)});
    // Both halves are sorted, so a merge is needed only if they overlap: held 3, 9 and new 5, 12
    // merge, while new 10, 12 simply follow.
    if (held != 0 && m_index[held - 1].id > m_index[held].id)
      std::inplace_merge(m_index.begin(), m_index.begin() + static_cast<std::ptrdiff_t>(held),
                         m_index.end(),
                         [](const slot& a, const slot& b) { return a.id < b.id; });
    if (kept) {
      // Without a single contacts' array m_single equals m_rows.size(); it steps on so that it
      // doesn't name the array pushed next.
      if (m_single == m_rows.size()) ++m_single;
      m_rows.push_back(std::move(rows));
    } else {
      std::vector<st_buddyBean>& single = m_rows[m_single];
      single.insert(single.end(), std::make_move_iterator(rows.begin()),
                    std::make_move_iterator(rows.end()));
    }
  }
  rows.clear();
  compactIfSparse();
}

size_t buddyMap::footprint() const {
  size_t bytes = m_rows.capacity() * sizeof(std::vector<st_buddyBean>) +
                 m_index.capacity() * sizeof(slot);
  for (const std::vector<st_buddyBean>& block : m_rows)
    bytes += block.capacity() * sizeof(st_buddyBean);
  return bytes;
}

void buddyMap::put(const st_buddyBean& b) {
  auto at = lowerBound(b.info.userid);
  if (at != m_index.end() && at->id == b.info.userid) {
    m_rows[at->block][at->pos] = b;
    return;
  }
  if (m_single >= m_rows.size()) {
    m_single = m_rows.size();
    m_rows.emplace_back();
  }
  std::vector<st_buddyBean>& single = m_rows[m_single];
  m_index.insert(at, slot{b.info.userid, static_cast<uint32_t>(m_single),
                          static_cast<uint32_t>(single.size())});
  single.push_back(b);
}

void buddyMap::erase(int64 id) {
  auto at = lowerBound(id);
  if (at == m_index.end() || at->id != id) return;
  m_index.erase(at);
  ++m_dropped;
  compactIfSparse();
}

void buddyMap::compactIfSparse() {
  // 100 dropped rows beside 90 live ones compact; 63 dropped rows never do, even with none live.
  const bool sparse = m_dropped >= kCompactFrom && m_dropped > m_index.size();
  if (!sparse && m_rows.size() <= kMostBlocks) return;
  std::vector<st_buddyBean> live;
  live.reserve(m_index.size());
  for (slot& s : m_index) {
    live.push_back(std::move(m_rows[s.block][s.pos]));
    s.block = 0;
    s.pos = static_cast<uint32_t>(live.size() - 1);
  }
  blocks().swap(m_rows);
  m_rows.push_back(std::move(live));
  // One past the only array means none, so the next put opens a new one instead of growing the
  // full one.
  m_single = m_rows.size();
  m_dropped = 0;
}

void buddyMap::assign(std::map<int64, st_buddyBean>& rows) {
  clear();
  std::vector<st_buddyBean> next;
  next.reserve(rows.size());
  m_index.reserve(rows.size());
  for (auto& r : rows) {
    // The map's key wins over the id in the row; as keys come in ascending order, the index is
    // sorted without a sort.
    r.second.info.userid = r.first;
    m_index.push_back(slot{r.first, 0, static_cast<uint32_t>(next.size())});
    next.push_back(std::move(r.second));
  }
  rows.clear();
  m_rows.push_back(std::move(next));
  m_single = m_rows.size();
}

std::map<int64, st_buddyBean> buddyMap::copy() const {
  std::map<int64, st_buddyBean> out;
  for (const st_buddyBean& b : *this) out.emplace_hint(out.end(), b.info.userid, b);
  return out;
}

}  // namespace imsdk
