// zelvane_odds: the live run's odds for the host's tools, from the money
// model of live_model.hpp. Not part of the strategy module and not shipped
// with it.
//
// live_runs(...) plays many runs on the model's own wheel and returns their
// counts and sums, stopping early when its Cancel is set; live_trace(...)
// plays one run on given ranks and returns every spin's balance, stake and
// level, typed as the live run's; live_exact(...) solves the model's chain
// (exact_live.hpp) and returns its figures, or raises ExactRefused where the
// chain is beyond its budget. The two long ones run without the
// interpreter's lock.
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/args.hpp"
#include "common/guard.hpp"
#include "common/ref.hpp"
#include "odds/cancel.hpp"
#include "odds/exact_live.hpp"
#include "odds/live_model.hpp"
#include "odds/rule_tables.hpp"
#include "odds/wheel.hpp"

namespace zelvane::odds {
namespace {

using pyx::Ref;

using rules::kMoneyBound;
// Spins between checks for signals, so that a long call can be interrupted.
constexpr std::uint64_t kSpinsPerCheck = std::uint64_t{1} << 22;
// Streams one call may play, so that their sums stay small beside the model.
constexpr long long kMostStreams = 1 << 16;
// Spins between looks at a Cancel: well under a millisecond, even where a
// spin makes new stakes of the model.
constexpr std::uint64_t kSpinsPerLook = std::uint64_t{1} << 10;

// The settings lead both signatures, in this order.
enum Setting {
  base_unit,
  initial_balance,
  goal,
  max_loss,
  starting_corners,
  coverage,
  corner_maximum
};
constexpr const char* kSettingNames[] = {"base_unit",     "initial_balance",  "goal",
                                         "max_loss",      "starting_corners", "coverage",
                                         "corner_maximum"};

// A plain int or float, as the host passes amounts; false with an error.
bool plain_number(PyObject* x, const char* name, double bound, double& out, bool& is_int) {
  if (PyFloat_CheckExact(x)) {
    out = PyFloat_AS_DOUBLE(x);
    is_int = false;
  } else if (PyLong_CheckExact(x)) {
    out = PyLong_AsDouble(x);
    if (out == -1.0 && PyErr_Occurred()) return false;
    is_int = true;
  } else {
    PyErr_Format(PyExc_TypeError, "%s must be a plain int or float, not %.100s", name,
                 Py_TYPE(x)->tp_name);
    return false;
  }
  if (std::isnan(out) || !(std::fabs(out) <= bound)) {
    PyErr_Format(PyExc_ValueError, "%s must be a number of magnitude at most 2**30, not %R", name,
                 x);
    return false;
  }
  return true;
}

bool whole_number(PyObject* x, const char* name, long& out) {
  if (!PyLong_CheckExact(x)) {
    PyErr_Format(PyExc_TypeError, "%s must be an int, not %.100s", name, Py_TYPE(x)->tp_name);
    return false;
  }
  out = PyLong_AsLong(x);
  return !(out == -1 && PyErr_Occurred());
}

template <typename Array>
bool one_of(long v, const Array& allowed) {
  for (long a : allowed) {
    if (a == v) return true;
  }
  return false;
}

bool read_money(PyObject* x, const char* name, Typed& out) {
  return plain_number(x, name, kMoneyBound, out.v, out.integer);
}

bool read_settings(PyObject* const* a, Settings& s) {
  bool corner_int = false;
  if (!read_money(a[base_unit], kSettingNames[base_unit], s.base_unit) ||
      !read_money(a[initial_balance], kSettingNames[initial_balance], s.initial_balance) ||
      !read_money(a[goal], kSettingNames[goal], s.goal) ||
      !read_money(a[max_loss], kSettingNames[max_loss], s.max_loss) ||
      !whole_number(a[starting_corners], kSettingNames[starting_corners], s.starting_corners) ||
      !whole_number(a[coverage], kSettingNames[coverage], s.coverage) ||
      !plain_number(a[corner_maximum], kSettingNames[corner_maximum], INFINITY, s.corner_maximum,
                    corner_int))
    return false;
  if (!one_of(s.starting_corners, rules::kStartingCounts)) {
    PyErr_Format(PyExc_ValueError, "starting_corners must be 1, 2 or 3, not %ld",
                 s.starting_corners);
    return false;
  }
  if (!one_of(s.coverage, rules::kCoverages)) {
    PyErr_Format(PyExc_ValueError, "coverage must be 26, 28 or 30, not %ld", s.coverage);
    return false;
  }
  if (!(s.base_unit.v > 0)) {
    PyErr_Format(PyExc_ValueError, "base unit must be above 0, not %R", a[base_unit]);
    return false;
  }
  return true;
}

// A starting stake that rounds to nothing never ends a run.
bool check_stake(double stake, PyObject* base_unit) {
  if (stake > 0) return true;
  PyErr_Format(PyExc_ValueError,
               "the starting stake, round(starting_corners * base_unit, 2), must be positive "
               "for a run to end (base_unit=%R)",
               base_unit);
  return false;
}

bool check_nodes(const LiveModel& model) {
  if (!model.overflowed()) return true;
  PyErr_Format(PyExc_MemoryError, "these settings lead the live model through more than %zu stakes",
               kMostNodes);
  return false;
}

// Runs work(signalled) without the interpreter's lock; signalled() takes
// the lock back for a moment to run the signal handlers, true if one
// raised. False with an error set when one did or the work ran out of
// memory.
template <typename Work>
bool unlocked(Work&& work) {
  PyThreadState* save = PyEval_SaveThread();
  bool raised = false;
  auto signalled = [&] {
    PyEval_RestoreThread(save);
    raised = PyErr_CheckSignals() < 0;
    save = PyEval_SaveThread();
    return raised;
  };
  bool no_memory = false;
  try {
    work(signalled);
  } catch (const std::bad_alloc&) {
    no_memory = true;
  } catch (const std::length_error&) {
    no_memory = true;
  }
  PyEval_RestoreThread(save);
  if (no_memory) {
    PyErr_NoMemory();
    return false;
  }
  return !raised;
}

Ref number_object(double v, bool is_int) {
  return Ref::steal(is_int ? PyLong_FromDouble(v) : PyFloat_FromDouble(v));
}

struct ModuleState {
  PyObject* exact_refused;
  PyObject* cancel_type;
  PyObject* cancelled;
};

ModuleState& state_of(PyObject* module) {
  return *static_cast<ModuleState*>(PyModule_GetState(module));
}

const pyx::Signature<12> kRunsSignature{
    "live_runs",
    {"base_unit", "initial_balance", "goal", "max_loss", "starting_corners", "coverage",
     "corner_maximum", "runs", "seed", "stream", "cancel", "streams"},
    10};
enum RunsArg { runs_arg = corner_maximum + 1, seed_arg, stream_arg, cancel_arg, streams_arg };

// One stream's counts and sums.
struct StreamSums {
  std::uint64_t counts[4] = {0, 0, 0, 0};
  std::uint64_t spins = 0;
  double spins_squared = 0, profit = 0, profit_squared = 0;

