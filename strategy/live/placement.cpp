// Placement of a spin's chips through the host's click operations: the whole
// bet at the lowest levels and at the move to splits, otherwise the table's
// repeat control and only what changed since the previous spin.
#include <vector>

#include "rules/levels.hpp"
#include "strategy/live/state.hpp"
#include "strategy/sequence_ops.hpp"

namespace zelvane::live {
namespace {

using pyx::name;

constexpr double kClickPause = 0.05;
constexpr double kRepeatPause = 0.2;
constexpr double kShortRepeatPause = 0.1;

// A corner by its smallest number, or a split by its two numbers.
struct Position {
  Ref first, second;
};
using Positions = std::vector<Position>;

bool click(const LiveRun& run, const Position& at) {
  Ref done = at.second ? at_table<"click_on_cheval">(run, at.first, at.second)
                       : at_table<"click_on_square">(run, at.first);
  return done && pause(run, real(kClickPause));
}

// `a, b = pair`, with the interpreter's messages for a wrong count.
bool unpack_pair(PyObject* pair, Ref& a, Ref& b) {
  Ref it = Ref::steal(PyObject_GetIter(pair));
  if (!it) {
    // Only an object with no way to iterate is told as non-iterable: a
    // TypeError of the object's own __iter__ passes as it was raised.
    if (PyErr_ExceptionMatches(PyExc_TypeError) && Py_TYPE(pair)->tp_iter == nullptr &&
        !PySequence_Check(pair)) {
      PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %.200s object",
                   Py_TYPE(pair)->tp_name);
    }
    return false;
  }
  Ref* slots[] = {&a, &b};
  for (int got = 0; got < 2; ++got) {
    *slots[got] = Ref::steal(PyIter_Next(it.get()));
    if (*slots[got]) continue;
    if (!PyErr_Occurred()) {
      PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 2, got %d)", got);
    }
    return false;
  }
  Ref extra = Ref::steal(PyIter_Next(it.get()));
  if (extra) PyErr_SetString(PyExc_ValueError, "too many values to unpack (expected 2)");
  return !PyErr_Occurred();
}

// len(range(count)) for a count the host gave.
Py_ssize_t repetitions(PyObject* count) {
  Ref index = Ref::steal(PyNumber_Index(count));
  if (!index) return -1;
  Py_ssize_t n = PyLong_AsSsize_t(index.get());
  if (n == -1 && PyErr_Occurred()) return -1;
  return n < 0 ? 0 : n;
}

bool click_times(const LiveRun& run, const Position& at, PyObject* count) {
  const Py_ssize_t n = repetitions(count);
  if (n < 0) return false;
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (!click(run, at)) return false;
  }
  return true;
}

// Stakes `amount` on every position: the host's chips for the amount, each
// chip value selected once and clicked onto every position in turn.
bool stake(const LiveRun& run, Obj amount, const Positions& where, bool announce = false) {
  if (!amount.p) return false;
  Ref find = host_operation<"find_best_combination">(run);
  if (!find) return false;
  Ref rounded = r2(amount);
  if (!rounded) return false;
  Ref chips = call_at_table(run, find, run.currency, rounded, run.version);
  Ref entries = method<"items">(chips);
  Ref it = entries ? Ref::steal(PyObject_GetIter(entries.get())) : Ref();
  if (!it) return false;
  while (Ref entry = Ref::steal(PyIter_Next(it.get()))) {
    Ref chip, count;
    if (!unpack_pair(entry.get(), chip, count)) return false;
    if (!at_table<"click_at_base_unit">(run, run.currency, chip, run.balance, run.initial_balance,
                                        run.version)) {
      return false;
    }
    for (const Position& at : where) {
      if (announce && !say("after for loop, the corners list is ", run.corners)) return false;
      if (!click_times(run, at, count.get())) return false;
    }
  }
  return !PyErr_Occurred();
}

Positions all_corners(const LiveRun& run) {
  Positions where;
  const Py_ssize_t n = PyList_GET_SIZE(run.corners.get());
  for (Py_ssize_t i = 0; i < n; ++i) {
    where.push_back({Ref::borrow(PyList_GET_ITEM(run.corners.get(), i)), Ref()});
  }
  return where;
}

Positions last_corner(const LiveRun& run) {
  Positions where = all_corners(run);
  if (where.size() > 1) where.erase(where.begin(), where.end() - 1);
  return where;
}

// Split k (from 0): the numbers at positions 2k and 2k + 1 of `splits`.
bool split_at(const LiveRun& run, int k, Positions& where) {
  Ref first = item_at(run.splits.get(), Py_ssize_t{2} * k);
  Ref second = first ? item_at(run.splits.get(), Py_ssize_t{2} * k + 1) : Ref();
  if (!second) return false;
  where.clear();
  where.push_back({std::move(first), std::move(second)});
  return true;
}

