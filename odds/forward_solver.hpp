// The live run's chain (exact_live.hpp) solved forward, tier by tier: each
// tier pushes the chance of its entry through the inner graph into its
// ends, its returns to its own entry and its raises to higher tiers. No
// tier's pass reads another's, so the passes run in any order on any
// thread; one cheap pass up the tiers then joins them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "odds/exact_live.hpp"
#include "odds/tier_graph.hpp"

namespace zelvane::odds {

// The chance of a state and the first two moments of the spins played to
// reach it, or (means only) the chance alone.
struct Moments {
  double m0, m1, m2;
};

// One tier's pass, per unit of chance at its entry.
struct TierExit {
  Moments back{};  // back at its own entry
  Moments ends{};  // every end of the run from the tier
  double outcome[4] = {0, 0, 0, 0};
  double spins = 0;                // means only: expected spins before leaving the tier
  double stops = 0;                // ends inside the tier (not at the goal)
  double profit = 0, profit2 = 0;  // cents
  std::uint64_t states = 0;
  std::vector<std::pair<std::uint32_t, Moments>> raises;  // (tier, chance)
};

struct SolveOptions {
  bool spread = true;  // the spins' standard deviation (three times the work)
  bool goal_curve = false;
  bool distribution = false;
};

// The chance of each final balance by ending: dense over cents from `low`.
struct Distribution {
  std::int64_t low = 0;
  std::size_t width = 0;
  std::array<std::vector<double>, 4> by_ending;
};

struct ForwardAnswer {
  ExactFigures figures{};
  std::vector<std::pair<std::int64_t, double>>
      goal_curve;  // (goal in cents, chance of reaching it)
  Distribution distribution;
};

// What a pass reads besides the graph: the model for the stops' labels.
struct TierSweep {
  const TierGraph& g;
  const LiveModel& model;
  SolveOptions options;

  // Entries of scratch a pass needs, all zero before and after.
  std::size_t scratch() const { return g.size() + 2 + g.most_raise; }
  std::size_t scratch_bytes() const {
    return scratch() * (options.spread ? sizeof(Moments) : sizeof(double));
  }
  std::size_t distribution_width() const {
    const auto highest = static_cast<std::int64_t>(g.tiers - 1 + g.most_raise) * g.step;
    return static_cast<std::size_t>(g.deepest + highest + 1);
  }
  // One tier; false if `stop` was raised during it.
  bool pass(std::uint64_t t, void* scratch, TierExit& out, const std::atomic<bool>& stop) const;
  // The final balances of one tier's ends, each chance times `weight`,
  // into `into` (distribution_width() cents from the lowest balance).
  bool ends(std::uint64_t t, double weight, double* scratch, Distribution& into,
            const std::atomic<bool>& stop) const;
  // The tiers joined, from the bottom up; `weights` gets each tier's
  // expected entries.
  ForwardAnswer join(const std::vector<TierExit>& exits, std::vector<double>& weights) const;
};

}  // namespace zelvane::odds
