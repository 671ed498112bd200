// Owning handle for interpreter references.
//
// A `Ref` owns exactly one reference or nothing. Stealing and borrowing are
// named operations, so a reader never has to count references in their head.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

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
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      PyObject* old = p_;
      p_ = other.p_;
      other.p_ = nullptr;
      Py_XDECREF(old);
    }
    return *this;
  }
  ~Ref() { Py_XDECREF(p_); }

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
  PyObject* p_ = nullptr;
};

}  // namespace pyx
