// The live run's loop: the stop test before every pass, the order of one
// pass, the first pass's intake of the table's history, and the graph point
// recorded before chips are placed.
#include "strategy/live/state.hpp"
#include "strategy/sequence_ops.hpp"

namespace zelvane::live {
namespace {

using pyx::name;

constexpr int kTableResults = 13;     // results read back from the table's board
constexpr int kRandomHistory = 1300;  // random numbers behind them

// 1 while the run goes on, 0 when a stop rule holds, -1 on error.
int keep_playing(const LiveRun& run) {
  int above_floor = compare(run.balance, loss_floor(run), Py_GE);
  if (above_floor <= 0) return above_floor;
  int below_goal = compare(run.balance, goal_line(run), Py_LT);
  if (below_goal <= 0) return below_goal;
  Ref share = corner_share(run);
  return share ? compare(share, corner_maximum(run), Py_LE) : -1;
}

bool append(const Ref& list, Obj item) { return item.p && PyList_Append(list.get(), item.p) == 0; }

// [item] + list, as a new list.
Ref prepend(Obj item, const Ref& list) {
  if (!item.p) return Ref();
  Ref head = list_of({item});
  return add(head, list);
}

// The first pass's history: the table's latest results, newest first, and
// random numbers behind them. 0 when the betting window is closed and
// nothing was read.
int take_in_history(LiveRun& run) {
  int open = truth(at_table<"can_I_bet">(run));
  if (open <= 0) return open;
  for (long i = 1; i <= kTableResults; ++i) {
    run.result = at_table<"result_check">(run, integer(i));
    if (!append(run.results, run.result)) return -1;
  }
  if (!at_table<"bet_time_closed">(run)) return -1;
  open = truth(at_table<"can_I_bet">(run));
  if (open < 0) return -1;
  if (open) {
    run.result = at_table<"result_check">(run, integer(1));
    run.results = prepend(run.result, run.results);
    if (!run.results) return -1;
  }
  Ref history = Ref::steal(PySequence_List(run.results.get()));
  if (!history) return -1;
  for (int i = 0; i < kRandomHistory; ++i) {
    if (!append(history, bound<"random", "randint">(run, integer(0), integer(36)))) return -1;
  }
  run.results = std::move(history);
  return 1;
}

// The graph point of this pass: settled spins so far and the balance.
bool record_point(const LiveRun& run) {
  if (!append(run.spins, integer(run.spin - 1)) || !append(run.balances, run.balance)) {
    return false;
  }
  if (run.just_start) return true;  // set-up drew the first point
  int shown = truth(run.live_stats);
  if (shown <= 0) return shown == 0;
  // The window first, then the stake: each step runs only when the one
  // before it succeeded, in the order the interpreter evaluates the call.
  PyObject* window = graph(run);
  Ref stake = window ? r2(run.bet_amount) : Ref();
  return method<"update_graph">(window, name<"Zelvane">(), run.spins, run.balances, stake) &&
         method<"keep_alive">(graph(run));
}

bool play_pass(LiveRun& run) {
  if (run.just_start) {
    int taken = take_in_history(run);
    if (taken < 0) return false;
    // Nothing to choose from yet: try the whole intake again next pass.
    if (taken == 0) return pause(run, integer(1));
  }
  if (!choose_positions(run)) return false;
  int open = truth(at_table<"can_I_bet">(run));
  if (open < 0) return false;
  run.gate_open = open;
  if (run.gate_open && (!record_point(run) || !place_bets(run))) return false;
  if (!settle(run)) return false;
  run.just_start = false;
  return true;
}

}  // namespace

Ref loss_floor(const LiveRun& run) {
  Ref floor = sub(run.initial_balance, run.max_loss);
  Ref stake = floor ? r2(run.bet_amount) : Ref();
  return add(floor, stake);
}

Ref goal_line(const LiveRun& run) { return add(run.initial_balance, run.goal); }

Ref corner_share(const LiveRun& run) { return r2(div(run.bet_amount, integer(kMostCorners))); }

Ref corner_maximum(const LiveRun& run) {
  Ref maxima = at_table<"max_bets">(run);
  return maxima ? item_at(maxima.get(), 3) : Ref();
}

bool play(LiveRun& run) {
  for (;;) {
    int more = keep_playing(run);
    if (more <= 0) return more == 0;
    if (!play_pass(run)) return false;
  }
}

}  // namespace zelvane::live
