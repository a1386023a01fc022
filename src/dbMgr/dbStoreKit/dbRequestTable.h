// dbRequestTable: a table store's typed entry `request(code, data, extra)`
// written as one table of rows, each an operation code and the member
// function it runs. The casts of the untyped arguments and their null
// checks live here once: every parameter of the member function is read
// through the argument the row names for it (data or extra), a null
// argument answers false, and an int result counts as success when it is
// 1. Text arguments are std::string. Codes whose arguments do not fit
// this shape stay explicit cases of the store, before its table.
#ifndef IMSDK_DBMGR_DBSTOREKIT_DBREQUESTTABLE_H
#define IMSDK_DBMGR_DBSTOREKIT_DBREQUESTTABLE_H

#include <cstddef>
#include <tuple>
#include <type_traits>

#include "dbMgr/DataStore.h"

namespace imsdk {

template <class Store>
struct dbRequestRow {
  eFunctType code;
  bool (*run)(Store& store, void* data, void* extra);
};

namespace dbrequest {

template <class F>
struct member;
template <class C, class R, class... A>
struct member<R (C::*)(A...)> {
  template <size_t I>
  using arg = std::tuple_element_t<I, std::tuple<A...> >;
};

// The object an untyped argument points to for a parameter of type A.
template <class A>
std::remove_cv_t<std::remove_reference_t<A> >* as(void* p) {
  return static_cast<std::remove_cv_t<std::remove_reference_t<A> >*>(p);
}

template <class R>
bool succeeded(R result) {
  if constexpr (std::is_same<R, bool>::value) {
    return result;
  } else {
    return result == 1;
  }
}

}  // namespace dbrequest

template <class Store>
class dbRequestTable {
 public:
  typedef dbRequestRow<Store> Row;

  // Fn(*data).
  template <auto Fn>
  static bool onData(Store& s, void* data, void*) {
    auto* d = dbrequest::as<typename dbrequest::member<decltype(Fn)>::template arg<0> >(data);
    return d != nullptr && dbrequest::succeeded((s.*Fn)(*d));
  }
  // Fn(*extra, *data).
  template <auto Fn>
  static bool onExtraData(Store& s, void* data, void* extra) {
    typedef dbrequest::member<decltype(Fn)> M;
    auto* e = dbrequest::as<typename M::template arg<0> >(extra);
    auto* d = dbrequest::as<typename M::template arg<1> >(data);
    return e != nullptr && d != nullptr && dbrequest::succeeded((s.*Fn)(*e, *d));
  }
  // Fn(*data, *extra).
  template <auto Fn>
  static bool onDataExtra(Store& s, void* data, void* extra) {
    typedef dbrequest::member<decltype(Fn)> M;
    auto* d = dbrequest::as<typename M::template arg<0> >(data);
    auto* e = dbrequest::as<typename M::template arg<1> >(extra);
    return d != nullptr && e != nullptr && dbrequest::succeeded((s.*Fn)(*d, *e));
  }

  // Runs the row of code; false when the table has none.
  template <size_t N>
  static bool run(Store& s, const Row (&rows)[N], eFunctType code, void* data, void* extra) {
    for (const Row& row : rows) {
      if (row.code == code) return row.run(s, data, extra);
    }
    return false;
  }
};

}  // namespace imsdk

#endif
