// The rule tables and the live run's stop tests for the host's tools, read
// from the tables the modules themselves use, so that the host restates
// none of them.
//
// Attributes: LEVELS (a dict per row, fields named as in rules/levels.hpp),
// COVERAGES, STARTING_COUNTS, MOST_CORNERS, CORNER_PAYOUT, SPLIT_PAYOUT,
// CORNER_MAXIMUM_ITEM, STOPS and ENDINGS (names, in the rules' order), GROUPS
// (a dict per row of rules/simulator_groups.hpp), REST_UNITS, TOP_NUMBER,
// REPETITION, MONEY_BOUND, CANDIDATE_LIMITS and ANCHORS (the installer's
// anchor lines, in block order).
//
// Functions, on interpreter numbers with the live run's arithmetic:
// floor_line, loss_floor, goal_line, corner_share; first_stop (the index in
// STOPS of the first test that fails, or None) and ending (the report's
// label), both of (balance, initial_balance, goal, max_loss, stake,
// corner_maximum); allowed_candidate(base_unit, initial_balance, goal,
// max_loss).
#include "odds/rule_tables.hpp"

#include <cmath>
#include <cstddef>
#include <string_view>

#include "common/args.hpp"
#include "common/guard.hpp"
#include "rules/cents.hpp"
#include "rules/estimate.hpp"
#include "rules/interpreter.hpp"
#include "rules/levels.hpp"
#include "rules/page_anchors.hpp"
#include "rules/simulator_groups.hpp"
#include "rules/stops.hpp"

namespace zelvane::odds {
namespace {

using pyx::Ref;
using rules::InterpreterMath;

// Names of the levels' enumerations, by value.
constexpr const char* kLayoutNames[] = {"shares", "units"};
// Indexed by the value of rules::HitGrowth, so the order must be that of the enumeration;
// level_row looks names up here without a range check.
constexpr const char* kHitNames[] = {"base_unit_per_share", "base_unit_per_unit"};
// Indexed by the value of rules::Step. The entry for `none` holds slot 0 so that the later names
// line up; steps() emits it only if a `none` stands before a real step.
constexpr const char* kStepNames[] = {
    "none",           "whole_stake",     "repeat",     "short_repeat", "units_on_corners",
    "unit_on_splits", "share_on_newest", "full_layout"};
// Holds as long as full_layout stays the last enumerator: its value 7 plus one gives the 8 names.
// It checks the count, not the order.
static_assert(std::size(kStepNames) == static_cast<std::size_t>(rules::Step::full_layout) + 1);
// In the order of the enumeration's values, not of kCandidateLimits; the two agree today, and
// CANDIDATE_LIMITS looks each name up by value.
constexpr const char* kCandidateLimitNames[] = {"goal", "initial_balance", "max_loss"};

// The text is copied with its explicit length, so the view needs no terminator and may die right
// after the call. Null with an error set if the interpreter cannot make the string.
Ref str(std::string_view text) {
  return Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

// A tuple of what `item(i)` makes for i below n; null with an error set.
template <class F>
Ref tuple_of(std::size_t n, F item) {
  Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(n)));
  if (!tuple) return tuple;
  for (std::size_t i = 0; i < n; ++i) {
    Ref value = item(i);
    // Dropping the half-filled tuple is sound: its unset slots are null, which the tuple's own
    // release skips.
    if (!value) return Ref();
    // The macro takes over the reference without counting it, hence release(); a Ref that kept its
    // own would free the item under the tuple.
    PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), value.release());
  }
  return tuple;
}

// Serves int and long columns alike through the cast: the splits of level 8 become (1, 2, 2).
template <class Array>
Ref numbers(const Array& values) {
  return tuple_of(values.size(), [&](std::size_t i) {
    return Ref::steal(PyLong_FromLong(static_cast<long>(values[i])));
  });
}

