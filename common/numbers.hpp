// The interpreter's number arithmetic on operands that may be null (a failed
// step before): each helper then returns null or -1 itself, leaving the
// pending error alone, so that a caller can chain steps and check once.
#pragma once

#include "common/call.hpp"

namespace pyx::numbers {

// A borrowed operand: an argument, a member of a state or a temporary.
struct Obj {
  PyObject* p;
  Obj(PyObject* o) : p(o) {}  // NOLINT: implicit by design
  Obj(const Ref& r) : p(r.get()) {}
};

inline Ref integer(long v) { return Ref::steal(PyLong_FromLong(v)); }
inline Ref real(double v) { return Ref::steal(PyFloat_FromDouble(v)); }

inline Ref add(Obj a, Obj b) { return a.p && b.p ? Ref::steal(PyNumber_Add(a.p, b.p)) : Ref(); }
inline Ref sub(Obj a, Obj b) {
  return a.p && b.p ? Ref::steal(PyNumber_Subtract(a.p, b.p)) : Ref();
}
inline Ref mul(Obj a, Obj b) {
  return a.p && b.p ? Ref::steal(PyNumber_Multiply(a.p, b.p)) : Ref();
}
inline Ref div(Obj a, Obj b) {
  return a.p && b.p ? Ref::steal(PyNumber_TrueDivide(a.p, b.p)) : Ref();
}
inline Ref rem(Obj a, Obj b) {
  return a.p && b.p ? Ref::steal(PyNumber_Remainder(a.p, b.p)) : Ref();
}
// round(x, 2)
inline Ref r2(Obj x) { return x.p ? round2(x.p) : Ref(); }

// `a <op> b` and `bool(x)`: 1, 0, or -1 with an error set.
inline int compare(Obj a, Obj b, int op) {
  return a.p && b.p ? PyObject_RichCompareBool(a.p, b.p, op) : -1;
}
inline int truth(Obj x) { return x.p ? PyObject_IsTrue(x.p) : -1; }
// `item in seq`
inline int contains(Obj seq, Obj item) {
  return seq.p && item.p ? PySequence_Contains(seq.p, item.p) : -1;
}

}  // namespace pyx::numbers
