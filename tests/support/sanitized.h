// sanitized: whether the tests run under AddressSanitizer, whose allocator
// keeps freed blocks resident (its quarantine) and answers no heap
// statistics, so figures of resident or live memory mean nothing there;
// its own leak check covers what they would.
#ifndef IMTEST_SUPPORT_SANITIZED_H
#define IMTEST_SUPPORT_SANITIZED_H

namespace imtest {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#else
constexpr bool kAddressSanitized = false;
#endif

}  // namespace imtest

#endif
