// Recent-results analysis: the coldest missed corner and a missed split.
#include <vector>

#include "common/args.hpp"
#include "rules/corner_table.hpp"
#include "strategy/entry_points.hpp"
#include "strategy/sequence_ops.hpp"

namespace zelvane {
namespace {

using pyx::Ref;
using rules::CornerEntry;
using rules::kCorners;

// set(n for corner in exclude_corners for n in corner); None counts as empty.
Ref excluded_numbers(PyObject* exclude_corners) {
  Ref excluded = Ref::steal(PySet_New(nullptr));
  // None and a failed allocation share this exit: the first returns an empty set, the second a
  // null with the error set.
  if (!excluded || exclude_corners == Py_None) return excluded;
  Ref corners = Ref::steal(PyObject_GetIter(exclude_corners));
  if (!corners) return corners;
  while (Ref corner = Ref::steal(PyIter_Next(corners.get()))) {
    Ref numbers = Ref::steal(PyObject_GetIter(corner.get()));
    if (!numbers) return numbers;
    while (Ref n = Ref::steal(PyIter_Next(numbers.get()))) {
      if (PySet_Add(excluded.get(), n.get()) < 0) return Ref();
    }
    // PyIter_Next gives null both at the end and on an error, so only the error indicator tells
    // them apart. Checked inside the outer loop, it stops a failure in one corner's iterator from
    // being carried into the next corner.
    if (PyErr_Occurred()) return Ref();
  }
  if (PyErr_Occurred()) return Ref();
  return excluded;
}

Ref corner_list(const CornerEntry& c) {
  const auto& n = c.numbers;
  return pyx::int_list({n[0], n[1], n[2], n[3]});
}

// The position of the first occurrence of `number` in results, or inf.
Ref first_position(PyObject* results, long number) {
  // The search goes through the object's own index method. With results [5, 8, 5], number 5 gives
  // 0 and 8 gives 1, while 7 raises ValueError and becomes inf.
  Ref n = Ref::steal(PyLong_FromLong(number));
  if (!n) return n;
  Ref at = pyx::call_method<"index">(results, n.get());
  // Only ValueError means absent. Any other exception leaves here as a null with the error still
  // set.
  if (at || !PyErr_ExceptionMatches(PyExc_ValueError)) return at;
  PyErr_Clear();
  // Infinity exceeds every position, so one number that never came up makes its whole corner score
  // inf.
  return Ref::steal(PyFloat_FromDouble(Py_HUGE_VAL));
}

// How many spins ago the corner's longest-absent number last came up.
Ref coldness_score(PyObject* results, const CornerEntry& c) {
  // Positions stay Python objects because ints and the float inf may be mixed, and max compares
  // them by the interpreter's rules. Positions 3, 0, 14 and 7 score 14.
  Ref scores = Ref::steal(PyList_New(0));
  if (!scores) return scores;
  for (long number : c.numbers) {
    Ref at = first_position(results, number);
    if (!at || PyList_Append(scores.get(), at.get()) < 0) return Ref();
  }
  Ref max = pyx::builtin<"max">();
  if (!max) return max;
  return pyx::call(max.get(), scores.get());
}

// The coldest candidate; equal scores keep table order.
Ref coldest(PyObject* results, const std::vector<const CornerEntry*>& candidates) {
  // The first candidate is read unconditionally, so the vector must not be empty; missed_corner
  // checks that before calling.
  std::size_t best = 0;
  Ref best_score = coldness_score(results, *candidates[0]);
  if (!best_score) return best_score;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    Ref score = coldness_score(results, *candidates[i]);
    if (!score) return score;
    // The strict comparison replaces the best only for a greater score, which is what keeps table
    // order on ties: scores 20, inf, inf choose the second candidate, not the third.
    int colder = PyObject_RichCompareBool(best_score.get(), score.get(), Py_LT);
    if (colder < 0) return Ref();
    if (colder) {
      best = i;
      best_score = std::move(score);
    }
  }
  return corner_list(*candidates[best]);
}

// Random fallback: corners not excluded and without the newest result, or
// failing that any corner not excluded.
Ref random_corner(PyObject* module, PyObject* results, PyObject* excluded) {
  // The first pass fills only this list. The other is filled in a second pass, run when the first
  // found nothing.
  Ref eligible = Ref::steal(PyList_New(0));
  Ref backup = Ref::steal(PyList_New(0));
  if (!eligible || !backup) return Ref();
  for (const CornerEntry& c : kCorners) {
    int skip = any_in(excluded, c.numbers);
    if (skip < 0) return Ref();
    if (skip) continue;
    Ref corner = corner_list(c);
    // The newest result is read once per corner that passes the exclusion test, so results are not
    // touched at all when every corner is excluded.
    Ref newest = corner ? item_at(results, 0) : Ref();
    if (!newest) return newest;
    int holds_newest = PySequence_Contains(corner.get(), newest.get());
    if (holds_newest < 0) return Ref();
    if (!holds_newest && PyList_Append(eligible.get(), corner.get()) < 0) return Ref();
  }
  if (PyList_GET_SIZE(eligible.get()) > 0) return random_choice(module, eligible.get());
  // Reached when each corner left by the exclusions holds the newest result, or when none is left.
  // In the second case the list handed to random_choice is empty.
  for (const CornerEntry& c : kCorners) {
    int skip = any_in(excluded, c.numbers);
    if (skip < 0) return Ref();
    if (skip) continue;
    Ref corner = corner_list(c);
    if (!corner || PyList_Append(backup.get(), corner.get()) < 0) return Ref();
  }
  return random_choice(module, backup.get());
}

// Three stages in order: the first table corner unseen in the window, then the coldest of the seen
// ones, then a random corner. Excluding a single number rules out every corner that contains it.
Ref missed_corner(PyObject* module, PyObject* results, PyObject* exclude_corners) {
  Ref excluded = excluded_numbers(exclude_corners);
  if (!excluded) return excluded;
  const Py_ssize_t count = PyObject_Size(results);
  if (count < 0) return Ref();
  std::vector<const CornerEntry*> candidates;
  // With 12 results or fewer no candidate is collected, and the choice falls through to the random
  // corner.
  if (count >= 13) {
    Ref window = recent_window(results);
    if (!window) return window;
    for (const CornerEntry& c : kCorners) {
      int skip = any_in(excluded.get(), c.numbers);
      if (skip < 0) return Ref();
      if (skip) continue;
      int seen = any_in(window.get(), c.numbers);
      if (seen < 0) return Ref();
      // An unseen corner wins at once, so the candidates hold only corners with a number in the
      // window, and they matter only if the loop runs to its end.
      if (!seen) return corner_list(c);
      candidates.push_back(&c);
    }
  }
  // Coldness is measured over the whole results, not just the window, so older spins can separate
  // corners that were all seen recently.
  if (!candidates.empty()) return coldest(results, candidates);
  return random_corner(module, results, excluded.get());
}

// [splits[i], splits[i + 1]] for an index object i.
Ref split_at(PyObject* splits, PyObject* index) {
  // Splits is a flat sequence with each pair starting at an even position: in [1, 2, 4, 5], index
  // 2 gives [4, 5].
  Ref first = Ref::steal(PyObject_GetItem(splits, index));
  if (!first) return first;
  Ref one = Ref::steal(PyLong_FromLong(1));
  Ref next = one ? Ref::steal(PyNumber_Add(index, one.get())) : Ref();
  Ref second = next ? Ref::steal(PyObject_GetItem(splits, next.get())) : Ref();
  if (!second) return second;
  Ref pair = Ref::steal(PyList_New(2));
  if (!pair) return pair;
  // PyList_SET_ITEM takes over the reference, so each Ref must release its own or the number would
  // be released twice.
  PyList_SET_ITEM(pair.get(), 0, first.release());
  PyList_SET_ITEM(pair.get(), 1, second.release());
  return pair;
}

// list(range(0, len(splits), 2))
Ref even_positions(PyObject* splits) {
  // Six entries give positions 0, 2 and 4. An empty sequence gives an empty list.
  const Py_ssize_t count = PyObject_Size(splits);
  if (count < 0) return Ref();
  Ref positions = Ref::steal(PyList_New(0));
  for (Py_ssize_t i = 0; positions && i < count; i += 2) {
    Ref at = Ref::steal(PyLong_FromSsize_t(i));
    if (!at || PyList_Append(positions.get(), at.get()) < 0) return Ref();
  }
  return positions;
}

// Returns the first pair with neither number in the window. Unlike missed_corner, it sets no
// minimum number of results.
Ref missed_split(PyObject* module, PyObject* results, PyObject* splits) {
  Ref window = recent_window(results);
  if (!window) return window;
  const Py_ssize_t count = PyObject_Size(splits);
  if (count < 0) return Ref();
  for (Py_ssize_t i = 0; i < count; i += 2) {
    Ref at = Ref::steal(PyLong_FromSsize_t(i));
    Ref pair = at ? split_at(splits, at.get()) : Ref();
    if (!pair) return pair;
    // Hashing a number may run code that changes the pair: each is owned
    // while it is tested, and the pair's length is taken afresh.
    int seen = 0;
    for (Py_ssize_t k = 0; k < PyList_GET_SIZE(pair.get()) && !seen; ++k) {
      Ref number = Ref::borrow(PyList_GET_ITEM(pair.get(), k));
      seen = PySet_Contains(window.get(), number.get());
      if (seen < 0) return Ref();
    }
    if (!seen) return pair;
  }
  // Every pair had a number in the window, or there were no pairs. The random choice is made among
  // positions, and the pair is then read afresh from splits.
  Ref positions = even_positions(splits);
  Ref chosen = positions ? random_choice(module, positions.get()) : Ref();
  if (!chosen) return chosen;
  return split_at(splits, chosen.get());
}

}  // namespace

PyObject* get_missed_corner(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
  decltype(kMissedCorner)::Bound a;
  if (!kMissedCorner.parse(args, nargs, kwnames, a)) return nullptr;
  // Releasing hands the new reference to the interpreter; an empty Ref becomes the null that
  // signals the error already set.
  return missed_corner(module, a[0], a[1]).release();
}

PyObject* get_missed_split(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames) {
  decltype(kMissedSplit)::Bound a;
  if (!kMissedSplit.parse(args, nargs, kwnames, a)) return nullptr;
  return missed_split(module, a[0], a[1]).release();
}

}  // namespace zelvane
