// Compiler-specific spellings, each behind one name, for GCC, clang and MSVC.
#pragma once

// Keeps a function out of line: a slow path that must not swell its callers.
#if defined(_MSC_VER) && !defined(__clang__)
#define PYX_NOINLINE __declspec(noinline)
#else
#define PYX_NOINLINE [[gnu::noinline]]
#endif