// The steps of a placement, its trailing `none`s left out.
Ref steps(const rules::Placement& placement) {
  // A placement has three slots and the unused ones are zero, which is `none`: {whole_stake} gives
  // ("whole_stake",), three real steps keep all three. Testing n first keeps placement[n - 1] in
  // range when every slot is `none`, which gives an empty tuple.
  std::size_t n = placement.size();
  while (n > 0 && placement[n - 1] == rules::Step::none) --n;
  return tuple_of(
      n, [&](std::size_t i) { return str(kStepNames[static_cast<std::size_t>(placement[i])]); });
}

// Builds the parts as a chain, each made only if the one before succeeded, so no interpreter call
// runs with an error pending and the single test of `lost` covers all five.
Ref level_row(const rules::Level& row) {
  Ref splits = numbers(row.splits);
  Ref units = splits ? numbers(row.units) : Ref();
  Ref divisor = units ? numbers(row.loss.divisor) : Ref();
  Ref won = divisor ? steps(row.won) : Ref();
  Ref lost = won ? steps(row.lost) : Ref();
  if (!lost) return Ref();
  // The O code takes a reference of its own, so the Refs here still own theirs and drop them on
  // return.
  Ref loss = Ref::steal(Py_BuildValue("{s:O,s:O}", "evens_corners",
                                      row.loss.evens_corners ? Py_True : Py_False, "divisor",
                                      divisor.get()));
  if (!loss) return loss;
  // The codes must match the C types, as variable arguments are not converted: l for the long
  // level, i for the int corners and corner_units. A field added to the format needs its key and
  // value at the same place in the list.
  return Ref::steal(Py_BuildValue(
      "{s:l,s:O,s:i,s:O,s:s,s:i,s:O,s:O,s:s,s:O,s:O}", "level", row.level, "starting",
      row.starting ? Py_True : Py_False, "corners", row.corners, "splits", splits.get(), "layout",
      kLayoutNames[static_cast<std::size_t>(row.layout)], "corner_units", row.corner_units, "units",
      units.get(), "loss", loss.get(), "hit", kHitNames[static_cast<std::size_t>(row.hit)], "won",
      won.get(), "lost", lost.get()));
}

Ref group_row(const rules::Group& g) {
  return Ref::steal(Py_BuildValue("{s:l,s:l,s:l,s:l}", "first", g.first, "last", g.last, "multiple",
                                  g.multiple, "divisor", g.divisor));
}

// Accepts a null value, so callers can pass a maker's result untested; the maker's error then
// stands. The module takes its own reference and this Ref drops its one on return.
bool add(PyObject* module, const char* name, Ref value) {
  return value && PyModule_AddObjectRef(module, name, value.get()) == 0;
}

bool add_long(PyObject* module, const char* name, long value) {
  return add(module, name, Ref::steal(PyLong_FromLong(value)));
}

// Money lines and tests on the host's values.
constexpr pyx::Signature<6> kStopSignature{
    "first_stop", {"balance", "initial_balance", "goal", "max_loss", "stake", "corner_maximum"}};
// Positions in the parsed arguments, so the order must follow the names in kStopSignature: stake
// is 4 in both.
enum StopArg { balance, initial_balance, goal, max_loss, stake, corner_maximum };

// Presents the parsed arguments in the form the rules' templates read. It keeps a reference to
// them, so they must outlive it, as the callers' local does. Plain arguments come back borrowed,
// computed lines as owned Refs. Inside the struct the methods hide the enumerators of the same
// name, hence the StopArg:: prefix.
struct GivenStops : rules::InterpreterTests {
  const decltype(kStopSignature)::Bound& a;
  PyObject* balance() const { return a[StopArg::balance]; }
  PyObject* initial_balance() const { return a[StopArg::initial_balance]; }
  Ref loss_floor() const {
    return rules::loss_floor<InterpreterMath>(a[StopArg::initial_balance], a[StopArg::max_loss],
                                              a[StopArg::stake]);
  }
  Ref goal_line() const {
    return rules::goal_line<InterpreterMath>(a[StopArg::initial_balance], a[StopArg::goal]);
  }
  Ref corner_share() const { return rules::corner_share<InterpreterMath>(a[StopArg::stake]); }
  PyObject* corner_maximum() const { return a[StopArg::corner_maximum]; }
};