  Ref tuple() const {
    return Ref::steal(Py_BuildValue(
        "(KKKKKddd)", static_cast<unsigned long long>(counts[0]),
        static_cast<unsigned long long>(counts[1]), static_cast<unsigned long long>(counts[2]),
        static_cast<unsigned long long>(counts[3]), static_cast<unsigned long long>(spins),
        spins_squared, profit, profit_squared));
  }
};

// (won, lost, table_limit, tied, spins, sum of spins squared, sum of
// profits, sum of profits squared) over `runs` runs of wheel (seed, stream).
// With `streams`, a list of such tuples for that many streams from
// `stream` on, `runs` runs each: one call for many short streams, each the
// same as its own call. Raises Cancelled soon after `cancel`, a Cancel, is
// set.
PyObject* live_runs(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kRunsSignature)::Bound a;
  if (!kRunsSignature.parse(args, nargs, kwnames, a)) return nullptr;
  const std::atomic<bool>* cancel = nullptr;
  if (!cancel_flag(a[cancel_arg], state_of(module).cancel_type, cancel)) return nullptr;
  Settings s;
  if (!read_settings(a.values.data(), s)) return nullptr;
  long long runs = 0;
  if (!PyLong_CheckExact(a[runs_arg]) || (runs = PyLong_AsLongLong(a[runs_arg])) < 0) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "runs must be an int of at least 0");
    return nullptr;
  }
  if (!PyLong_Check(a[seed_arg]) || !PyLong_Check(a[stream_arg])) {
    PyErr_SetString(PyExc_TypeError, "seed and stream must be ints");
    return nullptr;
  }
  const std::uint64_t seed = PyLong_AsUnsignedLongLongMask(a[seed_arg]);
  const std::uint64_t stream = PyLong_AsUnsignedLongLongMask(a[stream_arg]);
  if (PyErr_Occurred()) return nullptr;
  const bool listed = a[streams_arg] != Py_None;
  long long streams = 1;
  if (listed && (!PyLong_CheckExact(a[streams_arg]) ||
                 (streams = PyLong_AsLongLong(a[streams_arg])) < 1 || streams > kMostStreams)) {
    if (!PyErr_Occurred()) {
      PyErr_Format(PyExc_ValueError, "streams must be an int from 1 to %lld, or None",
                   kMostStreams);
    }
    return nullptr;
  }

  auto owned = std::make_unique<LiveModel>(s);
  LiveModel& model = *owned;
  if (!check_stake(model.starting_stake(), a[base_unit])) return nullptr;
  std::vector<StreamSums> sums(static_cast<std::size_t>(streams));
  bool cancelled = false;
  const auto stopped = [&] {
    return cancelled = cancel != nullptr && cancel->load(std::memory_order_relaxed);
  };
  const auto play = [&](auto& signalled) {
    const double initial = model.initial_balance();
    std::uint64_t until_check = kSpinsPerCheck;
    std::uint64_t until_look = kSpinsPerLook;
    for (std::size_t k = 0; k < sums.size(); ++k) {
      Wheel wheel(seed, stream + k);
      StreamSums& sum = sums[k];
      for (long long run = 0; run < runs; ++run) {
        if (stopped()) return;
        auto st = model.start();
        std::uint64_t played = 0;
        while (model.plays(st)) {
          model.spin(st, wheel.spin());
          ++played;
          if (--until_look == 0) {
            if (stopped()) return;
            until_look = kSpinsPerLook;
          }
          if (--until_check == 0) {
            if (model.overflowed() || signalled()) return;
            until_check = kSpinsPerCheck;
          }
        }
        sum.spins += played;
        ++sum.counts[static_cast<int>(model.ending(st))];
        const double d = static_cast<double>(played);
        sum.spins_squared += d * d;
        const double gained = amount_of(st.balance) - initial;
        sum.profit += gained;
        sum.profit_squared += gained * gained;
      }
    }
  };
  const bool done = unlocked([&](auto& signalled) {
    play(signalled);
    // A big model's stakes are freed here, without the lock, so that calls
    // stopped together do not free theirs one after another.
    if (!model.overflowed()) owned.reset();
  });
  if (!done || (owned && !check_nodes(*owned))) return nullptr;
  if (cancelled) {
    PyErr_SetString(state_of(module).cancelled, "stopped by its Cancel");
    return nullptr;
  }
  if (!listed) return sums[0].tuple().release();
  Ref list = Ref::steal(PyList_New(streams));
  if (!list) return nullptr;
  for (Py_ssize_t k = 0; k < streams; ++k) {
    Ref item = sums[static_cast<std::size_t>(k)].tuple();
    if (!item) return nullptr;
    PyList_SET_ITEM(list.get(), k, item.release());
  }
  return list.release();
}

