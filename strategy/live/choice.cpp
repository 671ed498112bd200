// The positions of a spin: the corners by level, then the splits that
// complete their double streets, and the covered numbers.
//
// Above the starting level a position is chosen once, on the pass on which
// its level is reached through a settled loss; a pass after an unsettled
// spin keeps the layout the placement repeats.
#include "strategy/live/state.hpp"
#include "strategy/sequence_ops.hpp"

namespace zelvane::live {
namespace {

using pyx::name;

// Corners chosen at the starting level, afresh on every pass, and the one
// corner each level up to 6 adds (indices from 0, in order of choice). The
// starting rules come first: the corner list is shown between the two.
struct CornerRule {
  long starting;  // 0: any starting count
  long level;
  bool on_new_level;
  int first, last;
};
constexpr CornerRule kStartingRules[] = {
    {1, 1, false, 0, 0}, {1, 2, true, 1, 1}, {1, 3, true, 2, 2},
    {2, 2, false, 0, 1}, {2, 3, true, 2, 2}, {3, 3, false, 0, 2},
};
constexpr CornerRule kFurtherRules[] = {
    {0, 4, true, 3, 3},
    {0, 5, true, 4, 4},
    {0, 6, true, 5, 5},
};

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
  Ref corner;
  if (k == 0) {
    corner = method<"get_missed_corner">(run.module, run.results);
  } else {
    Ref exclude = Ref::steal(PyList_New(0));
    if (!exclude) return false;
    for (int i = 0; i < k; ++i) {
      if (PyList_Append(exclude.get(), run.chosen_corners[i].get()) < 0) return false;
    }
    Ref fn = pyx::getattr<"get_missed_corner">(run.module);
    corner = call_with_keyword(fn, {run.results}, name<"exclude_corners">(), exclude);
  }
  if (!corner) return false;
  run.chosen_corners[k] = std::move(corner);
  run.winning_corners =
      k == 0 ? Ref::borrow(run.chosen_corners[0].get()) : joined(run.chosen_corners, k + 1);
  Ref smallest = Ref::steal(PyList_New(0));
  for (int i = 0; smallest && i <= k; ++i) {
    Ref number = item_at(run.winning_corners.get(), 4 * i);
    if (!number || PyList_Append(smallest.get(), number.get()) < 0) return false;
  }
  run.corners = std::move(smallest);
  return static_cast<bool>(run.corners);
}

template <std::size_t N>
bool apply(LiveRun& run, const CornerRule (&rules)[N]) {
  for (const CornerRule& rule : rules) {
    if (rule.starting != 0 && rule.starting != run.starting_no) continue;
    if (rule.level != run.level_no || (rule.on_new_level && !run.level_rose)) continue;
    for (int k = rule.first; k <= rule.last; ++k) {
      if (!choose_corner(run, k)) return false;
    }
  }
  return true;
}

bool choose_corners(LiveRun& run) {
  if (!apply(run, kStartingRules)) return false;
  if (run.starting_no == 1 && !say("the corners list is ", run.corners)) return false;
  return apply(run, kFurtherRules);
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
  run.chosen_splits[k] = method<"get_missed_split">(run.module, run.results, run.possible_splits);
  if (!run.chosen_splits[k]) return false;
  run.splits = k == 0 ? Ref::borrow(run.chosen_splits[0].get()) : joined(run.chosen_splits, k + 1);
  return static_cast<bool>(run.splits);
}

// The splits list of a coverage: one, two or three splits.
bool cover_splits(LiveRun& run) {
  const std::size_t count = static_cast<std::size_t>((run.ending_splits - 24) / 2);
  run.splits =
      count == 1 ? Ref::borrow(run.chosen_splits[0].get()) : joined(run.chosen_splits, count);
  if (!run.splits && !PyErr_Occurred()) {
    PyErr_SetString(PyExc_RuntimeError, "a position was used before it was chosen");
  }
  return static_cast<bool>(run.splits);
}

bool choose_splits(LiveRun& run) {
  const long level = run.level_no;
  if (level <= 6) {
    run.splits = Ref::steal(PyList_New(0));
    return static_cast<bool>(run.splits);
  }
  if (level >= 10) return cover_splits(run);
  if (!run.level_rose) return true;
  if (level == 7) {
    run.possible_splits = method<"get_corner_splits">(run.module, run.winning_corners);
    return run.possible_splits && choose_split(run, 0);
  }
  if (level == 8)
    return run.ending_splits == 26 || (narrow_candidates(run) && choose_split(run, 1));
  if (run.ending_splits != 30) return cover_splits(run);
  return narrow_candidates(run) && choose_split(run, 2);
}

}  // namespace

bool choose_positions(LiveRun& run) {
  if (!choose_corners(run) || !choose_splits(run)) return false;
  run.winning_numbers = add(run.winning_corners, run.splits);
  return say("The winning numbers are ", run.winning_numbers) &&
         pyx::print_text("----------------------------------------");
}

}  // namespace zelvane::live