bool stake_on_split(const LiveRun& run, Obj amount, int k) {
  Positions where;
  return amount.p && split_at(run, k, where) && stake(run, amount, where);
}

bool repeat(const LiveRun& run, double then_pause) {
  return at_table<"click_at_repeat">(run, run.initial_balance, run.version) &&
         pause(run, real(then_pause));
}

// The stake over the level's shares or units: one share or unit.
Ref one_share(const LiveRun& run, const Level& row) {
  if (row.layout == Layout::shares) return div(run.bet_amount, run.level);
  return div(run.bet_amount, integer(row.units[coverage_column(run.ending_splits)]));
}

// The host's chip-and-doubling plan for the level's corners:
// optimize_bet_placement(casino, table, currency, corners, round(bet, 2),
// version), the operation looked up before the rounding runs.
Ref optimized_plan(const LiveRun& run, const Level& row, Obj bet) {
  Ref optimize = host_operation<"optimize_bet_placement">(run);
  if (!optimize) return optimize;
  Ref corners = integer(row.corners);
  if (!corners) return corners;
  Ref rounded = r2(bet);
  if (!rounded) return rounded;
  return call_at_table(run, optimize, run.currency, corners, rounded, run.version);
}

// The whole layout after a loss: the corners' units laid with the host's
// chip-and-doubling plan when it has one, then one unit on the split.
bool full_layout(const LiveRun& run, const Level& row) {
  Ref units = integer(row.units[coverage_column(run.ending_splits)]);
  Ref bet_on_corner = r2(div(mul(integer(row.corner_units), run.bet_amount), units));
  Ref bet_on_all = r2(mul(integer(row.corners), bet_on_corner));
  if (!bet_on_all) return false;
  Ref plan = optimized_plan(run, row, bet_on_all);
  int old_way = compare(plan, name<"Old way">(), Py_EQ);
  if (old_way < 0) return false;
  if (old_way) {
    if (!stake(run, bet_on_corner, all_corners(run))) return false;
  } else {
    plan = optimized_plan(run, row, bet_on_all);
    Ref bets, doubles;
    if (!plan || !unpack_pair(plan.get(), bets, doubles)) return false;
    const Py_ssize_t steps = PyObject_Size(bets.get());
    if (steps < 0) return false;
    for (Py_ssize_t i = 0; i < steps; ++i) {
      Ref chip = item_at(bets.get(), i);
      int laid = compare(chip, integer(0), Py_NE);
      if (laid < 0) return false;
      if (laid) {
        if (!at_table<"click_at_base_unit">(run, run.currency, chip, run.balance,
                                            run.initial_balance, run.version)) {
          return false;
        }
        for (const Position& at : all_corners(run)) {
          if (!click(run, at)) return false;
        }
      }
      Ref times = item_at(doubles.get(), i);
      int doubled = compare(times, integer(0), Py_NE);
      if (doubled < 0) return false;
      const Py_ssize_t n = doubled ? repetitions(times.get()) : 0;
      if (n < 0) return false;
      for (Py_ssize_t j = 0; j < n; ++j) {
        if (!pause(run, real(kRepeatPause)) ||
            !at_table<"click_at_double">(run, run.initial_balance, run.version)) {
          return false;
        }
      }
    }
  }
  return stake_on_split(run, one_share(run, row), 0);
}

// One share on the position the level added: its last corner, or its last
// split when it added one at this coverage.
bool share_on_newest(const LiveRun& run, const Level& row) {
  if (row.layout == Layout::shares) return stake(run, one_share(run, row), last_corner(run));
  const std::size_t column = coverage_column(run.ending_splits);
  const int count = row.splits[column];
  if (count == row_below(run.level_no).splits[column]) return true;
  return stake_on_split(run, one_share(run, row), count - 1);
}

bool run_step(const LiveRun& run, const Level& row, Step step) {
  switch (step) {
    case Step::none:
      return true;
    case Step::whole_stake:
      return stake(run, one_share(run, row), all_corners(run), /*announce=*/true);
    case Step::repeat:
      return repeat(run, kRepeatPause);
    case Step::short_repeat:
      return repeat(run, kShortRepeatPause);
    case Step::units_on_corners:
      return row.corner_units == 1
                 ? stake(run, run.base_unit, all_corners(run))
                 : stake(run, mul(integer(row.corner_units), run.base_unit), all_corners(run));
    case Step::unit_on_splits:
      for (int k = 0; k < row.splits[coverage_column(run.ending_splits)]; ++k) {
        if (!stake_on_split(run, run.base_unit, k)) return false;
      }
      return true;
    case Step::share_on_newest:
      return share_on_newest(run, row);
    case Step::full_layout:
      return full_layout(run, row);
  }
  return true;
}

}  // namespace

bool place_bets(LiveRun& run) {
  const Level& row = level_row(run.level_no);
  for (Step step : run.win ? row.won : row.lost) {
    if (!run_step(run, row, step)) return false;
  }
  return true;
}

}  // namespace zelvane::live
