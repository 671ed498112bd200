// zelvane_odds: the live run's odds for the host's tools, from the money
// model of live_model.hpp. Not part of the strategy module and not shipped
// with it.
//
// live_runs(...) plays many runs on the model's own wheel and returns their
// counts and sums, stopping early when its Cancel is set; live_trace(...)
// plays one run on given ranks and returns every spin's balance, stake and
// level, typed as the live run's; live_exact(...) and live_exact_many(...)
// solve the model's chain (forward_solver.hpp) on a pool of threads within a
// memory limit. The long ones run without the interpreter's lock.
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/args.hpp"
#include "common/guard.hpp"
#include "common/ref.hpp"
#include "odds/cancel.hpp"
#include "odds/exact_live.hpp"
#include "odds/live_model.hpp"
#include "odds/rule_tables.hpp"
#include "odds/solve_pool.hpp"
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

// The settings lead every signature, in this order: the one table of their names.
enum Setting {
  // Each enumerator is an index into both kSettingNames and the argument array, so the order here,
  // in the name table and in the signatures must stay the same.
  base_unit,
  initial_balance,
  goal,
  max_loss,
  starting_corners,
  coverage,
  corner_maximum,
  // Comes last, so it equals the number of settings, 7, and is also the index of a function's
  // first own parameter. A setting added after corner_maximum would shift runs_arg and kRanksArg,
  // which are counted from corner_maximum.
  kSettings
};
// Listed in the order of Setting, because with_settings and read_settings look the names up by
// that index.
constexpr std::array<const char*, kSettings> kSettingNames = {
    "base_unit",        "initial_balance", "goal",          "max_loss",
    "starting_corners", "coverage",        "corner_maximum"};

// A function's signature: the settings, then its own parameters.
template <std::size_t K>
constexpr pyx::Signature<kSettings + K> with_settings(const char* function,
                                                      std::array<const char*, K> more,
                                                      std::size_t required = kSettings + K) {
  // required counts parameters from the front: live_runs passes kSettings + 3 = 10 of its 12,
  // which leaves cancel and streams optional. The names are filled in below, so the whole
  // signature is still built at compile time.
  pyx::Signature<kSettings + K> sig{function, {}, required};
  for (std::size_t i = 0; i < kSettings; ++i) sig.names[i] = kSettingNames[i];
  // A function's own names follow the settings, so its parameter i is found at index kSettings +
  // i.
  for (std::size_t i = 0; i < K; ++i) sig.names[kSettings + i] = more[i];
  return sig;
}

// A plain int or float, as the host passes amounts; false with an error.
bool plain_number(PyObject* x, const char* name, double bound, double& out, bool& is_int) {
  // The exact checks turn subclasses away, and bool is a subclass of int, so True as an amount is
  // a TypeError and not 1.
  if (PyFloat_CheckExact(x)) {
    out = PyFloat_AS_DOUBLE(x);
    is_int = false;
  } else if (PyLong_CheckExact(x)) {
    out = PyLong_AsDouble(x);
    // -1.0 is also a proper value, so only a pending error marks a failed conversion. An int too
    // large for a double leaves its OverflowError in place.
    if (out == -1.0 && PyErr_Occurred()) return false;
    is_int = true;
  } else {
    PyErr_Format(PyExc_TypeError, "%s must be a plain int or float, not %.100s", name,
                 Py_TYPE(x)->tp_name);
    return false;
  }
  // Written as a negated comparison so that NaN, which compares false with everything, is refused.
  // With a bound of INFINITY, as for corner_maximum, an infinite value passes and NaN alone is
  // turned away.
  if (std::isnan(out) || !(std::fabs(out) <= bound)) {
    PyErr_Format(PyExc_ValueError, "%s must be a number of magnitude at most 2**30, not %R", name,
                 x);
    return false;
  }
  return true;
}

// Reads a C long from an exact int, so a bool is refused here too. An int beyond the range of long
// returns false with PyLong_AsLong's OverflowError.
bool whole_number(PyObject* x, const char* name, long& out) {
  if (!PyLong_CheckExact(x)) {
    PyErr_Format(PyExc_TypeError, "%s must be an int, not %.100s", name, Py_TYPE(x)->tp_name);
    return false;
  }
  out = PyLong_AsLong(x);
  // -1 is a valid result as well as the error mark, so both tests are needed.
  return !(out == -1 && PyErr_Occurred());
}

// A linear scan, meant for the short tables of allowed values in rules.
template <typename Array>
bool one_of(long v, const Array& allowed) {
  for (long a : allowed) {
    if (a == v) return true;
  }
  return false;
}

// Keeps beside the value whether it came as an int, so that amounts can be handed back in the type
// they were given in.
bool read_money(PyObject* x, const char* name, Typed& out) {
  return plain_number(x, name, kMoneyBound, out.v, out.integer);
}

