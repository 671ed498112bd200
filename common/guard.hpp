// Keeps C++ exceptions on this side of the module boundary.
#pragma once

#include <new>

#include "common/ref.hpp"

namespace pyx {

// Runs `body` (which returns a new reference or null with an exception set)
// and turns any C++ exception into an interpreter exception.
template <typename F>
PyObject* guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "unexpected internal error in native code");
    return nullptr;
  }
}

}  // namespace pyx
