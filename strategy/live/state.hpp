// The state of one live run, shared by its phases, and the small helpers the
// phases use to reach the interpreter and the host.
//
// Error flow as everywhere (common/README.md): each step that can fail or
// run code of the interpreter is checked where it is taken, and the phase
// returns false (or -1) at once, the interpreter's error set. A host call
// whose argument is such a step looks its operation up first, as the
// interpreter would, then takes the step, then calls (`operation`, `call`).
#pragma once

#include <array>
#include <initializer_list>

#include "common/call.hpp"
#include "common/numbers.hpp"
#include "rules/interpreter.hpp"
#include "rules/levels.hpp"

namespace zelvane::live {

using pyx::Ref;

using pyx::numbers::add;
using pyx::numbers::compare;
using pyx::numbers::contains;
using pyx::numbers::div;
using pyx::numbers::integer;
using pyx::numbers::mul;
using pyx::numbers::Obj;
using pyx::numbers::r2;
using pyx::numbers::real;
using pyx::numbers::rem;
using pyx::numbers::sub;
using pyx::numbers::truth;
using namespace zelvane::rules;

// [items...] as a new list; null when an item is null.
inline Ref list_of(std::initializer_list<Obj> items) {
  for (Obj item : items) {
    if (!item.p) return Ref();
  }
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
  if (!list) return list;
  Py_ssize_t i = 0;
  for (Obj item : items) {
    Py_INCREF(item.p);
    PyList_SET_ITEM(list.get(), i++, item.p);
  }
  return list;
}

// callable(*args, key=value)
inline Ref call_with_keyword(Obj callable, std::initializer_list<Obj> args, PyObject* key,
                             Obj value) {
  if (!callable.p || !key || !value.p) return Ref();
  std::array<PyObject*, 16> argv{};
  std::size_t n = 0;
  for (Obj a : args) {
    if (!a.p) return Ref();
    argv[n++] = a.p;
  }
  argv[n] = value.p;
  Ref kwnames = Ref::steal(PyTuple_Pack(1, key));
  if (!kwnames) return kwnames;
  return Ref::steal(PyObject_Vectorcall(callable.p, argv.data(), n, kwnames.get()));
}

// print(f"{prefix}{value}")
inline bool say(const char* prefix, Obj value) {
  if (!value.p) return false;
  Ref line = pyx::concat_str(prefix, value.p);
  return line && pyx::print(line.get());
}

// Values local to one call of Zelvane_Strategy. Arguments are borrowed for
// the call; everything else is owned here and dropped when the call ends.
struct LiveRun {
  PyObject* module = nullptr;
  PyObject* casino = nullptr;
  PyObject* table = nullptr;
  PyObject* currency = nullptr;
  PyObject* base_unit = nullptr;
  PyObject* to_addr = nullptr;
  PyObject* version = nullptr;
  PyObject* live_stats = nullptr;

  // Settings. The level keeps the type of the starting count; `level_no` is
  // its value, used to pick the level's rules.
  Ref starting_corners;
  long starting_no = 0;
  long ending_splits = 0;
  Ref level;
  long level_no = 0;

  // Money, rounded to cents as it changes.
  Ref initial_balance, goal, max_loss, balance, last_balance, bet_amount;

  Ref start;  // time.time() at set-up
  long spin = 1;
  Ref results, spins, balances;
  Ref result;  // the last winning number read
  Ref live_graph;
  bool just_start = true;
  bool gate_open = false;  // the betting gate of the current pass
  bool win = false, loss = false;
  // The last pass settled a loss: a level above the start was reached and
  // its new position is still to be chosen.
  bool level_rose = false;

