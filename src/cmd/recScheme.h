// recScheme: how command records are declared once, as field lists, and how
// their reset, dump, size and copy operations are generated from those lists.
//
// Developer note - adding a record family
// ---------------------------------------
// 1. Put the family in its own pair src/cmd/recXxx.h / recXxx.cpp.
// 2. Per record, write its field list as an X-macro, in declaration order
//    (the order and the types are the host's ABI):
//
//      #define IM_FIELDS_req_opUser(F)  (one row per line, each line
//        F(int8, operType, , PLAIN, DUMP, RESET)     continued with a
//        F(int8, isDeleteOtherSide, , FLAG, DUMP, RESET)   backslash)
//        F(std::string, remark, , FLAG, DUMP, KEEP)
//
//    Columns: type, name, default (empty = value-initialised; every member
//    is initialised), presence flag, dump policy, reset policy. Each row's
//    meaning for the host goes in a block comment after the row on its
//    line, or on the lines right above it (a "//" comment ending in the
//    backslash swallows the next line); the comment above the list
//    describes the record. The host's command reference (docs/commands.md)
//    prints both: scripts/gen-command-reference, whose test fails until it
//    ran.
//    - Flag:  PLAIN  no flag;
//             FLAG   a `bool isSet_<name>` follows the field;
//             SETTER the flag plus a setter `_set_<name>(const T&)` that
//                    assigns the field and raises the flag.
//    - Dump:  DUMP   written by a generated dump (int8 as one raw byte, bool
//                    as 0/1, lists with a size line and one line per
//                    element, nested records inline);
//             SKIP   not written;
//             MASK   a secret: its line and label are written with the fixed
//                    mask kMask as value, never the field.
//    - Reset: KEEP   a generated init leaves it alone;
//             RESET  a generated init restores the default (lists are
//                    emptied);
//             INIT   a generated init calls the nested record's init().
//    A generated init also lowers every presence flag of the record.
//    Types with a comma (maps) use the typedefs of rec (rec::textMap ...);
//    lists are std::vector. A map dumps its count line only.
//    Right below the list, the record's policy, its only statement:
//
//      #define IM_POLICY_req_opUser (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)
//
//    Kind first - REQ (request: init, dump, size), RESP (response: init,
//    dump, size, copy) or VAL (value record, no base and no virtuals: init,
//    dump) - then one policy per operation, in that order:
//      init: INIT_BASE     no own init (the base reset: localID, code);
//            INIT_OWN      generated from the reset column, base untouched;
//            INIT_OWNBASE  base reset, then the generated field reset;
//            INIT_NONE     an own init that does nothing at all;
//            INIT_CUSTOM   declared here, written by hand in the .cpp.
//      dump: DUMP_BASE     no own dump (the base lines under base labels);
//            DUMP_OWN      base fields under the record's own name, then the
//                          fields by the dump column;
//            DUMP_NONE     value records only: no dump at all;
//            DUMP_CUSTOM   declared here, written by hand (odd orders, maps).
//      size: SIZE_OWN      sizeof the record; SIZE_BASE the base's size.
//      copy: COPY_FULL     copyfrom assigns the whole record;
//            COPY_BASE     the base's copyfrom (localID and code only).
//    For value records INIT_NONE means no init at all (they have no base),
//    and DUMP_NONE no output_parameter.
// 3. Write the class by hand - name, base, extra members (comparison,
//    helpers) - and let IM_RECORD expand the fields and declare the
//    operations the policy asks for:
//
//      struct req_opUser : public _sdkcmd_base {
//        IM_RECORD(req_opUser)
//      };
//
// 4. In the .cpp, IM_DEFINE(req_opUser) generates the definitions from the
//    same policy; hand-written operations (the CUSTOM ones) follow it.
//    IM_DEFINE_EQ(cls) defines a declared operator== over every value field
//    of the list (flags take no part).
// 5. Give the records of a command number to the command table
//    (cmd/cmdTable.h): one factory row and one command row, and include the
//    family header in cmdTable.cpp. The table generates the factory, the
//    slot and the destroyer; nothing else is needed for the pools.
// 6. Test the family from its own description (tests/cmd/): reset tables,
//    and golden dumps for the records with exceptions; add the command's
//    row to the typed-in matrix of tests/cmd/cmdTable_test.cpp.
//
// Conventions: record operations are const where they only read
// (getSize, output_parameter), so records that override them elsewhere
// must say `const override`. Value records shared between families live in
// their own headers: recUser.h (users), recEntValue.h (search hits of
// enterprises, organisations and applications, dictionary entries),
// recGroupValue.h (group summary and profile); a family that owns such a
// record includes that header rather than declaring it again. Hand-written
// operations (INIT_CUSTOM, DUMP_CUSTOM) use rec::dumper, so labels, the
// separator and the secret mask stay the same everywhere.
//
// The older core (IM_LEGACY) declares a few records differently: a row
// wrapped in IM_NEWER_ROW(...) exists only in the newer build, one wrapped
// in IM_OLDER_ROW(...) only in the older build. Fields, their order, reset,
// dump, copy and comparison all follow the list, so the row is the only
// place that says it.
#ifndef IMSDK_CMD_RECSCHEME_H
#define IMSDK_CMD_RECSCHEME_H