// Takes at least kSettings objects in the order of Setting, from a bound signature or from a
// tuple's items. Reading stops at the first setting that fails, so exactly one error is set. Types
// and magnitudes are checked before the allowed choices.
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
  // Zero and negative units are refused here; a unit above 0 that still rounds to a stake of
  // nothing is left to check_stake.
  if (!(s.base_unit.v > 0)) {
    PyErr_Format(PyExc_ValueError, "base unit must be above 0, not %R", a[base_unit]);
    return false;
  }
  return true;
}

// A starting stake that rounds to nothing never ends a run.
bool check_stake(double stake, PyObject* base_unit) {
  // By the formula in the message, a base unit of 0.001 on 3 corners gives round(0.003, 2) = 0.0
  // and is refused, while 0.004 gives round(0.012, 2) = 0.01 and passes.
  if (stake > 0) return true;
  PyErr_Format(PyExc_ValueError,
               "the starting stake, round(starting_corners * base_unit, 2), must be positive "
               "for a run to end (base_unit=%R)",
               base_unit);
  return false;
}

// Turns the model's overflow mark into a MemoryError. It sets a Python error, so it must run with
// the interpreter's lock held, after unlocked has returned.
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
  // From here to the matching restore, work must not touch Python objects except through
  // signalled().
  PyThreadState* save = PyEval_SaveThread();
  bool raised = false;
  auto signalled = [&] {
    PyEval_RestoreThread(save);
    // A raised exception stays pending in the thread state while the lock is given up again. Work
    // must return after the first true: another call would overwrite raised and could lose the
    // failure.
    raised = PyErr_CheckSignals() < 0;
    save = PyEval_SaveThread();
    return raised;
  };
  // An error cannot be set while the lock is released, so running out of memory is kept in a flag
  // and raised once the lock is back.
  bool no_memory = false;
  try {
    work(signalled);
  } catch (const std::bad_alloc&) {
    no_memory = true;
  } catch (const std::length_error&) {
    // The standard containers throw length_error when asked to grow past their maximum size; it is
    // reported as running out of memory too.
    no_memory = true;
  }
  PyEval_RestoreThread(save);
  if (no_memory) {
    PyErr_NoMemory();
    return false;
  }
  return !raised;
}

// Gives an amount back as the int or float it is marked as. Null with an error set if the object
// cannot be made.
Ref number_object(double v, bool is_int) {
  return Ref::steal(is_int ? PyLong_FromDouble(v) : PyFloat_FromDouble(v));
}

// Holds one owned reference per field. The interpreter zeroes this memory before exec_module runs,
// so a load that fails halfway leaves nulls, which traverse_module and clear_module accept. A new
// field must be added to both of those.
struct ModuleState {
  PyObject* exact_refused;
  PyObject* exact_too_large;
  PyObject* cancel_type;
  PyObject* cancelled;
};

ModuleState& state_of(PyObject* module) {
  return *static_cast<ModuleState*>(PyModule_GetState(module));
}

// runs, seed and stream are required; cancel and streams may be left out and are compared with
// None.
constexpr auto kRunsSignature =
    with_settings<5>("live_runs", {"runs", "seed", "stream", "cancel", "streams"}, kSettings + 3);
// Indices of the own parameters, straight after the settings: runs_arg is 7 and streams_arg is 11.
enum RunsArg { runs_arg = corner_maximum + 1, seed_arg, stream_arg, cancel_arg, streams_arg };

// One stream's counts and sums.
struct StreamSums {
  // Indexed by the number of the Ending: won, lost, table_limit, tied. The static_assert beside
  // kEndingKeys holds that order.
  std::uint64_t counts[4] = {0, 0, 0, 0};
  std::uint64_t spins = 0;
  // The squares are summed as doubles, which round when they grow large where a 64-bit integer
  // would wrap round.
  double spins_squared = 0, profit = 0, profit_squared = 0;

