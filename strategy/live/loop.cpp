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
  // One step per statement, returning at its failure (state.hpp).
  PyObject* window = graph(run);
  if (!window) return false;
  Ref stake = r2(run.bet_amount);
  if (!stake) return false;
  if (!method<"update_graph">(window, name<"Zelvane">(), run.spins, run.balances, stake)) {
    return false;
  }
  return static_cast<bool>(method<"keep_alive">(graph(run)));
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

Ref corner_maximum(const LiveRun& run) {
  Ref maxima = at_table<"max_bets">(run);
  return maxima ? item_at(maxima.get(), kCornerMaximumItem) : Ref();
}

bool play(LiveRun& run) {
  for (;;) {
    int more = rules::keep_playing(LiveStops{{}, run});
    if (more <= 0) return more == 0;
    if (!play_pass(run)) return false;
  }
}

}  // namespace zelvane::live