const pyx::Signature<8> kTraceSignature{
    "live_trace",
    {"base_unit", "initial_balance", "goal", "max_loss", "starting_corners", "coverage",
     "corner_maximum", "ranks"}};
constexpr std::size_t kRanksArg = corner_maximum + 1;

// (outcome, [(balance, bet_amount, level), ...]): one run on the ranks
// given, each an int 0 to 36; the outcome is None when they run out first.
PyObject* live_trace(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kTraceSignature)::Bound a;
  if (!kTraceSignature.parse(args, nargs, kwnames, a)) return nullptr;
  Settings s;
  if (!read_settings(a.values.data(), s)) return nullptr;
  Ref ranks = Ref::steal(PySequence_List(a[kRanksArg]));
  if (!ranks) return nullptr;
  LiveModel model(s);
  if (!check_stake(model.starting_stake(), a[base_unit])) return nullptr;
  Ref steps = Ref::steal(PyList_New(0));
  if (!steps) return nullptr;
  auto st = model.start();
  for (Py_ssize_t i = 0; model.plays(st); ++i) {
    if (i >= PyList_GET_SIZE(ranks.get())) {
      return Py_BuildValue("(OO)", Py_None, steps.get());
    }
    const long rank = PyLong_AsLong(PyList_GET_ITEM(ranks.get(), i));
    if (rank == -1 && PyErr_Occurred()) return nullptr;
    if (rank < 0 || rank >= static_cast<long>(kPockets)) {
      PyErr_Format(PyExc_ValueError, "rank %ld is not 0 to 36", rank);
      return nullptr;
    }
    const bool agree = model.spin_traced(st, static_cast<std::uint32_t>(rank));
    if (!check_nodes(model)) return nullptr;
    if (!agree) {
      PyErr_Format(PyExc_RuntimeError, "the model's cents parted from its doubles at spin %zd",
                   i + 1);
      return nullptr;
    }
    const auto& stake = model.node(st.node).stake;
    Ref balance = number_object(st.balance_v.v, st.balance_v.integer);
    Ref bet = number_object(stake.v, stake.integer);
    Ref level = Ref::steal(PyLong_FromLong(st.level));
    if (!balance || !bet || !level) return nullptr;
    Ref step = Ref::steal(PyTuple_Pack(3, balance.get(), bet.get(), level.get()));
    if (!step || PyList_Append(steps.get(), step.get()) < 0) return nullptr;
  }
  const char* name = rules::kEndingLabels[static_cast<std::size_t>(model.ending(st))].data();
  return Py_BuildValue("(sO)", name, steps.get());
}