#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/imTypes.h"

namespace imsdk {

class _sdkcmd_base;
class _sdkrespcmd_base;

namespace rec {

// Field types with a comma, which a field row cannot spell.
typedef std::map<std::string, std::string> textMap;
typedef std::map<std::string, std::vector<int64> > textToIdsMap;

// The value written in a dump in place of a secret.
extern const char* const kMask;

// Restores a field to its default; lists are emptied in place so that a
// pooled record keeps its capacity.
template <class T>
inline void resetField(T& field, const T& def) {
  field = def;
}
template <class T>
inline void resetField(std::vector<T>& field, const std::vector<T>&) {
  field.clear();
}
template <class K, class V>
inline void resetField(std::map<K, V>& field, const std::map<K, V>&) {
  field.clear();
}

// Builds one record's dump: "<class>::<field> ＝ <value>\n" per line.
class dumper {
 public:
  explicit dumper(const char* cls) : m_cls(cls) {}

  // Writes the label of a field and the separator; the caller writes the
  // value and the line feed.
  std::ostream& label(const char* name);
  // The label of element i of a list: "<class>::<name>[ i ] ＝ ".
  std::ostream& item(const char* name, size_t i);
  // The inherited fields, under this record's own class name.
  void base(const _sdkcmd_base& r);
  void base(const _sdkrespcmd_base& r);

  template <class T>
  void field(const char* name, const T& v) {
    label(name);
    put(v);
    m_os << '\n';
  }
  template <class T>
  void field(const char* name, const std::vector<T>& v) {
    count(name, v.size());
    for (size_t i = 0; i < v.size(); i++) {
      item(name, i);
      put(v[i]);
      m_os << '\n';
    }
  }
  // A map writes its count line only; records that list entries write them
  // by hand.
  template <class K, class V>
  void field(const char* name, const std::map<K, V>& v) {
    count(name, v.size());
  }
  // A secret keeps its line and label; the value is the mask.
  template <class T>
  void secret(const char* name, const T&) {
    label(name) << kMask << '\n';
  }
  // "<class>::<name>.size() ＝ <n>\n"
  void count(const char* name, size_t n);

  std::string str() const { return m_os.str(); }

  // " ＝ ": blank, U+FF1D FULLWIDTH EQUALS SIGN, blank.
  static const char* const kSep;

 private:
  void put(int8 v) { m_os.put(static_cast<char>(v)); }  // one raw byte
  void put(bool v) { m_os << (v ? 1 : 0); }
  void put(int16 v) { m_os << v; }
  void put(int32 v) { m_os << v; }
  void put(int64 v) { m_os << v; }
  void put(double v) { m_os << v; }
  void put(const std::string& v) { m_os << v; }
  // A nested record: its own dump, so an empty line follows it.
  template <class T>
  void put(const T& nested) {
    m_os << nested.output_parameter();
  }

