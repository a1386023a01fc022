// The remote-call table of the request channel: one row per network command
// that reaches the access server, naming the command's trace text and log
// tag, how its failures are handled, and the one function that makes the
// remote call with the command's request and result records. Rows are made
// by one template from the service client's method and the request
// record's members; the few calls that do more than pass the members on
// have a function of their own (reqCallTable.cpp).
#ifndef IMSDK_NET_REQCALLTABLE_H
#define IMSDK_NET_REQCALLTABLE_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "APService.h"
#include "net/rowLog.h"

namespace imsdk {

// How a row answers its failures and its success.
enum class rowHandling {
  standard,  // open fails: close, code -1, last code -1; transport: the same; ok: last code :=
             // code
  B,         // failures leave the last code as the open step left it; the connection is closed
  C,         // ok leaves the last code 0; failures as standard
  D,         // open fails: code -1 only; transport: close, code -1, last code 0
  keepOnTransport,  // standard, but a transport failure leaves the last code 0
  chat,      // open fails: close, code -1, last code as left; transport as standard; extra log
             // lines
  login,     // the sign-in: see reqChannel::runLogin
  logout,    // ok: last code 0 whatever the answer, connection closed and its open time
             // forgotten
  noMethod,  // the service has no such method: nothing is sent
  notifySize,  // the pending-notification count, a 64-bit result without a code
};

struct callRow {
  unsigned short cmd;
  const char* trace;  // the wrapper's name, logged first
  const char* tag;    // log tag
  rowHandling how;
  // Makes the remote call on the service client; null when nothing is sent.
  void (*invoke)(com::yox::im::ap::APServiceClient& client, void* request, void* result,
                 const rowLog& log);
  // The result record's code; null when the result has none.
  int32_t& (*code)(void* result);
  // The call only reads: running it twice changes nothing on the server.
  bool reads;
};

// The row marked as one that only reads.
constexpr callRow reading(callRow row) {
  row.reads = true;
  return row;
}

// The row of cmd, or null when the command has no route to the server.
const callRow* findCallRow(unsigned short cmd);
// Every row, in ascending command order.
const callRow* callRowsBegin();
const callRow* callRowsEnd();

namespace callTemplate {

template <class Method>
struct methodOf;
template <class Result, class... Args>
struct methodOf<void (com::yox::im::ap::APServiceClient::*)(Result&, Args...)> {
  using result = Result;
  static constexpr size_t arity = sizeof...(Args);
};

template <class Member>
struct memberOf;
template <class Record, class T>
struct memberOf<T Record::*> {
  using record = Record;
};

template <class First, class... Rest>
struct firstOf {
  using type = First;
};

// The single argument of a one-argument method, without const and reference.
template <class Method>
struct soleArg;
template <class Result, class Arg>
struct soleArg<void (com::yox::im::ap::APServiceClient::*)(Result&, Arg)> {
  using type = std::remove_cv_t<std::remove_reference_t<Arg>>;
};

template <class Result>
int32_t& codeOf(void* result) {
  return static_cast<Result*>(result)->code;
}

// Calls Method with the result record first, then:
// - with Fields: those members of the request record, in order;
// - without Fields and a method of one argument: the request record itself
//   (the bare ticket or a wire structure);
// - without Fields and a method of no argument: nothing (the request record
//   is ignored).
template <auto Method, auto... Fields>
void invoke(com::yox::im::ap::APServiceClient& client, void* request, void* result,
            const rowLog&) {
  using traits = methodOf<decltype(Method)>;
  auto& res = *static_cast<typename traits::result*>(result);
  if constexpr (sizeof...(Fields) > 0) {
    using record = typename memberOf<typename firstOf<decltype(Fields)...>::type>::record;
    const record& req = *static_cast<const record*>(request);
    (client.*Method)(res, req.*Fields...);
  } else if constexpr (traits::arity == 1) {
    (client.*Method)(res,
                     *static_cast<const typename soleArg<decltype(Method)>::type*>(request));
  } else {
    static_assert(traits::arity == 0,
                  "a method of several arguments needs the record's members");
    (client.*Method)(res);
  }
}

}  // namespace callTemplate

// The row of a command served by Method with the given request members.
template <auto Method, auto... Fields>
constexpr callRow row(unsigned short cmd, const char* trace, const char* tag,
                      rowHandling how = rowHandling::standard) {
  using result = typename callTemplate::methodOf<decltype(Method)>::result;
  return callRow{cmd,
                 trace,
                 tag,
                 how,
                 &callTemplate::invoke<Method, Fields...>,
                 &callTemplate::codeOf<result>,
                 false};
}

}  // namespace imsdk

#endif
