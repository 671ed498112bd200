// The stop rules (rules/stops.hpp) on the interpreter's numbers: the
// arithmetic, and the comparisons as the interpreter makes them. A failed
// step is a null number with the error set; every step after it is skipped.
#pragma once

#include "common/numbers.hpp"
#include "rules/stops.hpp"

namespace zelvane::rules {

struct InterpreterMath {
  using Number = pyx::Ref;
  using Obj = pyx::numbers::Obj;
  static Number add(Obj a, Obj b) { return pyx::numbers::add(a, b); }
  static Number sub(Obj a, Obj b) { return pyx::numbers::sub(a, b); }
  static Number div(Obj a, Obj b) { return pyx::numbers::div(a, b); }
  static Number r2(Obj x) { return pyx::numbers::r2(x); }
  // Below 256 the interpreter's cached object: it neither fails nor runs code.
  static Number integer(long k) { return pyx::numbers::integer(k); }
  static bool failed(Obj x) { return x.p == nullptr; }
};

static_assert(static_cast<int>(Compare::below) == Py_LT &&
              static_cast<int>(Compare::at_most) == Py_LE &&
              static_cast<int>(Compare::equal) == Py_EQ &&
              static_cast<int>(Compare::differs) == Py_NE &&
              static_cast<int>(Compare::above) == Py_GT &&
              static_cast<int>(Compare::at_least) == Py_GE);

// The comparisons of a run view on interpreter numbers.
struct InterpreterTests {
  static bool failed(pyx::numbers::Obj x) { return x.p == nullptr; }
  template <Compare Op>
  static int compare(pyx::numbers::Obj a, pyx::numbers::Obj b) {
    return pyx::numbers::compare(a, b, static_cast<int>(Op));
  }
};

}  // namespace zelvane::rules
