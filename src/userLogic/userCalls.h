// userCalls: the pieces the account, settings, hidden-account and market
// operations of userLogic share beyond the feature frame: the by-name field
// copies between command records and wire structures, generated from the
// records' field lists so that a field is never forgotten, and the handling
// of secrets in the answers.
#ifndef IMSDK_USERLOGIC_USERCALLS_H
#define IMSDK_USERLOGIC_USERCALLS_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cmd/recBase.h"
#include "common/imTypes.h"
#include "logic/featureFrame.h"

namespace imsdk {

class IlogicMgr;

// The return value of an operation that reports only success (0) or
// failure (-1) from a call's code.
inline int okOrFail(int code) { return code == 0 ? 0 : -1; }

// ---- field copies by name ---------------------------------------------------

// A field of the same name from a wire structure into a record, and from a
// record into a wire structure through its setter (so that the wire's
// presence flag is raised and the field is sent).
#define IM_USERCALLS_COPY(type, name, ...) to.name = from.name;
#define IM_USERCALLS_SET(type, name, ...) to.__set_##name(from.name);

// Every field of the record kind `rec` from `from` into `to`.
#define IM_USERCALLS_COPY_RECORD(rec) IM_FIELDS_##rec(IM_USERCALLS_COPY)
#define IM_USERCALLS_SET_WIRE(rec) IM_FIELDS_##rec(IM_USERCALLS_SET)

// Appends one converted element per wire element, in order.
template <class Rec, class Wire>
void appendConverted(std::vector<Rec>& out, const std::vector<Wire>& in,
                     void (*convert)(Rec&, const Wire&)) {
  out.reserve(out.size() + in.size());
  for (const Wire& w : in) {
    Rec r;
    convert(r, w);
    out.push_back(std::move(r));
  }
}

// Overwrites a secret's bytes before the text is released.
void clearSecret(std::string& text);

// Equal texts, compared in a time that does not depend on where they
// differ (only a difference in length shows).
bool sameSecret(const std::string& a, const std::string& b);

// The server's map of hidden-account passwords to the ids they hide, as
// every hidden-account answer carries it whole.
using hiddenMap = std::map<std::string, std::vector<int64>>;

// Hands every entry of the map to visit(password, ids), overwrites the
// password and empties the map: no password outlives its reading.
template <class Visit>
void drainHidden(hiddenMap& accounts, Visit visit) {
  while (!accounts.empty()) {
    auto node = accounts.extract(accounts.begin());
    visit(node.key(), node.mapped());
    clearSecret(node.key());
  }
}

// Overwrites every password of the map and empties it.
void forgetHidden(hiddenMap& accounts);

}  // namespace imsdk

#endif
