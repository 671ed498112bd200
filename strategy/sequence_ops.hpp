// Small building blocks over interpreter objects shared by the strategy's
// operations; each does what the same Python expression does.
#pragma once

#include <array>

#include "common/call.hpp"

namespace zelvane {

// set(seq[:13]): the numbers of the 13 latest spins.
inline pyx::Ref recent_window(PyObject* results) {
  pyx::Ref head = pyx::Ref::steal(PySequence_GetSlice(results, 0, 13));
  if (!head) return head;
  return pyx::Ref::steal(PySet_New(head.get()));
}

// `any(n in numbers for n in values)`: 1, 0, or -1 with an error set.
template <std::size_t N>
int any_in(PyObject* numbers, const std::array<long, N>& values) {
  for (long v : values) {
    pyx::Ref n = pyx::Ref::steal(PyLong_FromLong(v));
    if (!n) return -1;
    int found = PySet_Contains(numbers, n.get());
    if (found != 0) return found;
  }
  return 0;
}

// seq[index] for a Python integer index.
inline pyx::Ref item_at(PyObject* seq, Py_ssize_t index) {
  pyx::Ref key = pyx::Ref::steal(PyLong_FromSsize_t(index));
  if (!key) return key;
  return pyx::Ref::steal(PyObject_GetItem(seq, key.get()));
}

// `random.choice(options)` through the module's `random` attribute.
inline pyx::Ref random_choice(PyObject* module, PyObject* options) {
  return pyx::call_bound<"random", "choice">(module, options);
}

}  // namespace zelvane
