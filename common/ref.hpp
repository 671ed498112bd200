// Owning handle for interpreter references.
//
// A `Ref` owns exactly one reference or nothing. Stealing and borrowing are
// named operations, so a reader never has to count references in their head.
//
// Dropping a reference can run code of the interpreter, and the interpreter
// may end the thread inside it at exit (lock_held.hpp): so nothing that
// drops one is noexcept, and a thread without the lock drops none.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

#include "common/lock_held.hpp"

namespace pyx {

class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  // Stores the new reference before it drops the old one: dropping can run
  // code of the interpreter (a finaliser), which must find the handle as it
  // is after the assignment, never holding a reference already released.
  Ref& operator=(Ref&& other) noexcept(false) {
    if (this != &other) {
      PyObject* old = p_;
      p_ = other.p_;
      other.p_ = nullptr;
      drop(old);
    }
    return *this;
  }
  ~Ref() noexcept(false) { drop(p_); }

  // Takes over a new reference (as the C API returns them); null stays null.
  static Ref steal(PyObject* p) { return Ref(p); }
  // Adds a reference of its own to a borrowed one.
  static Ref borrow(PyObject* p) {
    Py_XINCREF(p);
    return Ref(p);
  }
  static Ref none() { return borrow(Py_None); }

  PyObject* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands the reference to the caller (for returning to the interpreter).
  PyObject* release() {
    PyObject* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  explicit Ref(PyObject* p) : p_(p) {}
  static void drop(PyObject* p) {
    if (p != nullptr && lock_held()) Py_DECREF(p);
  }
  PyObject* p_ = nullptr;
};

}  // namespace pyx
