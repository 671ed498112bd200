/*
 * Solves the run's chain by pushing chance forward. pass() puts one unit at a tier's entry,
 * carries it through the states in index order and records where it leaves: at stops, back at the
 * entry, in raises or past the goal. join() then walks the tiers upward, scales each record by how
 * often its entry is visited and totals the figures. The weights it yields are what ends() takes
 * to spread a tier's final balances over cents. Graph and model are read-only here; scratch and
 * results are the caller's.
 */
#include "odds/forward_solver.hpp"

#include <algorithm>
#include <cmath>

namespace zelvane::odds {
namespace {

constexpr std::size_t kWon = static_cast<std::size_t>(Ending::won);
// States between looks at the stop flag inside one pass.
constexpr std::size_t kStatesPerCheck = std::size_t{1} << 18;

Moments operator*(double p, Moments m) { return {p * m.m0, p * m.m1, p * m.m2}; }
// Moments are weighted by chance, not divided by it, so the ways into one state simply add up.
Moments& operator+=(Moments& a, Moments b) {
  a.m0 += b.m0;
  a.m1 += b.m1;
  a.m2 += b.m2;
  return a;
}
// The moments one spin later.
Moments spun(Moments m) { return {m.m0, m.m1 + m.m0, m.m2 + 2 * m.m1 + m.m0}; }
// The two overloads let the pass test either kind of mass for zero with the same code.
double chance(Moments m) { return m.m0; }
double chance(double m) { return m; }

// The pass for either kind of mass: `Mass` the moments, or the chance alone.
template <typename Mass>
bool pass_of(const TierSweep& w, std::uint64_t t, Mass* buf, TierExit& o,
             const std::atomic<bool>& stop) {
  const TierGraph& g = w.g;
  // Scratch holds the n states, then slot n, then one slot per raise of k steps at n + 1 + k.
  const std::size_t n = g.size();
  const std::int64_t best = g.initial + static_cast<std::int64_t>(t) * g.step;
  Moments ends{};
  double spins = 0;
  std::uint64_t states = 0;
  if constexpr (std::is_same_v<Mass, Moments>) {
    buf[0] = Moments{1, 0, 0};
  } else {
    buf[0] = 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // The first look comes at state 262143, so a smaller graph runs through without one.
    if (i % kStatesPerCheck == kStatesPerCheck - 1 && stop.load(std::memory_order_relaxed))
      return false;
    const Mass m = buf[i];
    if (chance(m) == 0) continue;
    // Emptied as soon as it is read, so that a finished pass hands back zeroed scratch. A move
    // must therefore lead to a later slot: mass pushed to an earlier one would be missed.
    buf[i] = Mass{};
    const TierState& s = g.states[i];
    if (s.first_tier > t) {
      // A stop, labelled by the model's own rules.
      const std::int64_t balance = best - g.d[i];
      // The level can be 0 because the stop rules read the balance, the node and the model's own
      // lines, not the level.
      const LiveModel::State at{balance, best, 0, g.node[i], {}, {}};
      const double p = chance(m);
      const auto profit = static_cast<double>(balance - g.initial);
      o.outcome[static_cast<std::size_t>(w.model.ending(at))] += p;
      o.stops += p;
      o.profit += p * profit;
      o.profit2 += p * profit * profit;
      if constexpr (std::is_same_v<Mass, Moments>) ends += m;
      continue;
    }
    ++states;
    const auto& p = g.moves[g.chances[i]];
    if constexpr (std::is_same_v<Mass, Moments>) {
      // The spin is counted before the mass splits, so what reaches a stop already includes the
      // spin that led there.
      const Moments next = spun(m);
      for (std::size_t mv = 0; mv < kMoves; ++mv) buf[s.to[mv]] += p[mv] * next;
    } else {
      // A playing state costs one spin per visit, so the visit chances add up to the expected
      // spins.
      spins += m;
      for (std::size_t mv = 0; mv < kMoves; ++mv) buf[s.to[mv]] += p[mv] * m;
    }
  }
  // Slot n is neither a state nor a raise: whatever lands there is dropped.
  buf[n] = Mass{};
  for (std::uint32_t k = 0; k <= g.most_raise; ++k) {
    Mass& a = buf[n + 1 + k];
    if (chance(a) == 0) continue;
    Moments as{};
    if constexpr (std::is_same_v<Mass, Moments>) {
      as = a;
    } else {
      as.m0 = a;
    }
    // With 5 tiers and t = 3, k = 0 is a return to the entry, k = 1 a raise to tier 4, and k = 2
    // passes the top tier and wins.
    if (k == 0) {
      o.back = as;
    } else if (t + k >= g.tiers) {
      // The entry balance is initial + t steps, so the profit after the raise is t + k steps.
      const auto profit = static_cast<double>((t + k) * static_cast<std::uint64_t>(g.step));
      o.outcome[kWon] += as.m0;
      o.profit += as.m0 * profit;
      o.profit2 += as.m0 * profit * profit;
      ends += as;
    } else {
      o.raises.emplace_back(static_cast<std::uint32_t>(t + k), as);
    }
    a = Mass{};
  }
  o.ends = ends;
  o.spins = spins;
  o.states = states;
  return true;
}

}  // namespace

// `out` is added to, so it must come in fresh. The scratch is read as Moments or double according
// to options.spread, the choice scratch_bytes() sizes it by.
bool TierSweep::pass(std::uint64_t t, void* scratch, TierExit& out,
                     const std::atomic<bool>& stop) const {
  return options.spread ? pass_of(*this, t, static_cast<Moments*>(scratch), out, stop)
                        : pass_of(*this, t, static_cast<double*>(scratch), out, stop);
}

// `into` must already have its low balance and its vectors sized, and threads must not share it,
// since the chances are added in place.
bool TierSweep::ends(std::uint64_t t, double weight, double* buf, Distribution& into,
                     const std::atomic<bool>& stop) const {
  const std::size_t n = g.size();
  const std::int64_t best = g.initial + static_cast<std::int64_t>(t) * g.step;
  buf[0] = weight;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % kStatesPerCheck == kStatesPerCheck - 1 && stop.load(std::memory_order_relaxed))
      return false;
    const double m = buf[i];
    if (m == 0) continue;
    buf[i] = 0;
    const TierState& s = g.states[i];
    if (s.first_tier > t) {
      const std::int64_t balance = best - g.d[i];
      const LiveModel::State at{balance, best, 0, g.node[i], {}, {}};
      into.by_ending[static_cast<std::size_t>(model.ending(at))]
                    [static_cast<std::size_t>(balance - into.low)] += m;
      continue;
    }
    const auto& p = g.moves[g.chances[i]];
    for (std::size_t mv = 0; mv < kMoves; ++mv) buf[s.to[mv]] += p[mv] * m;
  }
  buf[n] = 0;
  // Returns and raises to other tiers are cleared uncounted: `weight` already includes the repeat
  // visits, and the higher tiers have weights of their own.
  for (std::uint32_t k = 0; k <= g.most_raise; ++k) {
    double& a = buf[n + 1 + k];
    if (k > 0 && t + k >= g.tiers && a != 0) {
      const std::int64_t balance = best + static_cast<std::int64_t>(k) * g.step;
      into.by_ending[kWon][static_cast<std::size_t>(balance - into.low)] += a;
    }
    a = 0;
  }
  return true;
}

