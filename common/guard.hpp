// Keeps C++ exceptions on this side of the module boundary.
#pragma once

#include <new>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

#include "common/compiler.hpp"
#include "common/ref.hpp"

namespace pyx {

// Runs `body` (which returns a new reference or null with an exception set)
// and turns any C++ exception into an interpreter exception. A thread that
// the interpreter ends at exit unwinds through here (lock_held.hpp): that
// unwind is let through, as nothing may stop it.
template <typename F>
PYX_NO_NULL_CHECKS PyObject* guarded(F&& body) {
  try {
    return body();
#if defined(__GLIBCXX__)
  } catch (abi::__forced_unwind&) {
    throw;
#endif
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "unexpected internal error in native code");
    return nullptr;
  }
}

// Calls of this module's functions under way on this thread, one inside
// another where interpreter code that one runs (a replaced simulator, a
// Python randint) calls the next. The interpreter's own limit counts its
// frames, not the native stack between them, and the smallest stack a
// thread may have (1 MB on Windows) must hold the deepest nesting allowed.
inline thread_local int t_nested_calls = 0;
constexpr int kMostNestedCalls = 100;

class Nested {
 public:
  Nested() noexcept { ++t_nested_calls; }
  Nested(const Nested&) = delete;
  Nested& operator=(const Nested&) = delete;
  // Also as a thread ended at exit unwinds: a thread-local count only.
  ~Nested() { --t_nested_calls; }
  static bool too_deep() { return t_nested_calls > kMostNestedCalls; }
};

// `F` run inside guarded, with F's own parameters: what a module's function
// table lists in place of F, so that no C++ exception leaves any module and
// no nesting of them outgrows the thread's stack.
template <auto F>
struct Shielded;
template <typename... A, PyObject* (*F)(A...)>
struct Shielded<F> {
  // guarded is inlined here, and its catch of the unwind with it.
  PYX_NO_NULL_CHECKS static PyObject* call(A... args) {
    const Nested nested;
    if (Nested::too_deep()) {
      PyErr_SetString(PyExc_RecursionError,
                      "maximum recursion depth exceeded in a call of a native function");
      return nullptr;
    }
    return guarded([&] { return F(args...); });
  }
};

// The function table's entry for `fn`, shielded.
template <auto F>
PyCFunction shielded() {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&Shielded<F>::call));
}

}  // namespace pyx

// An entry of a module's function table, `fn` shielded, under `name` or its own.
#define PYX_NAMED(name, fn, flags, doc) \
  {.ml_name = (name), .ml_meth = ::pyx::shielded<fn>(), .ml_flags = (flags), .ml_doc = (doc)}
#define PYX_FUNCTION(fn, flags, doc) PYX_NAMED(#fn, fn, flags, doc)
