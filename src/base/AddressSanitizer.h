// Whether this build runs under AddressSanitizer (GCC says so with a macro, clang with a
// feature): it watches only the memory that comes from its own allocator, and reserves
// terabytes of address space for its shadow.
#pragma once

namespace zelvane {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

} // namespace zelvane