// Raises lead upward, so in[t] is complete when the loop gets to t.
ForwardAnswer TierSweep::join(const std::vector<TierExit>& exits,
                              std::vector<double>& weights) const {
  ForwardAnswer answer;
  ExactFigures& f = answer.figures;
  const std::uint64_t tiers = g.tiers;
  std::vector<Moments> in(tiers, Moments{});
  in[0] = {1, 0, 0};
  weights.assign(tiers, 0.0);
  double spins = 0, spins2 = 0, profit = 0, profit2 = 0;
  // The chance that the best balance ends at each tier's, and at each
  // balance past the goal (by raise from the goal's last tier).
  std::vector<double> highest(options.goal_curve ? tiers : 0, 0.0);
  for (std::size_t t = 0; t < tiers; ++t) {
    const Moments entered = in[t];
    if (entered.m0 == 0) continue;
    ++f.tiers;
    const TierExit& o = exits[t];
    f.states += o.states;
    // Returns to the entry repeat geometrically: D = 1 - back, and the
    // spins' moments carried through them.
    const double D = 1 - o.back.m0, R1 = o.back.m1, R2 = o.back.m2 - o.back.m1;
    // A return chance of 0.25 gives D = 0.75, hence 4/3 visits for each arrival.
    const double visits = entered.m0 / D;
    weights[t] = visits;
    // With e and back as generating functions in the spins, this takes e / (1 - back) and its
    // first two derivatives at 1. Those give factorial moments, hence m2 - m1 going in and + f1
    // coming out. The result is then combined with the spins played before arrival, as a sum of
    // independent counts.
    auto carry = [&](Moments e) {
      const double f0 = e.m0 / D;
      const double f1 = e.m1 / D + e.m0 * R1 / (D * D);
      const double f2 = (e.m2 - e.m1) / D + 2 * e.m1 * R1 / (D * D) + e.m0 * R2 / (D * D) +
                        2 * e.m0 * R1 * R1 / (D * D * D) + f1;
      return Moments{entered.m0 * f0, entered.m1 * f0 + entered.m0 * f1,
                     entered.m2 * f0 + 2 * entered.m1 * f1 + entered.m0 * f2};
    };
    if (options.spread) {
      const Moments end = carry(o.ends);
      spins += end.m1;
      spins2 += end.m2;
    } else {
      spins += visits * o.spins;
    }
    for (std::size_t q = 0; q < 4; ++q) f.chance[q] += visits * o.outcome[q];
    profit += visits * o.profit;
    profit2 += visits * o.profit2;
    for (const auto& [to, e] : o.raises)
      in[to] += options.spread ? carry(e) : Moments{visits * e.m0, 0, 0};
    if (options.goal_curve) {
      highest[t] += visits * o.stops;
    }
  }
  f.spins_mean = spins;
  // Rounding can push a variance near zero slightly below it; the max keeps the root from giving
  // NaN, which here means that no spread was asked for.
  f.spins_sd = options.spread ? std::sqrt(std::max(0.0, spins2 - spins * spins)) : NAN;
  f.profit_mean = profit / 100;
  f.profit_sd = std::sqrt(std::max(0.0, profit2 - profit * profit)) / 100;
  f.inner_states = g.playing;
  if (options.goal_curve) {
    // The chance of reaching each tier's best balance is the chance that
    // the highest one is at least that: summed from the top down, so that
    // small chances keep their digits.
    double above = f.chance[kWon];
    std::vector<std::pair<std::int64_t, double>> curve;
    // Tier 0 is left out, as its best balance is the starting one. If 0.1 win and 0.05 end with
    // the top tier as their best, that tier is reached with chance 0.15.
    for (std::size_t t = tiers; t-- > 1;) {
      if (in[t].m0 == 0) continue;
      above += highest[t];
      curve.emplace_back(g.initial + static_cast<std::int64_t>(t) * g.step, above);
    }
    std::reverse(curve.begin(), curve.end());
    // Each best balance as the goal that reaches it: the highest goal in
    // cents whose line is that balance or below, when it is above the
    // previous one's.
    std::int64_t below = g.initial;
    for (const auto& [line, p] : curve) {
      auto line_of = [&](std::int64_t goal) { return model.goal_line_of(real(amount_of(goal))); };
      // The plain difference is the first guess; rounding in the goal line can put it above the
      // balance, so it steps down cent by cent.
      std::int64_t goal = line - g.initial;
      while (goal > 0 && line_of(goal) > line) --goal;
      if (goal > 0 && line_of(goal) > below) answer.goal_curve.emplace_back(goal, p);
      // Moves on even when no goal was added, so the next balance is compared with this one.
      below = line;
    }
  }
  // The distribution is left empty: it takes ends() on each tier with the weights found here.
  return answer;
}

}  // namespace zelvane::odds