// Tiers x inner states a solve may cover unless told otherwise: under a
// second on one core.
constexpr std::uint64_t kDefaultBudget = std::uint64_t{1} << 25;

const pyx::Signature<8> kExactSignature{
    "live_exact",
    {"base_unit", "initial_balance", "goal", "max_loss", "starting_corners", "coverage",
     "corner_maximum", "budget"},
    7};
constexpr std::size_t kBudgetArg = corner_maximum + 1;

// Why a solve was refused, told as ExactRefused.
void refuse(PyObject* module, const ExactAnswer& answer, std::uint64_t budget) {
  PyObject* type = state_of(module).exact_refused;
  const auto size = static_cast<unsigned long long>(answer.size);
  switch (answer.refusal) {
    case Refusal::budget:
      PyErr_Format(type,
                   "the exact chain would take %llu tier states or more, beyond the budget of %llu",
                   size, static_cast<unsigned long long>(budget));
      return;
    case Refusal::inner_states:
      PyErr_Format(type, "the exact chain's tiers would each hold more than %llu states",
                   static_cast<unsigned long long>(kMostInnerStates));
      return;
    case Refusal::nodes:
      PyErr_Format(type, "these settings lead the live model through more than %zu stakes",
                   kMostNodes);
      return;
    case Refusal::stake_stays:
      PyErr_SetString(type,
                      "the base unit is too small: a hit leaves the stake as it was, so a run "
                      "can come back to where it was and the chain is not solved tier by tier");
      return;
    case Refusal::interrupted:
    case Refusal::none:
      return;
  }
}