  Ref tuple() const {
    // The K format reads an unsigned long long from the variable arguments, hence the casts:
    // std::uint64_t may be another type of the same size.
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
  // A negative value and a failed conversion both come out below 0. An int too large keeps its
  // OverflowError, and the rest, wrong types included, get the ValueError. Zero runs are allowed
  // and give sums of zero.
  if (!PyLong_CheckExact(a[runs_arg]) || (runs = PyLong_AsLongLong(a[runs_arg])) < 0) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "runs must be an int of at least 0");
    return nullptr;
  }
  if (!PyLong_Check(a[seed_arg]) || !PyLong_Check(a[stream_arg])) {
    PyErr_SetString(PyExc_TypeError, "seed and stream must be ints");
    return nullptr;
  }
  // The mask conversion keeps the low 64 bits and does not overflow, so a seed of -1 becomes 2**64
  // - 1 and seeds that differ by 2**64 play the same wheel.
  const std::uint64_t seed = PyLong_AsUnsignedLongLongMask(a[seed_arg]);
  const std::uint64_t stream = PyLong_AsUnsignedLongLongMask(a[stream_arg]);
  if (PyErr_Occurred()) return nullptr;
  // Remembers whether streams was given, since streams=1 returns a list of one tuple where None
  // returns the bare tuple.
  const bool listed = a[streams_arg] != Py_None;
  long long streams = 1;
  // The type is tested first, so the conversion sees ints only; the upper limit is 65536 and is
  // itself allowed.
  if (listed && (!PyLong_CheckExact(a[streams_arg]) ||
                 (streams = PyLong_AsLongLong(a[streams_arg])) < 1 || streams > kMostStreams)) {
    if (!PyErr_Occurred()) {
      PyErr_Format(PyExc_ValueError, "streams must be an int from 1 to %lld, or None",
                   kMostStreams);
    }
    return nullptr;
  }

  // Held by a pointer so that the model can be destroyed inside the unlocked section, before this
  // function returns.
  auto owned = std::make_unique<LiveModel>(s);
  LiveModel& model = *owned;
  if (!check_stake(model.starting_stake(), a[base_unit])) return nullptr;
  std::vector<StreamSums> sums(static_cast<std::size_t>(streams));
  bool cancelled = false;
  // Records what it saw in cancelled, which is read after the play to choose the exception.
  // Relaxed order is enough because the flag announces no other data. Without a Cancel it is
  // false.
  const auto stopped = [&] {
    return cancelled = cancel != nullptr && cancel->load(std::memory_order_relaxed);
  };
  // Returns early on a cancel, an overflow or a signal, leaving the sums incomplete. The code
  // after unlocked tells these cases apart and drops the sums in each.
  const auto play = [&](auto& signalled) {
    const double initial = model.initial_balance();
    // Both countdowns run on across runs and streams. Were they reset for each run, a call of many
    // short runs would never reach a check.
    std::uint64_t until_check = kSpinsPerCheck;
    std::uint64_t until_look = kSpinsPerLook;
    for (std::size_t k = 0; k < sums.size(); ++k) {
      // Each stream starts a wheel of its own, and its runs draw from that wheel one after
      // another, so a run's spins depend on how many the runs before it took.
      Wheel wheel(seed, stream + k);
      StreamSums& sum = sums[k];
      for (long long run = 0; run < runs; ++run) {
        // Looked at before each run as well as by countdown, because runs that end at once make no
        // spins and would never bring until_look to 0.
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
            // The overflow mark is looked at here, once in 4194304 spins, and again after the
            // play, so an overflowed model may play on for a while but its sums are not returned.
            if (model.overflowed() || signalled()) return;
            until_check = kSpinsPerCheck;
          }
        }
        // The sums are added to only once a run has ended, so they hold whole runs.
        sum.spins += played;
        ++sum.counts[static_cast<int>(model.ending(st))];
        const double d = static_cast<double>(played);
        // Squared as a double, since the square of a long run's spin count could pass 64 bits.
        sum.spins_squared += d * d;
        // A run from 100 to 130 adds 30 to profit and 900 to profit_squared; a run from 100 to 80
        // adds -20 and 400.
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
  // A signal's exception comes first, then an overflow, then a cancel. owned is empty when the
  // model was freed without overflow, so there is nothing left to check then.
  if (!done || (owned && !check_nodes(*owned))) return nullptr;
  // Tells what the last look saw: a Cancel set after that look does not throw away a finished
  // result.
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
    // PyList_SET_ITEM takes over the reference, hence the release. Slots not yet filled are null,
    // which the list's own clean-up accepts if an item fails.
    PyList_SET_ITEM(list.get(), k, item.release());
  }
  return list.release();
}

constexpr auto kTraceSignature = with_settings<1>("live_trace", {"ranks"});
constexpr std::size_t kRanksArg = corner_maximum + 1;

