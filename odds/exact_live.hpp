// The live run's odds without sampling: its money model (live_model.hpp)
// solved as the absorbing chain it is.
//
// A state is (balance, best balance, node) in cents. The best balance only
// rises, and only on a hit that brings the balance to it or past it, which
// puts the run at that best balance's entry: balance = best, the starting
// node. So the states group into tiers, one per best balance. Inside a tier
// the moves read d = best - balance and the node alone; the best balance
// only decides where the loss floor cuts, so every tier is a cut-down copy
// of one inner graph over (d, node). That graph is acyclic in the order
// (stake, row, d): a miss raises the row or, on the last row, d; a hit
// below the best raises the stake. The one state that recurs is the entry,
// reached again by a hit that lands exactly on the best balance. One
// backward sweep per tier, from the highest down, gives every value as
// a + c X in the entry's own value X, and then X = a / (1 - c).
//
// The players' figures come from the forward sweep (forward_solver.hpp),
// whose tiers run in parallel; this one stays as its independent check.
#pragma once

#include <cstdint>
#include <functional>

#include "odds/live_model.hpp"

namespace zelvane::odds {

// Why a chain was not solved.
enum class Refusal : std::uint8_t {
  none,
  budget,        // tiers x (inner states + a tier's cost) beyond the budget
  inner_states,  // the inner graph alone beyond kMostInnerStates
  nodes,         // more stakes than the model holds
  stake_stays,   // a hit leaves the stake as it was: the base unit is too small
  interrupted,   // the caller asked to stop
};

// Inner states (d, node) a solve may hold, whatever the budget: their
// graph and values take some two hundred bytes each.
inline constexpr std::uint64_t kMostInnerStates = std::uint64_t{1} << 22;

struct ExactFigures {
  double chance[4];  // by Ending: won, lost, table_limit, tied
  double spins_mean, spins_sd;
  double profit_mean, profit_sd;  // final balance less the starting one
  std::uint64_t states;           // playing states reached, all tiers
  std::uint64_t tiers;            // tiers reached
  std::uint64_t inner_states;     // the inner graph's playing states
};

struct ExactAnswer {
  Refusal refusal = Refusal::none;
  std::uint64_t size =
      0;  // what passed its bound: tiers x inner states (so far), inner states, nodes
  ExactFigures figures{};
};

// `budget` bounds tiers x (inner states + a tier's own cost), checked as
// the inner graph is built, before any tier is solved.
// `interrupted` is asked now and then; true stops the solve.
ExactAnswer solve_exact(const Settings& s, std::uint64_t budget,
                        const std::function<bool()>& interrupted);

}  // namespace zelvane::odds