  // Positions: the chosen corners and splits in order of choice, the flat
  // number lists built from them and the candidate splits.
  std::array<Ref, kMostCorners> chosen_corners;
  std::array<Ref, kMostSplits> chosen_splits;
  Ref winning_corners, corners, possible_splits, splits, winning_numbers;
};

// `self.<M>(*args)`, looked up now; also a sibling function of the module,
// called as `method<"process_data">(run.module, data)`.
template <pyx::Lit M, typename... A>
Ref method(Obj self, const A&... args) {
  if (!self.p || (... || !Obj(args).p)) return Ref();
  return pyx::call_method<M>(self.p, Obj(args).p...);
}

// `module.<Owner>.<M>`, looked up now: a module bound at load (`time`,
// `os`, ...) and then its member.
template <pyx::Lit Owner, pyx::Lit M>
Ref operation(const LiveRun& run) {
  Ref owner = pyx::getattr<Owner>(run.module);
  if (!owner) return owner;
  return pyx::getattr<M>(owner.get());
}

// `op(*args)`; null, nothing called, when the operation or an argument is
// (a step before failed).
template <typename... A>
Ref call(Obj op, const A&... args) {
  if (!op.p || (... || !Obj(args).p)) return Ref();
  return pyx::call(op.p, Obj(args).p...);
}

// `module.<Owner>.<M>(*args)`, looked up now, for arguments already worked
// out; nothing is looked up when one of them failed.
template <pyx::Lit Owner, pyx::Lit M, typename... A>
Ref bound(const LiveRun& run, const A&... args) {
  if ((... || !Obj(args).p)) return Ref();
  Ref op = operation<Owner, M>(run);
  if (!op) return op;
  return call(op, args...);
}

// The host's operation `Merovan.<Op>`, looked up now.
template <pyx::Lit Op>
Ref host_operation(const LiveRun& run) {
  return operation<"Merovan", Op>(run);
}

// `Merovan.<Op>(*args)`, the host module and its operation looked up now.
template <pyx::Lit Op, typename... A>
Ref host(const LiveRun& run, const A&... args) {
  return bound<"Merovan", Op>(run, args...);
}

// A table operation: `Merovan.<Op>(casino, table, *args)`.
template <pyx::Lit Op, typename... A>
Ref at_table(const LiveRun& run, const A&... args) {
  return host<Op>(run, run.casino, run.table, args...);
}

// The same with the operation looked up before: `op(casino, table, *args)`.
template <typename... A>
Ref call_at_table(const LiveRun& run, Obj op, const A&... args) {
  return call(op, run.casino, run.table, args...);
}

// The graph window, for a run whose `liveStats` turned true after set-up
// found it false: then there is no window, and the error says so.
inline PyObject* graph(const LiveRun& run) {
  if (!run.live_graph) {
    PyErr_SetString(PyExc_UnboundLocalError,
                    "cannot access local variable 'live_graph' where it is not associated with a "
                    "value");
  }
  return run.live_graph.get();
}

// time.sleep(seconds) through the module's `time`.
inline bool pause(const LiveRun& run, Obj seconds) {
  return static_cast<bool>(bound<"time", "sleep">(run, seconds));
}

// The phases, in the order a run goes through them; each returns false with
// the interpreter's error set.
enum class SetUp { ready, process_ended, failed };
SetUp set_up(LiveRun& run, PyObject* initial_balance, PyObject* goal, PyObject* max_loss,
             PyObject* number);       // setup.cpp
bool play(LiveRun& run);              // loop.cpp
bool choose_positions(LiveRun& run);  // choice.cpp
bool place_bets(LiveRun& run);        // placement.cpp
bool settle(LiveRun& run);            // settlement.cpp
bool report(LiveRun& run);            // report.cpp

// max_bets(casino, table)[kCornerMaximumItem], asked now (loop.cpp).
Ref corner_maximum(const LiveRun& run);

// The run as the stop rules read it (rules/stops.hpp), shared by the loop
// test and the report's label.
struct LiveStops : rules::InterpreterTests {
  using Math = rules::InterpreterMath;
  const LiveRun& run;
  PyObject* balance() const { return run.balance.get(); }
  PyObject* initial_balance() const { return run.initial_balance.get(); }
  Ref loss_floor() const {
    return rules::loss_floor<Math>(run.initial_balance, run.max_loss, run.bet_amount);
  }
  Ref goal_line() const { return rules::goal_line<Math>(run.initial_balance, run.goal); }
  Ref corner_share() const { return rules::corner_share<Math>(run.bet_amount); }
  Ref corner_maximum() const { return live::corner_maximum(run); }
};

}  // namespace zelvane::live