  const char* m_cls;
  std::ostringstream m_os;
};

}  // namespace rec
}  // namespace imsdk

// ---- rows of one build ----------------------------------------------------

#ifdef IM_LEGACY
#define IM_NEWER_ROW(...)
#define IM_OLDER_ROW(...) __VA_ARGS__
#else
#define IM_NEWER_ROW(...) __VA_ARGS__
#define IM_OLDER_ROW(...)
#endif

// ---- field declaration ----------------------------------------------------

#define IM_FIELD(type, name, def, flag, dump, reset) \
  type name{def};                                    \
  IM_FLAG_##flag(type, name)

#define IM_FLAG_PLAIN(type, name)
#define IM_FLAG_FLAG(type, name) bool isSet_##name{false};
#define IM_FLAG_SETTER(type, name)    \
  bool isSet_##name{false};           \
  void _set_##name(const type& val) { \
    name = val;                       \
    isSet_##name = true;              \
  }

// ---- one record: fields and policy ---------------------------------------

// The members of record cls: its fields, then the declarations of the
// operations its policy IM_POLICY_<cls> asks for.
#define IM_RECORD(cls) IM_FIELDS_##cls(IM_FIELD) IM_RECORD_OPS_(IM_POLICY_##cls)
#define IM_RECORD_OPS_(policy) IM_RECORD_KIND_ policy
#define IM_RECORD_KIND_(kind, ...) IM_##kind##_OPS(__VA_ARGS__)

// The definitions of record cls's generated operations, by the same policy.
#define IM_DEFINE(cls) IM_DEFINE_POLICY_(cls, IM_POLICY_##cls)
#define IM_DEFINE_POLICY_(cls, policy) IM_DEFINE_LIST_(cls, IM_UNPAREN_ policy)
#define IM_UNPAREN_(...) __VA_ARGS__
#define IM_DEFINE_LIST_(cls, ...) IM_DEFINE_KIND_(cls, __VA_ARGS__)
#define IM_DEFINE_KIND_(cls, kind, ...) IM_DEFINE_##kind(cls, IM_FIELDS_##cls, __VA_ARGS__)

// ---- operation declarations -----------------------------------------------

#define IM_REQ_OPS(init, dump, size) IM_DECL_##init IM_DECL_##dump IM_DECL_##size
#define IM_RESP_OPS(init, dump, size, copy) \
  IM_DECL_##init IM_DECL_##dump IM_DECL_##size IM_DECL_##copy
#define IM_VAL_OPS(init, dump) IM_VDECL_##init IM_VDECL_##dump

#define IM_DECL_INIT_BASE
#define IM_DECL_INIT_OWN void init() override;
#define IM_DECL_INIT_OWNBASE void init() override;
#define IM_DECL_INIT_NONE void init() override;
#define IM_DECL_INIT_CUSTOM void init() override;
#define IM_DECL_DUMP_BASE
#define IM_DECL_DUMP_OWN std::string output_parameter() const override;
#define IM_DECL_DUMP_CUSTOM std::string output_parameter() const override;
#define IM_DECL_SIZE_BASE
#define IM_DECL_SIZE_OWN int32 getSize() const override;
#define IM_DECL_COPY_BASE
#define IM_DECL_COPY_FULL int32 copyfrom(_sdkrespcmd_base* other) override;

#define IM_VDECL_INIT_NONE
#define IM_VDECL_INIT_OWN void init();
#define IM_VDECL_INIT_CUSTOM void init();
#define IM_VDECL_DUMP_NONE
#define IM_VDECL_DUMP_OWN std::string output_parameter() const;
#define IM_VDECL_DUMP_CUSTOM std::string output_parameter() const;

// ---- operation definitions ------------------------------------------------