// (outcome, [(balance, bet_amount, level), ...]): one run on the ranks
// given, each an int 0 to 36; the outcome is None when they run out first.
PyObject* live_trace(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kTraceSignature)::Bound a;
  if (!kTraceSignature.parse(args, nargs, kwnames, a)) return nullptr;
  Settings s;
  if (!read_settings(a.values.data(), s)) return nullptr;
  // A private list, so any iterable of ranks will do and its length cannot change while the run is
  // played.
  Ref ranks = Ref::steal(PySequence_List(a[kRanksArg]));
  if (!ranks) return nullptr;
  LiveModel model(s);
  if (!check_stake(model.starting_stake(), a[base_unit])) return nullptr;
  Ref steps = Ref::steal(PyList_New(0));
  if (!steps) return nullptr;
  auto st = model.start();
  // The loop ends with the run, so ranks left over are neither converted nor checked. A run that
  // is over at the start gives its outcome and no steps.
  for (Py_ssize_t i = 0; model.plays(st); ++i) {
    // Reached only while the run still plays, so ranks that last exactly to the end give the real
    // outcome and not None.
    if (i >= PyList_GET_SIZE(ranks.get())) {
      return Py_BuildValue("(OO)", Py_None, steps.get());
    }
    const long rank = PyLong_AsLong(PyList_GET_ITEM(ranks.get(), i));
    // A rank of -1 without an error goes on to the range check and is refused there by value.
    if (rank == -1 && PyErr_Occurred()) return nullptr;
    if (rank < 0 || rank >= static_cast<long>(kPockets)) {
      PyErr_Format(PyExc_ValueError, "rank %ld is not 0 to 36", rank);
      return nullptr;
    }
    const bool agree = model.spin_traced(st, static_cast<std::uint32_t>(rank));
    // Tested before the agreement, so that outgrowing the model is reported as such and not as a
    // difference between cents and doubles.
    if (!check_nodes(model)) return nullptr;
    if (!agree) {
      PyErr_Format(PyExc_RuntimeError, "the model's cents parted from its doubles at spin %zd",
                   i + 1);
      return nullptr;
    }
    // Read after the spin, so a step pairs the new balance with the stake of the node the run has
    // moved to.
    const auto& stake = model.node(st.node).stake;
    Ref balance = number_object(st.balance_v.v, st.balance_v.integer);
    Ref bet = number_object(stake.v, stake.integer);
    Ref level = Ref::steal(PyLong_FromLong(st.level));
    if (!balance || !bet || !level) return nullptr;
    Ref step = Ref::steal(PyTuple_Pack(3, balance.get(), bet.get(), level.get()));
    if (!step || PyList_Append(steps.get(), step.get()) < 0) return nullptr;
  }
  // The s format reads up to a terminating null, so the labels must be null-terminated although
  // only their data pointer is passed.
  const char* name = rules::kEndingLabels[static_cast<std::size_t>(model.ending(st))].data();
  return Py_BuildValue("(sO)", name, steps.get());
}

// The memory a solve may hold unless told otherwise.
constexpr std::uint64_t kDefaultMemory = std::uint64_t{1} << 30;
// The backward sweep's tiers x inner states unless told otherwise.
constexpr std::uint64_t kDefaultBudget = std::uint64_t{1} << 25;

// A positive int, or `fallback` for None; false with an error.
bool positive(PyObject* x, const char* name, std::uint64_t fallback, std::uint64_t& out) {
  if (x == Py_None) {
    out = fallback;
    return true;
  }
  long long v = 0;
  // An int too large gives -1 with an OverflowError pending, which is kept; 0, negatives, bools
  // and other types get the ValueError.
  if (!PyLong_CheckExact(x) || (v = PyLong_AsLongLong(x)) < 1) {
    if (!PyErr_Occurred()) PyErr_Format(PyExc_ValueError, "%s must be an int of at least 1", name);
    return false;
  }
  out = static_cast<std::uint64_t>(v);
  return true;
}

// A flag given as True or False (None: `fallback`).
bool flag(PyObject* x, const char* name, bool fallback, bool& out) {
  if (x == Py_None) {
    out = fallback;
    return true;
  }
  // Strict on purpose of type: 1 and 0 are refused with a TypeError.
  if (!PyBool_Check(x)) {
    PyErr_Format(PyExc_TypeError, "%s must be True or False, not %.100s", name,
                 Py_TYPE(x)->tp_name);
    return false;
  }
  // True is a single object, so comparing pointers is enough.
  out = x == Py_True;
  return true;
}

// At least one thread, even where machine_threads() gives 0.
unsigned default_threads() { return std::max(1u, machine_threads()); }

// Why a job was refused: the exception to raise or return.
Ref refusal_of(PyObject* module, const ExactJob& job, std::uint64_t memory) {
  // Builds the exception without raising it, because live_exact raises it while live_exact_many
  // puts it in its list. Callers come here only when the refusal is not none. Null with an error
  // set if the exception cannot be made.
  const ModuleState& st = state_of(module);
  std::string text;
  PyObject* type = st.exact_refused;
  switch (job.refusal) {
    case PoolRefusal::memory:
      text = "the exact solve would take " + refusal_words(job, memory);
      // Refusal for memory alone has the narrower type; it derives from ExactRefused, so a handler
      // for that catches it too.
      type = st.exact_too_large;
      break;
    case PoolRefusal::nodes:
      text = "these settings lead the live model through more than " + std::to_string(kMostNodes) +
             " stakes";
      break;
    case PoolRefusal::stake_stays:
      text =
          "the base unit is too small: a hit leaves the stake as it was, so a run can come back "
          "to where it was and the chain is not solved tier by tier";
      break;
    case PoolRefusal::none:
      break;
  }
  return Ref::steal(PyObject_CallFunction(type, "s", text.c_str()));
}

