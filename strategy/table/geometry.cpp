// Table geometry: the splits that complete chosen corners' double streets,
// and removal of double streets from a number list.
#include "common/args.hpp"
#include "common/interpreter_internals.hpp"
#include "rules/corner_table.hpp"
#include "strategy/entry_points.hpp"
#include "strategy/sequence_ops.hpp"

namespace zelvane {
namespace {

using pyx::Ref;
using rules::CornerEntry;
using rules::kCorners;
using rules::kDoubleStreets;

// {(corner numbers): (split numbers)} for the twelve table corners.
Ref corner_to_split_map() {
  // If this allocation fails, the check at the top of the loop returns the null before anything is
  // stored.
  Ref map = Ref::steal(PyDict_New());
  for (const CornerEntry& c : kCorners) {
    if (!map) return map;
    const auto& n = c.numbers;
    // Each l in the format reads a C long from a variadic call, which converts nothing, so the
    // table's numbers must be of that type. They must also be ascending, because the lookup key is
    // sorted.
    Ref key = Ref::steal(Py_BuildValue("(llll)", n[0], n[1], n[2], n[3]));
    Ref split = Ref::steal(Py_BuildValue("(ll)", c.split[0], c.split[1]));
    if (!key || !split || PyDict_SetItem(map.get(), key.get(), split.get()) < 0) return Ref();
  }
  return map;
}

// tuple(sorted(seq[start:start + 4]))
Ref sorted_group(PyObject* seq, Py_ssize_t start) {
  // Sorting works on a new list, so the caller's sequence keeps its order. The tuple can serve as
  // a dictionary key: 5, 1, 4, 2 becomes (1, 2, 4, 5).
  Ref group = Ref::steal(PySequence_GetSlice(seq, start, start + 4));
  Ref list = group ? Ref::steal(PySequence_List(group.get())) : Ref();
  if (!list || PyList_Sort(list.get()) < 0) return Ref();
  return Ref::steal(PyList_AsTuple(list.get()));
}

Ref corner_splits(PyObject* corner_numbers) {
  const Py_ssize_t count = PyObject_Size(corner_numbers);
  if (count < 0) return Ref();
  if (count != 24) {
    PyErr_SetString(PyExc_ValueError, "Input must be 6 corners \u00d7 4 numbers = 24 numbers");
    return Ref();
  }
  Ref map = corner_to_split_map();
  Ref splits = map ? Ref::steal(PyList_New(0)) : Ref();
  for (Py_ssize_t i = 0; splits && i < 24; i += 4) {
    Ref key = sorted_group(corner_numbers, i);
    if (!key) return key;
    // This lookup keeps an error, such as an unhashable number, apart from a missing key, which
    // returns null with no error set.
    Ref split = Ref::borrow(PyDict_GetItemWithError(map.get(), key.get()));
    if (split) {
      for (Py_ssize_t k = 0; k < 2; ++k)
        if (PyList_Append(splits.get(), PyTuple_GET_ITEM(split.get(), k)) < 0) return Ref();
      continue;
    }
    if (PyErr_Occurred()) return Ref();
    // An unknown corner adds one text where a known one adds two numbers, so five known corners
    // and one unknown give 11 entries.
    Ref entry = pyx::concat_str("Unknown corner: ", key.get());
    if (!entry || PyList_Append(splits.get(), entry.get()) < 0) return Ref();
  }
  return splits;
}

// The six numbers of double street k.
Ref double_street(int k) {
  Ref street = Ref::steal(PySet_New(nullptr));
  // k = 0 covers 1 to 6 and k = 2 covers 13 to 18; 0 belongs to no double street.
  for (long n = 6L * k + 1; street && n <= 6L * k + 6; ++n) {
    Ref number = Ref::steal(PyLong_FromLong(n));
    if (!number || PySet_Add(street.get(), number.get()) < 0) return Ref();
  }
  return street;
}

// Adds to `streets` the first double street that holds every number of `corner`.
bool mark_street_of(PyObject* streets, PyObject* corner) {
  Ref corner_set = Ref::steal(PySet_New(corner));
  if (!corner_set) return false;
  for (int k = 0; k < kDoubleStreets; ++k) {
    Ref street = double_street(k);
    if (!street) return false;
    // Subset test: 14, 15, 17, 18 fits k = 2, while 4, 5, 7, 8 straddles two streets and marks
    // nothing. An empty corner is a subset of any set, so it marks the first street.
    int inside = PyObject_RichCompareBool(corner_set.get(), street.get(), Py_LE);
    if (inside < 0) return false;
    if (inside) return pyx::internals::set_update(streets, street.get()) == 0;
  }
  return true;
}

// The streets of all corners are merged first, then results are filtered in one pass that keeps
// order and duplicates. Results 3, 14, 20, 14 with corner 14, 15, 17, 18 leave 3, 20; with no
// corners everything stays.
Ref without_double_streets(PyObject* results, PyObject* const* corners, Py_ssize_t count) {
  Ref streets = Ref::steal(PySet_New(nullptr));
  for (Py_ssize_t i = 0; streets && i < count; ++i)
    if (!mark_street_of(streets.get(), corners[i])) return Ref();
  Ref numbers = streets ? Ref::steal(PyObject_GetIter(results)) : Ref();
  Ref kept = numbers ? Ref::steal(PyList_New(0)) : Ref();
  if (!kept) return kept;
  while (Ref n = Ref::steal(PyIter_Next(numbers.get()))) {
    int removed = PySet_Contains(streets.get(), n.get());
    if (removed < 0 || (!removed && PyList_Append(kept.get(), n.get()) < 0)) return Ref();
  }
  // The loop also ends when the iterator fails, and a partly filled list must not be returned
  // then.
  if (PyErr_Occurred()) return Ref();
  return kept;
}

}  // namespace

PyObject* remove_double_street(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
  decltype(kRemoveDoubleStreet)::Bound a;
  if (!kRemoveDoubleStreet.parse(args, nargs, kwnames, a)) return nullptr;
  // The first argument is the number list; each further positional argument is one corner.
  return without_double_streets(a[0], a.rest, a.rest_count).release();
}

PyObject* get_corner_splits(PyObject*, PyObject* corner_numbers) {
  return corner_splits(corner_numbers).release();
}

}  // namespace zelvane
