// Compiler-specific spellings, each behind one name, for GCC, clang and MSVC.
#pragma once

// Keeps a function out of line: a slow path that must not swell its callers.
#if defined(_MSC_VER) && !defined(__clang__)
#define PYX_NOINLINE __declspec(noinline)
#else
#define PYX_NOINLINE [[gnu::noinline]]
#endif

// Leaves a function out of UndefinedBehaviorSanitizer's null checks: a catch
// of the unwind that ends a thread (abi::__forced_unwind) binds its reference
// to no object, by the runtime's design.
#if defined(__GNUC__) || defined(__clang__)
#define PYX_NO_NULL_CHECKS __attribute__((no_sanitize("null")))
#else
#define PYX_NO_NULL_CHECKS
#endif