// The dict takes its own reference to the value, so v still lets go of the one it holds.
bool set_float(PyObject* dict, const char* key, double value) {
  Ref v = Ref::steal(PyFloat_FromDouble(value));
  return v && PyDict_SetItemString(dict, key, v.get()) == 0;
}

// add_distribution indexes these by the number of the ending, so the assertion below stops the
// build if Ending is reordered.
constexpr const char* kEndingKeys[] = {"goal", "loss_floor", "table_limit", "tied"};
static_assert(static_cast<int>(Ending::won) == 0 && static_cast<int>(Ending::lost) == 1 &&
              static_cast<int>(Ending::table_limit) == 2 && static_cast<int>(Ending::tied) == 3);

// A dict of the figures: the four outcomes' chances, the mean and standard
// deviation of the spins and of the final profit, and the chain's size.
Ref figures_dict(const ExactFigures& f) {
  // Returns a null Ref with an error set when any step fails, and the half-filled dict is dropped.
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
    if (!set_float(dict.get(), key, value)) return Ref();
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

// Takes both Refs by value, so that when one could not be made the other is still released; the
// error already set by the failed one stands.
Ref pair(Ref a, Ref b) {
  if (!a || !b) return Ref();
  return Ref::steal(PyTuple_Pack(2, a.get(), b.get()));
}

// [(goal, chance), ...]: each goal the highest of those with its chance,
// the goal asked last.
bool add_goal_curve(PyObject* dict, const ForwardAnswer& answer, PyObject* asked) {
  Ref curve = Ref::steal(PyList_New(0));
  if (!curve) return false;
  for (const auto& [cents, p] : answer.goal_curve) {
    Ref item =
        pair(Ref::steal(PyFloat_FromDouble(amount_of(cents))), Ref::steal(PyFloat_FromDouble(p)));
    if (!item || PyList_Append(curve.get(), item.get()) < 0) return false;
  }
  // The last goal is the caller's own object, which keeps its int or float type, while the lower
  // goals are floats made from cents. chance[0] is the chance of Ending::won.
  Ref last = pair(Ref::borrow(asked), Ref::steal(PyFloat_FromDouble(answer.figures.chance[0])));
  if (!last || PyList_Append(curve.get(), last.get()) < 0) return false;
  return PyDict_SetItemString(dict, "goal_curve", curve.get()) == 0;
}

// {ending: [(final balance, chance), ...]}: every final balance of chance
// above 0, ascending.
bool add_distribution(PyObject* dict, const ForwardAnswer& answer, double start_balance) {
  Ref by = Ref::steal(PyDict_New());
  if (!by) return false;
  const Distribution& d = answer.distribution;
  // All four endings get a key, with an empty list where no final balance has a chance.
  for (std::size_t e = 0; e < 4; ++e) {
    Ref list = Ref::steal(PyList_New(0));
    if (!list) return false;
    // A width of 0 means there is no table of balances; the ending with chance 1 then gets the
    // starting balance as its single entry.
    if (d.width == 0 && answer.figures.chance[e] == 1) {
      // A run that never spins ends where it starts.
      Ref item =
          pair(Ref::steal(PyFloat_FromDouble(start_balance)), Ref::steal(PyFloat_FromDouble(1.0)));
      if (!item || PyList_Append(list.get(), item.get()) < 0) return false;
    }
    // Entry i stands for low + i cents: with low = 5000, entry 25 is a final balance of 5025
    // cents. Going up by index gives the ascending order.
    for (std::size_t i = 0; i < d.width; ++i) {
      const double p = d.by_ending[e][i];
      if (p == 0) continue;
      Ref item =
          pair(Ref::steal(PyFloat_FromDouble(amount_of(d.low + static_cast<std::int64_t>(i)))),
               Ref::steal(PyFloat_FromDouble(p)));
      if (!item || PyList_Append(list.get(), item.get()) < 0) return false;
    }
    if (PyDict_SetItemString(by.get(), kEndingKeys[e], list.get()) < 0) return false;
  }
  return PyDict_SetItemString(dict, "distribution", by.get()) == 0;
}

// The settings of one solve, read and checked; false with an error.
bool read_job(PyObject* const* a, ExactJob& job) {
  if (!read_settings(a, job.settings)) return false;
  // Built only to learn the starting stake and dropped on return; job keeps the settings, not this
  // model.
  LiveModel model(job.settings);
  return check_stake(model.starting_stake(), a[base_unit]);
}

// The answers and refusals are written into jobs in place. False means a signal's exception or
// lack of memory for the whole call; a job that was refused still returns true and must be checked
// by its refusal.
bool solve_unlocked(std::vector<ExactJob>& jobs, unsigned threads, std::uint64_t memory) {
  return unlocked([&](auto& signalled) { solve_all(jobs, threads, memory, signalled); });
}

constexpr auto kExactSignature =
    with_settings<4>("live_exact", {"memory", "threads", "goal_curve", "distribution"}, kSettings);

PyObject* live_exact(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  decltype(kExactSignature)::Bound a;
  if (!kExactSignature.parse(args, nargs, kwnames, a)) return nullptr;
  // A vector of one, so that a single solve takes the same path through solve_all as many do.
  std::vector<ExactJob> jobs(1);
  ExactJob& job = jobs[0];
  std::uint64_t memory = 0, threads = 0;
  // The chain stops at the first failure, so the error set is that of the first bad argument.
  if (!read_job(a.values.data(), job) ||
      !positive(a[kSettings], "memory", kDefaultMemory, memory) ||
      !positive(a[kSettings + 1], "threads", default_threads(), threads) ||
      !flag(a[kSettings + 2], "goal_curve", false, job.options.goal_curve) ||
      !flag(a[kSettings + 3], "distribution", false, job.options.distribution))
    return nullptr;
  // Capped before the cast to unsigned: with a 32-bit unsigned, 2**32 threads would otherwise
  // become 0.
  if (!solve_unlocked(jobs, static_cast<unsigned>(std::min<std::uint64_t>(threads, 1024)), memory))
    return nullptr;
  if (job.refusal != PoolRefusal::none) {
    Ref error = refusal_of(module, job, memory);
    // If the exception itself could not be made, the error from making it is already set and is
    // left to stand.
    if (error) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.get())), error.get());
    return nullptr;
  }
  Ref dict = figures_dict(job.answer.figures);
  if (!dict) return nullptr;
  if (job.options.goal_curve && !add_goal_curve(dict.get(), job.answer, a[goal])) return nullptr;
  // The starting balance is needed only for a run that never spins; it is taken from the model's
  // cents so that it is converted like the other final balances.
  if (job.options.distribution &&
      !add_distribution(dict.get(), job.answer, amount_of(LiveModel(job.settings).initial_cents())))
    return nullptr;
  return dict.release();
}