#define IM_DEFINE_REQ(cls, LIST, init, dump, size) \
  IM_DEF_##init(cls, _sdkcmd_base, LIST) IM_DEF_##dump(cls, LIST, 1) IM_DEF_##size(cls)
#define IM_DEFINE_RESP(cls, LIST, init, dump, size, copy)                                   \
  IM_DEF_##init(cls, _sdkrespcmd_base, LIST) IM_DEF_##dump(cls, LIST, 1) IM_DEF_##size(cls) \
      IM_DEF_##copy(cls)
#define IM_DEFINE_VAL(cls, LIST, init, dump) \
  IM_VDEF_##init(cls, LIST) IM_DEF_##dump(cls, LIST, 0)

#define IM_DEF_INIT_BASE(cls, base, LIST)
#define IM_DEF_INIT_CUSTOM(cls, base, LIST)
#define IM_DEF_INIT_NONE(cls, base, LIST) \
  void cls::init() {}
#define IM_DEF_INIT_OWN(cls, base, LIST) \
  void cls::init() { LIST(IM_RESET_FIELD) }
#define IM_DEF_INIT_OWNBASE(cls, base, LIST) \
  void cls::init() {                         \
    base::init();                            \
    LIST(IM_RESET_FIELD)                     \
  }

#define IM_VDEF_INIT_NONE(cls, LIST)
#define IM_VDEF_INIT_CUSTOM(cls, LIST)
#define IM_VDEF_INIT_OWN(cls, LIST) \
  void cls::init() { LIST(IM_RESET_FIELD) }

#define IM_RESET_FIELD(type, name, def, flag, dump, reset) \
  IM_RESET_##reset(type, name, def) IM_LOWER_##flag(name)
#define IM_RESET_KEEP(type, name, def)
#define IM_RESET_RESET(type, name, def) ::imsdk::rec::resetField(name, type{def});
#define IM_RESET_INIT(type, name, def) name.init();
#define IM_LOWER_PLAIN(name)
#define IM_LOWER_FLAG(name) isSet_##name = false;
#define IM_LOWER_SETTER(name) isSet_##name = false;

// hasBase is 1 for request and response records, whose dump starts with the
// inherited fields under the record's own name.
#define IM_DEF_DUMP_BASE(cls, LIST, hasBase)
#define IM_DEF_DUMP_NONE(cls, LIST, hasBase)
#define IM_DEF_DUMP_CUSTOM(cls, LIST, hasBase)
#define IM_DEF_DUMP_OWN(cls, LIST, hasBase)                    \
  std::string cls::output_parameter() const {                  \
    ::imsdk::rec::dumper d(#cls);                              \
    IM_DUMP_BASE_##hasBase LIST(IM_DUMP_FIELD) return d.str(); \
  }
#define IM_DUMP_BASE_1 d.base(*this);
#define IM_DUMP_BASE_0

#define IM_DUMP_FIELD(type, name, def, flag, dump, reset) IM_DUMP_##dump(name)
#define IM_DUMP_DUMP(name) d.field(#name, name);
#define IM_DUMP_SKIP(name)
#define IM_DUMP_MASK(name) d.secret(#name, name);

#define IM_DEF_SIZE_BASE(cls)
#define IM_DEF_SIZE_OWN(cls) \
  int32 cls::getSize() const { return static_cast<int32>(sizeof(cls)); }

#define IM_DEF_COPY_BASE(cls)
#define IM_DEF_COPY_FULL(cls)                                                       \
  int32 cls::copyfrom(_sdkrespcmd_base* other) {                                    \
    if (other != nullptr && other != this) *this = *static_cast<const cls*>(other); \
    return 1;                                                                       \
  }

// ---- comparison -----------------------------------------------------------

// operator== over every value field of the list; presence flags take no
// part.
#define IM_DEFINE_EQ(cls) \
  bool cls::operator==(const cls& o) const { return true IM_FIELDS_##cls(IM_EQ_FIELD); }
#define IM_EQ_FIELD(type, name, def, flag, dump, reset) &&name == o.name

#endif
