// buddyMap: the cached contacts, kept in one array sorted by user id. A
// synchronisation's group of rows goes in with one pass over the array
// (rows already held are replaced in place, new ones merged in behind one
// sort of their own), moved rather than copied, and the array grows
// geometrically, so that a list of n contacts costs a few allocations
// instead of one node per contact.
#ifndef IMSDK_CACHEMGR_BUDDYMAP_H
#define IMSDK_CACHEMGR_BUDDYMAP_H

#include <cstddef>
#include <map>
#include <vector>

#include "cmd/recBuddy.h"
#include "common/imTypes.h"

namespace imsdk {

class buddyMap {
 public:
  using const_iterator = std::vector<st_buddyBean>::const_iterator;

  // The contact of id; null when none.
  const st_buddyBean* find(int64 id) const;
  size_t count(int64 id) const { return find(id) != nullptr ? 1 : 0; }
  size_t size() const { return m_rows.size(); }
  bool empty() const { return m_rows.empty(); }
  void clear() { std::vector<st_buddyBean>().swap(m_rows); }
  // In ascending id order.
  const_iterator begin() const { return m_rows.begin(); }
  const_iterator end() const { return m_rows.end(); }

  // Room for n contacts in all, taken at once (a synchronisation that
  // knows its list's size), so that the array does not grow group by
  // group.
  void reserve(size_t n) { m_rows.reserve(n); }
  // Takes the rows of rows (ids unique among them, in any order), each
  // replacing the contact of its id or added, and drops the contacts of
  // gone. rows is left empty, its room kept.
  void take(std::vector<st_buddyBean>& rows, const std::vector<int64>& gone = {});
  // The contact of b's id is b.
  void put(const st_buddyBean& b);
  void erase(int64 id);
  // The map is exactly rows (keyed by the row's id).
  void assign(std::map<int64, st_buddyBean>& rows);
  std::map<int64, st_buddyBean> copy() const;

 private:
  std::vector<st_buddyBean>::iterator lowerBound(int64 id);
  // Room for n more rows, growing by at least half.
  void grow(size_t n);

  std::vector<st_buddyBean> m_rows;
};

}  // namespace imsdk

#endif