const pyx::Signature<4> kManySignature{
    "live_exact_many", {"settings", "memory", "threads", "spread"}, 1};

PyObject* live_exact_many(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
  decltype(kManySignature)::Bound a;
  if (!kManySignature.parse(args, nargs, kwnames, a)) return nullptr;
  std::uint64_t memory = 0, threads = 0;
  bool spread = true;
  if (!positive(a[1], "memory", kDefaultMemory, memory) ||
      !positive(a[2], "threads", default_threads(), threads) || !flag(a[3], "spread", true, spread))
    return nullptr;
  // A private list, since reading the items below can run Python code that might change the
  // caller's own.
  Ref all = Ref::steal(PySequence_List(a[0]));
  if (!all) return nullptr;
  const Py_ssize_t count = PyList_GET_SIZE(all.get());
  std::vector<ExactJob> jobs(static_cast<std::size_t>(count));
  // Settings that the model refuses are that choice's answer, as ValueError.
  std::vector<Ref> refused(jobs.size());
  for (Py_ssize_t i = 0; i < count; ++i) {
    // Made a tuple so that its items lie side by side in memory, as read_job needs when it is
    // given the address of the first. The Ref keeps them alive for this turn of the loop.
    Ref one = Ref::steal(PySequence_Tuple(PyList_GET_ITEM(all.get(), i)));
    if (!one) return nullptr;
    // A wrong number of values is a mistake in the call and raises for the whole list, unlike a
    // setting out of range.
    if (PyTuple_GET_SIZE(one.get()) != kSettings) {
      PyErr_Format(PyExc_TypeError, "each of settings must hold %d values, not %zd",
                   static_cast<int>(kSettings), PyTuple_GET_SIZE(one.get()));
      return nullptr;
    }
    jobs[static_cast<std::size_t>(i)].options.spread = spread;
    if (read_job(&PyTuple_GET_ITEM(one.get(), 0), jobs[static_cast<std::size_t>(i)])) continue;
    // Only a ValueError becomes that item's answer. A TypeError, an OverflowError from a huge int
    // or a lack of memory ends the call.
    if (!PyErr_ExceptionMatches(PyExc_ValueError)) return nullptr;
    // Takes the pending error out of the thread state along with its reference, so that the next
    // settings are read with no error set.
    refused[static_cast<std::size_t>(i)] = Ref::steal(PyErr_GetRaisedException());
  }
  std::vector<ExactJob> solvable;
  std::vector<std::size_t> where;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!refused[i]) {
      // where keeps the position in the caller's list: with the second of three settings refused,
      // where is {0, 2} and solvable holds two jobs.
      solvable.push_back(jobs[i]);
      where.push_back(i);
    }
  }
  if (!solve_unlocked(solvable, static_cast<unsigned>(std::min<std::uint64_t>(threads, 1024)),
                      memory))
    return nullptr;
  Ref out = Ref::steal(PyList_New(count));
  if (!out) return nullptr;
  for (std::size_t k = 0; k < solvable.size(); ++k) {
    const ExactJob& job = solvable[k];
    // Fills the slots still empty, so that refused ends up holding the whole answer, figures and
    // exceptions alike, in the caller's order.
    refused[where[k]] = job.refusal != PoolRefusal::none ? refusal_of(module, job, memory)
                                                         : figures_dict(job.answer.figures);
    if (!refused[where[k]]) return nullptr;
  }
  // By now each slot holds an object: an exception from reading, or what the loop above stored.
  // The list takes over the references, and nothing in this loop can fail.
  for (std::size_t i = 0; i < jobs.size(); ++i)
    PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), refused[i].release());
  return out.release();
}

