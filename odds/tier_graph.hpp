// The inner graph that every tier of the live run's chain shares (see
// exact_live.hpp for the tiers), built for a forward sweep: states in sweep
// order, each with its three moves' targets and the first tier it plays in.
//
// A target is an inner state (< n), the sink n (a move of chance 0), or
// n + 1 + k: a hit that reaches the best balance and raises it by k tier
// steps (k = 0: back at the tier's own entry).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "odds/live_model.hpp"
#include "odds/spin_moves.hpp"

namespace zelvane::odds {

struct TierState {
  std::array<std::uint32_t, kMoves> to;
  std::uint32_t first_tier;  // the least tier in which it plays; `tiers` if none
};

struct TierGraph {
  std::vector<TierState> states;                  // sweep order; the tier's entry first
  std::vector<std::uint8_t> chances;              // per state, its row in `moves`
  std::vector<std::array<double, kMoves>> moves;  // the move chances of each kind of node
  std::vector<std::int64_t> d;                    // best balance less the state's balance
  std::vector<NodeIndex> node;
  std::int64_t initial = 0;       // the first tier's best balance, cents
  std::int64_t step = 1;          // cents between tiers
  std::uint64_t tiers = 0;        // tiers on the grid up to the goal
  std::uint32_t most_raise = 0;   // the largest k of a raise
  std::uint64_t playing = 0;      // states that play in the top tier
  std::uint64_t tier_states = 0;  // states that may play, summed over the tiers
  std::uint64_t raise_kinds = 0;  // distinct raises k > 0
  std::int64_t deepest = 0;       // the largest d

  std::size_t size() const { return states.size(); }
  // Memory the graph holds.
  std::size_t bytes() const;
};

enum class BuildEnd : std::uint8_t { built, memory, nodes, stake_stays, interrupted };

// What a build may use: `resize(bytes)` asks for that much more memory
// (true: granted) or gives some back (a negative change, always granted);
// `interrupted()` is asked now and then.
struct BuildHooks {
  std::function<bool(std::int64_t)> resize;
  std::function<bool()> interrupted;
};

// Every (d, node) a run reaches inside the tier whose best balance is the
// highest below the goal; the lower tiers cut it further. `held` counts the
// memory granted through the hooks: on `built`, what the graph keeps; on
// any other end, what the caller gives back.
BuildEnd build_tier_graph(LiveModel& model, const BuildHooks& hooks, TierGraph& g,
                          std::size_t& held);

}  // namespace zelvane::odds
