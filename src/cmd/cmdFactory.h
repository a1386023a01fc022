// cmdFactory: how a factory row becomes a command's record functions - the
// factory that makes the request or response record, its destroyer, its
// reset, its assignment, its size and its type - for the command table
// (cmdTable.cpp) and for the older core, which adds the rows of its own
// commands from its folder.
#ifndef IMSDK_CMD_CMDFACTORY_H
#define IMSDK_CMD_CMDFACTORY_H

#include <cstddef>
#include <typeinfo>

#include "cmd/cmdTable.h"
#include "cmd/recBase.h"

namespace imsdk {

// "No record in this direction".
struct rec_none {};

// Records travel as untyped pointers to their _sdkcmd_base part; only the
// row of their command knows the concrete type.
template <class T>
struct recMaker {
  static void* make() { return static_cast<_sdkcmd_base*>(new T()); }
  // No record type has a virtual destructor by contract (the host shares
  // the declarations); T is always the concrete type here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  static void destroy(void* p) { delete static_cast<T*>(static_cast<_sdkcmd_base*>(p)); }
#pragma GCC diagnostic pop
  // Makes the record at p read as a newly made one: every field, the base's
  // localID and code included, takes its constructed value, whatever the
  // type's own init() keeps.
  static void reset(void* p) { *static_cast<T*>(static_cast<_sdkcmd_base*>(p)) = T(); }
  // Assigns the record at src to the one at dst with T's assignment.
  static bool copy(void* dst, const void* src) {
    *static_cast<T*>(static_cast<_sdkcmd_base*>(dst)) =
        *static_cast<const T*>(static_cast<const _sdkcmd_base*>(src));
    return true;
  }
  static int size() { return static_cast<int>(sizeof(T)); }
  static const std::type_info* type() { return &typeid(T); }
};

template <>
struct recMaker<rec_none> {
  static void* make() { return nullptr; }
  static void destroy(void*) {}
  static void reset(void*) {}
  static bool copy(void*, const void*) { return false; }
  static int size() { return 0; }
  static const std::type_info* type() { return nullptr; }
};

template <class Req, class Resp>
struct recPair {
  static void* make(bool bisReq) {
    return bisReq ? recMaker<Req>::make() : recMaker<Resp>::make();
  }
  static void destroy(void* p, bool bisReq) {
    if (p == nullptr) return;
    if (bisReq)
      recMaker<Req>::destroy(p);
    else
      recMaker<Resp>::destroy(p);
  }
  static void reset(void* p, bool bisReq) {
    if (p == nullptr) return;
    if (bisReq)
      recMaker<Req>::reset(p);
    else
      recMaker<Resp>::reset(p);
  }
  static bool copy(void* dst, const void* src, bool bisReq) {
    return bisReq ? recMaker<Req>::copy(dst, src) : recMaker<Resp>::copy(dst, src);
  }
  static int size(bool bisReq) {
    return bisReq ? recMaker<Req>::size() : recMaker<Resp>::size();
  }
  static const std::type_info* type(bool bisReq) {
    return bisReq ? recMaker<Req>::type() : recMaker<Resp>::type();
  }
};

typedef void (*cmdFreeFunc)(void* record, bool bisReq);
typedef void (*cmdResetFunc)(void* record, bool bisReq);
typedef bool (*cmdCopyFunc)(void* dst, const void* src, bool bisReq);
typedef int (*cmdSizeFunc)(bool bisReq);
typedef const std::type_info* (*cmdTypeFunc)(bool bisReq);

// The record functions of one command slot.
struct cmdSlotFuncs {
  cmdDataFunc make;
  cmdFreeFunc destroy;
  cmdResetFunc reset;
  cmdCopyFunc copy;
  cmdSizeFunc size;
  cmdTypeFunc type;
};

// Defines the factory fac of a factory row and its destroyer, reset,
// assignment, size and type (fac_free, fac_reset, fac_copy, fac_size,
// fac_type) in the including unit.
#define IM_DEFINE_FACTORY(fac, Req, Resp)                                                  \
  void* fac(bool bisReq) { return recPair<Req, Resp>::make(bisReq); }                      \
  static void fac##_free(void* p, bool bisReq) { recPair<Req, Resp>::destroy(p, bisReq); } \
  static void fac##_reset(void* p, bool bisReq) { recPair<Req, Resp>::reset(p, bisReq); }  \
  static bool fac##_copy(void* d, const void* s, bool bisReq) {                            \
    return recPair<Req, Resp>::copy(d, s, bisReq);                                         \
  }                                                                                        \
  static int fac##_size(bool bisReq) { return recPair<Req, Resp>::size(bisReq); }          \
  static const std::type_info* fac##_type(bool bisReq) {                                   \
    return recPair<Req, Resp>::type(bisReq);                                               \
  }
// The slot functions of a factory defined by IM_DEFINE_FACTORY.
#define IM_SLOT_FUNCS(fac) \
  cmdSlotFuncs { fac, fac##_free, fac##_reset, fac##_copy, fac##_size, fac##_type }

#ifdef IM_LEGACY
// A slot of the older set's own commands: its number and its functions.
struct olderFactoryRow {
  unsigned short cmd;
  cmdSlotFuncs funcs;
};
// The older core's own factory rows, from its folder (count: how many);
// the command table fills their slots after those the catalogue derives.
const olderFactoryRow* olderFactoryRows(size_t& count);
#endif

}  // namespace imsdk

#endif
