// buddyMap: the cached contacts, found and walked in user id order through
// an index sorted by id. The contacts themselves stay in the arrays they
// came in: a synchronisation's group of new rows becomes one more array of
// the map as it is (its vector taken over, no row moved or copied) when
// the rows fill at least half of it, rows already held are replaced in
// place, and the index, a few bytes per contact, is what is sorted and
// merged. A list of n contacts thus costs a few allocations and no second
// copy of its rows. The map's memory follows its contacts: a group that
// fills less than half its array moves its rows into the single
// contacts' array, and the arrays are compacted when the rows dropped
// outnumber the live ones or the arrays are many, so that a map changed
// again and again keeps its size (footprint()).
#ifndef IMSDK_CACHEMGR_BUDDYMAP_H
#define IMSDK_CACHEMGR_BUDDYMAP_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

#include "cmd/recBuddy.h"
#include "common/imTypes.h"

namespace imsdk {

class buddyMap {
  // A contact's place: its id, its array and its place in that array.
  struct slot {
    int64 id;
    uint32_t block;
    uint32_t pos;
  };
  using blocks = std::vector<std::vector<st_buddyBean>>;

 public:
  // Walks the contacts in ascending id order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = st_buddyBean;
    using difference_type = std::ptrdiff_t;
    using pointer = const st_buddyBean*;
    using reference = const st_buddyBean&;

    const_iterator(std::vector<slot>::const_iterator at, const blocks* rows)
        : m_at(at), m_rows(rows) {}
    reference operator*() const { return (*m_rows)[m_at->block][m_at->pos]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      ++m_at;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return m_at == o.m_at; }
    bool operator!=(const const_iterator& o) const { return m_at != o.m_at; }

   private:
    std::vector<slot>::const_iterator m_at;
    const blocks* m_rows;
  };

  // The contact of id; null when none.
  const st_buddyBean* find(int64 id) const;
  size_t count(int64 id) const { return find(id) != nullptr ? 1 : 0; }
  size_t size() const { return m_index.size(); }
  bool empty() const { return m_index.empty(); }
  void clear();
  const_iterator begin() const { return const_iterator(m_index.begin(), &m_rows); }
  const_iterator end() const { return const_iterator(m_index.end(), &m_rows); }

  // Room in the index for n contacts in all, taken at once (a
  // synchronisation that knows its list's size).
  void reserve(size_t n) { m_index.reserve(n); }
  // Takes the rows of rows (ids unique among them, in any order), each
  // replacing the contact of its id or added, and drops the contacts of
  // gone. rows is left empty; the vector of the rows added goes with them.
  void take(std::vector<st_buddyBean>& rows, const std::vector<int64>& gone = {});
  // The contact of b's id is b.
  void put(const st_buddyBean& b);
  void erase(int64 id);
  // The map is exactly rows (keyed by the row's id).
  void assign(std::map<int64, st_buddyBean>& rows);
  std::map<int64, st_buddyBean> copy() const;
  // Bytes the map holds for its arrays and index (their capacities; not
  // the texts the rows own).
  size_t footprint() const;

 private:
  std::vector<slot>::iterator lowerBound(int64 id);
  // Drops the index entries of ids; their rows stay until compacted.
  void drop(const std::vector<int64>& ids);
  // Moves the live rows into one array once the dropped ones outnumber
  // them or the arrays are many, so that a map changed again and again
  // keeps its size.
  void compactIfSparse();

  blocks m_rows;
  // Sorted by id, one entry per contact.
  std::vector<slot> m_index;
  // The array single contacts (put) are added to; m_rows.size() when none.
  size_t m_single = 0;
  // Rows no entry of the index points at any more.
  size_t m_dropped = 0;
};

}  // namespace imsdk

#endif