constexpr auto kBackwardSignature = with_settings<1>("_live_exact_backward", {"budget"}, kSettings);

// The backward sweep, kept to check the forward one against.
void refuse_backward(PyObject* module, const ExactAnswer& answer, std::uint64_t budget) {
  // Sets the error and returns nothing; the caller returns null after it.
  PyObject* type = state_of(module).exact_refused;
  switch (answer.refusal) {
    case Refusal::budget:
      PyErr_Format(type, "the backward sweep would take %llu tier states or more, beyond %llu",
                   static_cast<unsigned long long>(answer.size),
                   static_cast<unsigned long long>(budget));
      return;
    case Refusal::inner_states:
      PyErr_Format(type, "the backward sweep's tiers would each hold more than %llu states",
                   static_cast<unsigned long long>(kMostInnerStates));
      return;
    case Refusal::nodes:
    case Refusal::stake_stays:
      PyErr_SetString(type, "the backward sweep cannot solve these settings");
      return;
    // No error is set for these. When signalled() has reported an exception, unlocked returns
    // false and the caller has left before coming here.
    case Refusal::interrupted:
    case Refusal::none:
      return;
  }
}

PyObject* _live_exact_backward(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
  decltype(kBackwardSignature)::Bound a;
  if (!kBackwardSignature.parse(args, nargs, kwnames, a)) return nullptr;
  ExactJob job;
  std::uint64_t budget = 0;
  if (!read_job(a.values.data(), job) || !positive(a[kSettings], "budget", kDefaultBudget, budget))
    return nullptr;
  ExactAnswer answer;
  // The answer is assigned through the captured reference inside the unlocked section, so it may
  // be read only after unlocked has returned true.
  if (!unlocked([&](auto& signalled) { answer = solve_exact(job.settings, budget, signalled); }))
    return nullptr;
  if (answer.refusal != Refusal::none) {
    refuse_backward(module, answer, budget);
    return nullptr;
  }
  // When the dict could not be made this releases a null, which passes the pending error on to the
  // interpreter.
  return figures_dict(answer.figures).release();
}

// Repeats kSettingNames by hand for the docstrings; the two must be changed together, or help()
// shows names the parser does not take.
#define SETTINGS_SIG \
  "base_unit, initial_balance, goal, max_loss, starting_corners, coverage, corner_maximum"

// The part up to the line with the two dashes is read by Python as the function's text signature,
// so its form and the blank line after it must be kept.
PyDoc_STRVAR(live_runs_doc,
             "live_runs($module, " SETTINGS_SIG
             ", runs, seed, stream, cancel=None, streams=None)\n--\n\n"
             "Plays `runs` runs on the model's wheel (seed, stream); returns (won, lost, "
             "table_limit, tied, spins, sum of spins squared, sum of profits, sum of profits "
             "squared). With `streams`, as many streams from `stream` on, a list of their "
             "tuples. A set `cancel` (a Cancel) stops the call with Cancelled.");
PyDoc_STRVAR(live_trace_doc,
             "live_trace($module, " SETTINGS_SIG
             ", ranks)\n--\n\n"
             "One run on the given ranks (ints 0 to 36); returns (outcome, [(balance, "
             "bet_amount, level), ...]), the outcome None when the ranks run out first.");
