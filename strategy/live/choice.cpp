// The positions of a spin: the corners by level, then the splits that
// complete their double streets, and the covered numbers.
//
// Above the starting level a position is chosen once, on the pass on which
// its level is reached through a settled loss; a pass after an unsettled
// spin keeps the layout the placement repeats.
#include "rules/levels.hpp"
#include "strategy/live/state.hpp"
#include "strategy/sequence_ops.hpp"

namespace zelvane::live {
namespace {

using pyx::name;

// A new list joining the first `count` items of `parts` in order.
template <std::size_t N>
Ref joined(const std::array<Ref, N>& parts, std::size_t count) {
  Ref all = Ref::steal(PyList_New(0));
  for (std::size_t i = 0; all && i < count; ++i) {
    if (!parts[i]) {
      PyErr_SetString(PyExc_RuntimeError, "a position was used before it was chosen");
      return Ref();
    }
    all = add(all, parts[i]);
  }
  return all;
}

// The k-th corner (from 0), excluding the corners chosen before it.
bool choose_corner(LiveRun& run, int k) {
  const auto at = static_cast<std::size_t>(k);
  Ref corner;
  if (k == 0) {
    corner = method<"get_missed_corner">(run.module, run.results);
  } else {
    Ref exclude = Ref::steal(PyList_New(0));
    if (!exclude) return false;
    for (std::size_t i = 0; i < at; ++i) {
      if (PyList_Append(exclude.get(), run.chosen_corners[i].get()) < 0) return false;
    }
    Ref fn = pyx::getattr<"get_missed_corner">(run.module);
    corner = call_with_keyword(fn, {run.results}, name<"exclude_corners">(), exclude);
  }
  if (!corner) return false;
  run.chosen_corners[at] = std::move(corner);
  run.winning_corners =
      k == 0 ? Ref::borrow(run.chosen_corners[0].get()) : joined(run.chosen_corners, at + 1);
  Ref smallest = Ref::steal(PyList_New(0));
  for (int i = 0; smallest && i <= k; ++i) {
    Ref number = item_at(run.winning_corners.get(), Py_ssize_t{4} * i);
    if (!number || PyList_Append(smallest.get(), number.get()) < 0) return false;
  }
  run.corners = std::move(smallest);
  return static_cast<bool>(run.corners);
}

// Chooses the corners a pass adds: all of the starting level's afresh on
// every pass, and above it the ones a level adds on the pass that reaches it.
bool add_corners(LiveRun& run) {
  int from = 0;
  if (run.level_no != run.starting_no) {
    if (!run.level_rose) return true;
    from = row_below(run.level_no).corners;
  }
  for (int k = from; k < level_row(run.level_no).corners; ++k) {
    if (!choose_corner(run, k)) return false;
  }
  return true;
}

// The corner list is shown after the starting levels' choice and before the
// further levels'.
bool choose_corners(LiveRun& run) {
  const bool starting = level_row(run.level_no).starting;
  if (starting && !add_corners(run)) return false;
  if (run.starting_no == 1 && !say("the corners list is ", run.corners)) return false;
  return starting || add_corners(run);
}

// possible_splits without the numbers of the splits chosen so far.
bool narrow_candidates(LiveRun& run) {
  Ref left = Ref::steal(PyList_New(0));
  Ref candidates = Ref::borrow(run.possible_splits.get());
  Ref it = left && candidates ? Ref::steal(PyObject_GetIter(candidates.get())) : Ref();
  if (!it) return false;
  while (Ref number = Ref::steal(PyIter_Next(it.get()))) {
    int taken = contains(run.splits, number);
    if (taken < 0 || (!taken && PyList_Append(left.get(), number.get()) < 0)) return false;
  }
  if (PyErr_Occurred()) return false;
  run.possible_splits = std::move(left);
  return true;
}

// Chooses split k (from 0) among the candidates; the splits list becomes the
// first k + 1 splits.
bool choose_split(LiveRun& run, int k) {
  const auto at = static_cast<std::size_t>(k);
  run.chosen_splits[at] = method<"get_missed_split">(run.module, run.results, run.possible_splits);
  if (!run.chosen_splits[at]) return false;
  run.splits = k == 0 ? Ref::borrow(run.chosen_splits[0].get()) : joined(run.chosen_splits, at + 1);
  return static_cast<bool>(run.splits);
}

// The splits list: the first `count` splits chosen.
bool cover_splits(LiveRun& run, int count) {
  run.splits = count == 1 ? Ref::borrow(run.chosen_splits[0].get())
                          : joined(run.chosen_splits, static_cast<std::size_t>(count));
  if (!run.splits && !PyErr_Occurred()) {
    PyErr_SetString(PyExc_RuntimeError, "a position was used before it was chosen");
  }
  return static_cast<bool>(run.splits);
}

// A level that covers splits chooses the one it adds on the pass that
// reaches it, among the first corners' splits or what earlier choices left;
// one that adds none takes the splits already chosen. The levels that hold
// (the last row) take them again on every pass.
bool choose_splits(LiveRun& run) {
  const std::size_t column = coverage_column(run.ending_splits);
  const Level& row = level_row(run.level_no);
  const int count = row.splits[column];
  if (count == 0) {
    run.splits = Ref::steal(PyList_New(0));
    return static_cast<bool>(run.splits);
  }
  if (!run.level_rose && &row != &kLevels.back()) return true;
  const int before = row_below(run.level_no).splits[column];
  if (count == before) return cover_splits(run, count);
  if (before == 0) {
    run.possible_splits = method<"get_corner_splits">(run.module, run.winning_corners);
    if (!run.possible_splits) return false;
  } else if (!narrow_candidates(run)) {
    return false;
  }
  return choose_split(run, count - 1);
}

}  // namespace

bool choose_positions(LiveRun& run) {
  if (!choose_corners(run) || !choose_splits(run)) return false;
  run.winning_numbers = add(run.winning_corners, run.splits);
  return say("The winning numbers are ", run.winning_numbers) &&
         pyx::print_text("----------------------------------------");
}

}  // namespace zelvane::live
