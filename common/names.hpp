// Interned attribute names, created on first use.
//
// Interned strings are immortal in CPython 3.12, so a function-local static
// is safe for the life of the process; a failed creation is retried next time.
#pragma once

#include <algorithm>
#include <cstddef>

#include "common/ref.hpp"

namespace pyx {

template <std::size_t N>
struct Lit {
  char text[N];
  constexpr Lit(const char (&s)[N]) { std::copy_n(s, N, text); }
};

// Borrowed, interned name; null with an exception set on failure.
template <Lit L>
PyObject* name() {
  static PyObject* interned = nullptr;
  if (interned == nullptr) interned = PyUnicode_InternFromString(L.text);
  return interned;
}

}  // namespace pyx