PyDoc_STRVAR(live_exact_doc,
             "live_exact($module, " SETTINGS_SIG
             ", memory=None, threads=None, goal_curve=None, distribution=None)\n--\n\n"
             "The model's chain solved without sampling: a dict of the chances of the four "
             "endings, the spins' and the profit's mean and standard deviation, and the "
             "chain's size. goal_curve=True adds [(goal, chance), ...], the chance of every "
             "lower goal; distribution=True adds {ending: [(final balance, chance), ...]}; "
             "None for either is False. memory bounds "
             "the bytes held (default 1 GB); raises ExactTooLarge beyond it, ExactRefused "
             "for settings the solver cannot take.");
PyDoc_STRVAR(live_exact_many_doc,
             "live_exact_many($module, settings, memory=None, threads=None, spread=None)\n--\n\n"
             "live_exact's figures for each of `settings` (tuples of its first seven arguments) "
             "on one pool of threads within one memory limit; a refused one's item is its "
             "exception (not raised). spread=False leaves the spins' standard deviation out "
             "(nan), for a third of the work; None is True.");
PyDoc_STRVAR(backward_doc,
             "_live_exact_backward($module, " SETTINGS_SIG
             ", budget=None)\n--\n\nThe backward sweep of the same chain, for tests.");

// Every function shielded: no C++ exception (std::bad_alloc above all, when
// the model's nodes outgrow the memory) leaves the module.
PyMethodDef kFunctions[] = {
    PYX_FUNCTION(live_runs, METH_FASTCALL | METH_KEYWORDS, live_runs_doc),
    PYX_FUNCTION(live_trace, METH_FASTCALL | METH_KEYWORDS, live_trace_doc),
    PYX_FUNCTION(live_exact, METH_FASTCALL | METH_KEYWORDS, live_exact_doc),
    PYX_FUNCTION(live_exact_many, METH_FASTCALL | METH_KEYWORDS, live_exact_many_doc),
    PYX_FUNCTION(_live_exact_backward, METH_FASTCALL | METH_KEYWORDS, backward_doc),
    {nullptr, nullptr, 0, nullptr},
};

// Returns 0 on success and -1 with an error set. What was stored before a failure stays in the
// state, for clear_module to release.
int exec_module(PyObject* module) {
  ModuleState& st = state_of(module);
  st.exact_refused = PyErr_NewException("zelvane_odds.ExactRefused", PyExc_ValueError, nullptr);
  if (!st.exact_refused) return -1;
  // PyModule_AddObjectRef takes a reference of its own, so the one in the state stays owned by the
  // state.
  if (PyModule_AddObjectRef(module, "ExactRefused", st.exact_refused) < 0) return -1;
  if (!add_cancel(module, st.cancel_type, st.cancelled)) return -1;
  // Must come after exact_refused is made, which is its base class.
  st.exact_too_large = PyErr_NewException("zelvane_odds.ExactTooLarge", st.exact_refused, nullptr);
  if (!st.exact_too_large) return -1;
  if (PyModule_AddObjectRef(module, "ExactTooLarge", st.exact_too_large) < 0) return -1;
  // Adds the functions of kRuleFunctions beside those of kFunctions, then the rule tables; the
  // tables are not tried if the functions fail.
  return PyModule_AddFunctions(module, kRuleFunctions) == 0 && add_rule_tables(module) ? 0 : -1;
}

// Shows the garbage collector the references held in the state, so that cycles through these
// classes can be found and freed.
int traverse_module(PyObject* module, visitproc visit, void* arg) {
  Py_VISIT(state_of(module).exact_refused);
  Py_VISIT(state_of(module).exact_too_large);
  Py_VISIT(state_of(module).cancel_type);
  Py_VISIT(state_of(module).cancelled);
  return 0;
}

// Py_CLEAR sets each field to null before letting the object go, so running this a second time,
// from free_module, does nothing more.
int clear_module(PyObject* module) {
  Py_CLEAR(state_of(module).exact_refused);
  Py_CLEAR(state_of(module).exact_too_large);
  Py_CLEAR(state_of(module).cancel_type);
  Py_CLEAR(state_of(module).cancelled);
  return 0;
}

void free_module(void* module) { clear_module(static_cast<PyObject*>(module)); }

// The module is set up in two phases: the interpreter creates it from kDefinition and then calls
// exec_module through this slot.
PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {0, nullptr},
};

// Asking for sizeof(ModuleState) gives each module object a state of its own, so the exception
// classes are not shared through globals.
PyModuleDef kDefinition = {
    PyModuleDef_HEAD_INIT, "zelvane_odds", nullptr,     sizeof(ModuleState), kFunctions, kSlots,
    traverse_module,       clear_module,   free_module,
};

}  // namespace
}  // namespace zelvane::odds

// Hands back the definition, not a finished module; the interpreter makes the module from it.
PyMODINIT_FUNC PyInit_zelvane_odds() { return PyModuleDef_Init(&zelvane::odds::kDefinition); }
