// Live run set-up: the refused casino, the settings from the host's form,
// the money amounts, the light wait and the live graph.
#include <span>

#include "common/files.hpp"
#include "rules/levels.hpp"
#include "strategy/live/state.hpp"
#include "strategy/sequence_ops.hpp"

namespace zelvane::live {
namespace {

using pyx::name;

// Shows the error box on a hidden topmost root and ends the host process.
bool refuse_casino(const LiveRun& run) {
  Ref root = bound<"tk", "Tk">(run);
  if (!method<"withdraw">(root) || !method<"attributes">(root, name<"-topmost">(), Py_True)) {
    return false;
  }
  Ref message =
      Ref::steal(PyUnicode_FromFormat("The Zelvane strategy does not work on %S yet.", run.casino));
  Ref showerror = pyx::getattr<"messagebox">(run.module);
  showerror = showerror ? pyx::getattr<"showerror">(showerror.get()) : Ref();
  if (!call_with_keyword(showerror, {name<"Zelvane">(), message}, name<"parent">(), root)) {
    return false;
  }
  if (!pause(run, integer(1)) || !method<"destroy">(root)) return false;
  return static_cast<bool>(bound<"os", "_exit">(run, integer(0)));
}

Ref join_path(const LiveRun& run, Obj head, PyObject* tail) {
  Ref path = pyx::getattr<"os">(run.module);
  path = path ? pyx::getattr<"path">(path.get()) : Ref();
  return method<"join">(path, head, tail);
}

// open(path, "w").close(): each set of form data serves one run only.
bool empty_file(PyObject* path) {
  return pyx::with_file(path, "w", [](PyObject*) { return true; });
}

Ref read_form(const LiveRun& run, PyObject* path) {
  return method<"read_data_from_file">(run.module, path);
}

// int(process_data(data)[index])
Ref setting(const LiveRun& run, PyObject* data, Py_ssize_t index) {
  Ref pair = method<"process_data">(run.module, data);
  Ref value = pair ? item_at(pair.get(), index) : Ref();
  return value ? Ref::steal(PyNumber_Long(value.get())) : Ref();
}

// The settings pair from the form data file, polling every 0.1 s until the
// host has written it. The first read empties the file whatever it found, and
// so does a later read that finds data: no set of form data serves two runs.
Ref settings_from_form(const LiveRun& run) {
  Ref appdata = bound<"os", "getenv">(run, name<"APPDATA">());
  Ref folder = appdata ? join_path(run, appdata, name<"Orvane_Roulette">()) : Ref();
  Ref makedirs = folder ? pyx::getattr<"os">(run.module) : Ref();
  makedirs = makedirs ? pyx::getattr<"makedirs">(makedirs.get()) : Ref();
  if (!call_with_keyword(makedirs, {folder}, name<"exist_ok">(), Py_True)) return Ref();
  Ref path = join_path(run, folder, name<"form_data.txt">());
  Ref data = path ? read_form(run, path.get()) : Ref();
  if (!data || !empty_file(path.get())) return Ref();
  while (data.get() == Py_None) {
    if (!pause(run, real(0.1))) return Ref();
    data = read_form(run, path.get());
    if (!data || (data.get() != Py_None && !empty_file(path.get()))) return Ref();
  }
  Ref corners = setting(run, data.get(), 0);
  Ref coverage = corners ? setting(run, data.get(), 1) : Ref();
  if (!coverage) return coverage;
  return list_of({corners, coverage});
}

// The allowed value that `value` equals, 0 when none does, -1 on error.
long match(PyObject* value, std::span<const long> allowed) {
  for (long candidate : allowed) {
    int equal = compare(value, integer(candidate), Py_EQ);
    if (equal != 0) return equal < 0 ? -1 : candidate;
  }
  return 0;
}

// Refuses settings the run cannot play before anything touches the table: a
// bad count or coverage leaves positions unchosen, a base unit of 0 divides
// by zero at level 7 with chips on the table.
bool check_settings(LiveRun& run, PyObject* corners, PyObject* coverage) {
  run.starting_no = match(corners, kStartingCounts);
  if (run.starting_no < 0) return false;
  if (run.starting_no == 0) {
    PyErr_Format(PyExc_ValueError, "starting corner count must be 1, 2 or 3, not %R", corners);
    return false;
  }
  run.ending_splits = match(coverage, kCoverages);
  if (run.ending_splits < 0) return false;
  if (run.ending_splits == 0) {
    PyErr_Format(PyExc_ValueError, "number coverage must be 26, 28 or 30, not %R", coverage);
    return false;
  }
  int positive = compare(run.base_unit, integer(0), Py_GT);
  if (positive < 0) return false;
  if (!positive) {
    PyErr_Format(PyExc_ValueError, "base unit must be above 0, not %R", run.base_unit);
    return false;
  }
  return true;
}

bool take_settings(LiveRun& run, PyObject* number) {
  int from_form = compare(number, integer(0), Py_EQ);
  if (from_form < 0) return false;
  Ref settings = from_form ? settings_from_form(run) : Ref::borrow(number);
  if (!settings) return false;
  run.starting_corners = item_at(settings.get(), 0);
  if (!run.starting_corners) return false;
  Ref coverage = item_at(settings.get(), 1);
  return coverage && check_settings(run, run.starting_corners.get(), coverage.get());
}

bool fix_money(LiveRun& run, PyObject* initial_balance, PyObject* goal, PyObject* max_loss) {
  run.initial_balance = r2(initial_balance);
  if (!run.initial_balance) return false;
  run.balance = Ref::borrow(run.initial_balance.get());
  run.last_balance = Ref::borrow(run.initial_balance.get());
  // One step per statement, returning at its failure (state.hpp).
  run.max_loss = r2(max_loss);
  if (!run.max_loss) return false;
  run.goal = r2(goal);
  if (!run.goal) return false;
  run.level = Ref::borrow(run.starting_corners.get());
  run.level_no = run.starting_no;
  Ref stake = mul(run.level, run.base_unit);
  if (!stake) return false;
  run.bet_amount = r2(stake);
  return static_cast<bool>(run.bet_amount);
}

bool make_lists(LiveRun& run) {
  for (Ref* list : {&run.results, &run.spins, &run.balances, &run.corners, &run.splits,
                    &run.winning_corners, &run.winning_numbers}) {
    *list = Ref::steal(PyList_New(0));
    if (!*list) return false;
  }
  return true;
}

// Mutes the table once and speaks the host's message twice while the table
// is reported light.
bool wait_while_light(const LiveRun& run) {
  bool mute_called = false;
  bool message_told = false;
  for (;;) {
    int light = truth(at_table<"is_light">(run));
    if (light <= 0) return light == 0;
    if (!mute_called) {
      if (!at_table<"mute">(run)) return false;
      mute_called = true;
    }
    if (!message_told) {
      if (!host<"speak_message">(run) || !pause(run, integer(7)) || !host<"speak_message">(run)) {
        return false;
      }
      message_told = true;
    }
  }
}

bool open_graph(LiveRun& run) {
  int wanted = truth(run.live_stats);
  if (wanted <= 0) return wanted == 0;
  Ref cls = pyx::getattr<"Live_Graph">(run.module);
  cls = cls ? pyx::getattr<"LiveGraph">(cls.get()) : Ref();
  if (!cls) return false;
  PyObject* title = name<"Live Stats">();
  PyObject* icon = name<"assets/Merovan_logo.ico">();
  if (!title || !icon || !name<"Zelvane">()) return false;
  run.live_graph = pyx::call(cls.get(), title, name<"Zelvane">(), icon, run.initial_balance.get());
  if (!run.live_graph) return false;
  Ref spins = pyx::int_list({0});
  Ref balances = list_of({run.initial_balance});
  return method<"update_graph">(run.live_graph, name<"Zelvane">(), spins, balances, integer(0)) &&
         method<"keep_alive">(run.live_graph);
}

}  // namespace

SetUp set_up(LiveRun& run, PyObject* initial_balance, PyObject* goal, PyObject* max_loss,
             PyObject* number) {
  int refused = compare(run.casino, name<"Stake_us">(), Py_EQ);
  if (refused < 0) return SetUp::failed;
  if (refused) return refuse_casino(run) ? SetUp::process_ended : SetUp::failed;
  if (!take_settings(run, number)) return SetUp::failed;
  run.start = bound<"time", "time">(run);
  bool ok = run.start && fix_money(run, initial_balance, goal, max_loss) && make_lists(run) &&
            wait_while_light(run) && open_graph(run);
  return ok ? SetUp::ready : SetUp::failed;
}

}  // namespace zelvane::live