PyObject* first_stop(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kStopSignature)::Bound a;
  if (!kStopSignature.parse(args, nargs, kwnames, a)) return nullptr;
  // The empty braces initialise the InterpreterTests base, the second entry the reference.
  const int stop = rules::first_stop(GivenStops{{}, a});
  if (stop < 0) return nullptr;
  // A result equal to the number of stops means that no test failed; smaller ones index STOPS,
  // which is built from the same kStops.
  if (stop == static_cast<int>(rules::kStops.size())) Py_RETURN_NONE;
  return PyLong_FromLong(stop);
}

// The same parameters, under its own name in its messages.
constexpr pyx::Signature<6> kEndingSignature{"ending", kStopSignature.names};
PyObject* ending(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kEndingSignature)::Bound a;
  if (!kEndingSignature.parse(args, nargs, kwnames, a)) return nullptr;
  rules::Ending end = rules::Ending::tied;
  if (rules::ending_of(GivenStops{{}, a}, end) < 0) return nullptr;
  return str(rules::kEndingLabels[static_cast<std::size_t>(end)]).release();
}

constexpr pyx::Signature<2> kFloorSignature{"floor_line", {"initial_balance", "max_loss"}};
PyObject* floor_line(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kFloorSignature)::Bound a;
  if (!kFloorSignature.parse(args, nargs, kwnames, a)) return nullptr;
  // A failed step arrives as a null Ref with the error set, and release() then returns the null
  // the interpreter expects; otherwise it hands the new reference to the caller.
  return rules::floor_line<InterpreterMath>(a[0], a[1]).release();
}

constexpr pyx::Signature<3> kLossSignature{"loss_floor", {"initial_balance", "max_loss", "stake"}};
PyObject* loss_floor(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kLossSignature)::Bound a;
  if (!kLossSignature.parse(args, nargs, kwnames, a)) return nullptr;
  // The same template as GivenStops::loss_floor, so the line the host sees is the one first_stop
  // is given.
  return rules::loss_floor<InterpreterMath>(a[0], a[1], a[2]).release();
}

constexpr pyx::Signature<2> kGoalSignature{"goal_line", {"initial_balance", "goal"}};
PyObject* goal_line(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kGoalSignature)::Bound a;
  if (!kGoalSignature.parse(args, nargs, kwnames, a)) return nullptr;
  return rules::goal_line<InterpreterMath>(a[0], a[1]).release();
}

constexpr pyx::Signature<1> kShareSignature{"corner_share", {"stake"}};
PyObject* corner_share(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kShareSignature)::Bound a;
  if (!kShareSignature.parse(args, nargs, kwnames, a)) return nullptr;
  return rules::corner_share<InterpreterMath>(a[0]).release();
}

constexpr pyx::Signature<4> kCandidateSignature{
    "allowed_candidate", {"base_unit", "initial_balance", "goal", "max_loss"}};
PyObject* allowed_candidate(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kCandidateSignature)::Bound a;
  if (!kCandidateSignature.parse(args, nargs, kwnames, a)) return nullptr;
  // Tests goal first, then initial_balance, then max_loss, equality passing. With base_unit 5,
  // goal 3 and the others at 100, 5 <= 3 is false and the answer is False without looking at the
  // rest. Below zero a comparison raised, and its error is passed on.
  const int ok = rules::allowed_candidate(a[0], a[1], a[2], a[3]);
  return ok < 0 ? nullptr : PyBool_FromLong(ok);
}