// A dict of the figures: the four outcomes' chances, the mean and standard
// deviation of the spins and of the final profit, and the chain's size.
Ref figures_dict(const ExactFigures& f) {
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) return dict;
  const struct {
    const char* key;
    double value;
  } reals[] = {{"goal", f.chance[static_cast<int>(Ending::won)]},
               {"loss_floor", f.chance[static_cast<int>(Ending::lost)]},
               {"table_limit", f.chance[static_cast<int>(Ending::table_limit)]},
               {"tied", f.chance[static_cast<int>(Ending::tied)]},
               {"spins_mean", f.spins_mean},
               {"spins_sd", f.spins_sd},
               {"profit_mean", f.profit_mean},
               {"profit_sd", f.profit_sd}};
  for (const auto& [key, value] : reals) {
    Ref v = Ref::steal(PyFloat_FromDouble(value));
    if (!v || PyDict_SetItemString(dict.get(), key, v.get()) < 0) return Ref();
  }
  const struct {
    const char* key;
    std::uint64_t value;
  } counts[] = {{"states", f.states}, {"tiers", f.tiers}, {"inner_states", f.inner_states}};
  for (const auto& [key, value] : counts) {
    Ref v = Ref::steal(PyLong_FromUnsignedLongLong(value));
    if (!v || PyDict_SetItemString(dict.get(), key, v.get()) < 0) return Ref();
  }
  return dict;
}

PyObject* live_exact(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kExactSignature)::Bound a;
  if (!kExactSignature.parse(args, nargs, kwnames, a)) return nullptr;
  Settings s;
  if (!read_settings(a.values.data(), s)) return nullptr;
  std::uint64_t budget = kDefaultBudget;
  if (a[kBudgetArg] != Py_None) {
    long long b = 0;
    if (!PyLong_CheckExact(a[kBudgetArg]) || (b = PyLong_AsLongLong(a[kBudgetArg])) < 1) {
      if (!PyErr_Occurred())
        PyErr_SetString(PyExc_ValueError, "budget must be an int of at least 1");
      return nullptr;
    }
    budget = static_cast<std::uint64_t>(b);
  }
  {
    LiveModel model(s);
    if (!check_stake(model.starting_stake(), a[base_unit])) return nullptr;
  }
  ExactAnswer answer;
  if (!unlocked([&](auto& signalled) { answer = solve_exact(s, budget, signalled); }))
    return nullptr;
  if (answer.refusal != Refusal::none) {
    refuse(module, answer, budget);
    return nullptr;
  }
  return figures_dict(answer.figures).release();
}

#define FAST(fn) PYX_FUNCTION(fn, METH_FASTCALL | METH_KEYWORDS, nullptr)

// Every function shielded: no C++ exception (std::bad_alloc above all, when
// the model's nodes outgrow the memory) leaves the module.
PyMethodDef kFunctions[] = {
    FAST(live_runs),
    FAST(live_trace),
    FAST(live_exact),
    {nullptr, nullptr, 0, nullptr},
};

int exec_module(PyObject* module) {
  ModuleState& st = state_of(module);
  st.exact_refused = PyErr_NewException("zelvane_odds.ExactRefused", PyExc_ValueError, nullptr);
  if (!st.exact_refused) return -1;
  if (PyModule_AddObjectRef(module, "ExactRefused", st.exact_refused) < 0) return -1;
  if (!add_cancel(module, st.cancel_type, st.cancelled)) return -1;
  return PyModule_AddFunctions(module, kRuleFunctions) == 0 && add_rule_tables(module) ? 0 : -1;
}

int traverse_module(PyObject* module, visitproc visit, void* arg) {
  Py_VISIT(state_of(module).exact_refused);
  Py_VISIT(state_of(module).cancel_type);
  Py_VISIT(state_of(module).cancelled);
  return 0;
}

int clear_module(PyObject* module) {
  Py_CLEAR(state_of(module).exact_refused);
  Py_CLEAR(state_of(module).cancel_type);
  Py_CLEAR(state_of(module).cancelled);
  return 0;
}

void free_module(void* module) { clear_module(static_cast<PyObject*>(module)); }

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {0, nullptr},
};

PyModuleDef kDefinition = {
    PyModuleDef_HEAD_INIT, "zelvane_odds", nullptr,     sizeof(ModuleState), kFunctions, kSlots,
    traverse_module,       clear_module,   free_module,
};

}  // namespace
}  // namespace zelvane::odds

PyMODINIT_FUNC PyInit_zelvane_odds() { return PyModuleDef_Init(&zelvane::odds::kDefinition); }