constexpr pyx::Signature<1> kReachingSignature{"least_reaching", {"threshold"}};
// The least count of cents whose amount, k / 100 as a float, is at least
// `threshold` by the interpreter's comparison: where an amount in cents
// first meets a float line.
PyObject* least_reaching(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kReachingSignature)::Bound a;
  if (!kReachingSignature.parse(args, nargs, kwnames, a)) return nullptr;
  if (!PyFloat_CheckExact(a[0]) && !PyLong_CheckExact(a[0])) {
    PyErr_Format(PyExc_TypeError,
                 "least_reaching() threshold must be an int or a float, not %.100s",
                 Py_TYPE(a[0])->tp_name);
    return nullptr;
  }
  const double t = PyFloat_AsDouble(a[0]);
  if (t == -1.0 && PyErr_Occurred()) return nullptr;
  // Past 2**40 a cent count no longer tells amounts apart one by one.
  if (!(std::fabs(t) < 0x1p40)) {
    PyErr_SetString(PyExc_ValueError, "least_reaching() threshold must be finite and under 2**40");
    return nullptr;
  }
  return PyLong_FromLongLong(rules::least_reaching(t));
}

}  // namespace

#define FAST(fn, signature) \
  PYX_FUNCTION(fn, METH_FASTCALL | METH_KEYWORDS, pyx::text_signature<signature>())

// Every function shielded: no C++ exception leaves the module. Each
// docstring is its text signature, which help() and inspect.signature() read.
PyMethodDef kRuleFunctions[] = {
    FAST(first_stop, kStopSignature),
    FAST(ending, kEndingSignature),
    FAST(floor_line, kFloorSignature),
    FAST(loss_floor, kLossSignature),
    FAST(goal_line, kGoalSignature),
    FAST(corner_share, kShareSignature),
    FAST(allowed_candidate, kCandidateSignature),
    FAST(least_reaching, kReachingSignature),
    {.ml_name = nullptr, .ml_meth = nullptr, .ml_flags = 0, .ml_doc = nullptr},
};

#undef FAST

bool add_rule_tables(PyObject* module) {
  const auto names = [](const auto& table, auto name_of) {
    return tuple_of(std::size(table), [&](std::size_t i) { return str(name_of(table[i])); });
  };
  return add(module, "LEVELS",
             tuple_of(rules::kLevels.size(),
                      [](std::size_t i) { return level_row(rules::kLevels[i]); })) &&
         add(module, "COVERAGES", numbers(rules::kCoverages)) &&
         add(module, "STARTING_COUNTS", numbers(rules::kStartingCounts)) &&
         add_long(module, "MOST_CORNERS", rules::kMostCorners) &&
         add_long(module, "CORNER_PAYOUT", rules::kCornerPayout) &&
         add_long(module, "SPLIT_PAYOUT", rules::kSplitPayout) &&
         add_long(module, "CORNER_MAXIMUM_ITEM", static_cast<long>(rules::kCornerMaximumItem)) &&
         add(module, "STOPS", names(rules::kStops, [](const rules::Stop& s) { return s.name; })) &&
         add(module, "ENDINGS",
             names(rules::kEndingLabels, [](std::string_view s) { return s; })) &&
         add(module, "GROUPS",
             tuple_of(rules::kGroups.size(),
                      [](std::size_t i) { return group_row(rules::kGroups[i]); })) &&
         add_long(module, "REST_UNITS", rules::kRestUnits) &&
         add_long(module, "TOP_NUMBER", rules::kTopNumber) &&
         add_long(module, "REPETITION", rules::kRepetition) &&
         add(module, "MONEY_BOUND", Ref::steal(PyLong_FromDouble(rules::kMoneyBound))) &&
         add(module, "CANDIDATE_LIMITS",
             names(rules::kCandidateLimits,
                   [](rules::CandidateLimit l) {
                     return std::string_view(kCandidateLimitNames[static_cast<std::size_t>(l)]);
                   })) &&
         add(module, "ANCHORS", names(rules::kAnchors, [](const rules::Row& row) {
               std::string text;
               rules::render(row, text);
               return text;
             }));
}

}  // namespace zelvane::odds
