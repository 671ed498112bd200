#include "odds/exact_live.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "odds/spin_moves.hpp"

namespace zelvane::odds {
namespace {

constexpr std::int64_t kNever = INT64_MAX;  // a best balance no tier reaches

// A move's end: an inner state (>= 0), or a hit that reaches the best
// balance, raising it by u cents (u = 0: back at the tier's entry), coded
// as -(u + 1).
using Target = std::int64_t;
constexpr Target raise_target(std::int64_t u) { return -(u + 1); }
constexpr std::int64_t raise_of(Target t) { return -t - 1; }

struct Move {
  Target to;
  double chance;
};

// The inner graph in sweep order: states sorted by (stake, row, d).
struct InnerGraph {
  std::vector<std::int64_t> d;
  // Least best balance at which the state plays: the node's floor plus d,
  // or kNever at a node beyond the table limit. (The loop's third test,
  // the goal, holds in every tier: a tier's balances are at most its best
  // balance, which is below the goal.)
  std::vector<std::int64_t> plays_from;
  std::vector<NodeIndex> node;
  std::vector<std::array<Move, kMoves>> moves;
  std::uint64_t playing = 0;    // states that play in the top tier
  std::int64_t raise_step = 0;  // gcd of the raises; 0 when there are none
};

// Values of a state in its tier, each a + c X in the entry's values X: the
// chances of the four ends, the spins' mean, the profit's first two
// moments and the spins' second moment, then c, then e, the coefficient of
// the entry's mean spins in the second moment.
enum Quantity : std::size_t {
  kWon,
  kLost,
  kLimit,
  kTied,
  kSpins,
  kProfit,
  kProfit2,
  kSpins2,
  kEntry,
  kEntrySpins,
  kQ
};
static_assert(kWon == static_cast<std::size_t>(Ending::won) &&
              kLost == static_cast<std::size_t>(Ending::lost) &&
              kLimit == static_cast<std::size_t>(Ending::table_limit) &&
              kTied == static_cast<std::size_t>(Ending::tied));
using Value = std::array<double, kQ>;

struct Key {
  NodeIndex node;
  std::int64_t d;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(k.d) * 0x9e3779b97f4a7c15ULL ^
                                      k.node);
  }
};

// Tiers from `initial` up to `top` on the grid of the raises.
std::uint64_t tier_count(std::int64_t initial, std::int64_t top, std::int64_t raise_step) {
  return static_cast<std::uint64_t>((top - initial) / (raise_step ? raise_step : 1)) + 1;
}
// What a tier costs beside its inner states, in inner states: its entry's
// values and its pass over the graph, so that a chain of many tiers with
// few states each is bounded too.
constexpr std::uint64_t kTierCost = 16;

// Whether `tiers` times their cost with `playing` inner states stays
// within `budget`; if not, that product goes into `size`.
bool within_budget(std::uint64_t tiers, std::uint64_t playing, std::uint64_t budget,
                   std::uint64_t& size) {
  const std::uint64_t per_tier = playing + kTierCost;
  if (per_tier <= budget && tiers <= budget / per_tier) return true;
  size = tiers * per_tier;
  return false;
}

// Every (d, node) the run can reach inside a tier whose best balance is
// `top`, the highest a tier can have; the lower tiers cut it further. The
// tiers only grow in number as raises are found and the states as they are
// reached, so a chain beyond the budget is refused as soon as its part
// found so far is.
Refusal build_inner(LiveModel& model, std::int64_t initial, std::int64_t top, std::uint64_t budget,
                    const std::function<bool()>& interrupted, InnerGraph& g, std::uint64_t& size) {
  std::vector<Key> keys{{model.start_node(), 0}};
  std::vector<std::array<Move, kMoves>> moves;
  std::unordered_map<Key, std::int64_t, KeyHash> index{{keys[0], 0}};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Key k = keys[i];
    moves.emplace_back();
    const LiveModel::Node& n = model.node(k.node);
    if (!n.within_limit || k.d > top - n.floor_at) {
      moves.back().fill({0, 0.0});
      continue;
    }
    ++g.playing;
    const auto ranks = move_ranks(n);
    const auto chances = move_chances(n);
    const long level = n.row->level;
    for (int m = 0; m < kMoves; ++m) {
      Move& move = moves.back()[static_cast<std::size_t>(m)];
      const double chance = chances[static_cast<std::size_t>(m)];
      if (chance == 0) {
        move = {0, 0.0};
        continue;
      }
      // The spin from balance -d with the best balance at 0.
      LiveModel::State st{-k.d, 0, level, k.node, {}, {}};
      model.spin(st, ranks[static_cast<std::size_t>(m)]);
      if (model.overflowed()) {
        size = kMostNodes;
        return Refusal::nodes;
      }
      if (m != kMoves - 1 && st.balance >= 0) {
        move = {raise_target(st.balance), chance};
        if (st.balance > 0) g.raise_step = std::gcd(g.raise_step, st.balance);
        continue;
      }
      const Key to{st.node, -st.balance};
      auto [at, added] = index.try_emplace(to, static_cast<std::int64_t>(keys.size()));
      if (added) {
        if (keys.size() >= kMostInnerStates) {
          size = keys.size() + 1;
          return Refusal::inner_states;
        }
        keys.push_back(to);
      }
      move = {at->second, chance};
    }
    if (!within_budget(tier_count(initial, top, g.raise_step), g.playing, budget, size))
      return Refusal::budget;
    if (i % (std::size_t{1} << 16) == 0 && i && interrupted()) return Refusal::interrupted;
  }

  // The sweep order; every inner move must go forward in it.
  auto before = [&](const Key& x, const Key& y) {
    const LiveModel::Node &a = model.node(x.node), &b = model.node(y.node);
    if (a.stake_c != b.stake_c) return a.stake_c < b.stake_c;
    if (a.row->level != b.row->level) return a.row->level < b.row->level;
    return x.d < y.d;
  };
  std::vector<std::int64_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::int64_t x, std::int64_t y) {
    return before(keys[static_cast<std::size_t>(x)], keys[static_cast<std::size_t>(y)]);
  });
  std::vector<std::int64_t> place(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    place[static_cast<std::size_t>(order[i])] = static_cast<std::int64_t>(i);
  const std::size_t n = keys.size();
  g.d.resize(n);
  g.plays_from.resize(n);
  g.node.resize(n);
  g.moves.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto from = static_cast<std::size_t>(order[i]);
    const Key& k = keys[from];
    const LiveModel::Node& node = model.node(k.node);
    g.d[i] = k.d;
    g.node[i] = k.node;
    g.plays_from[i] = node.within_limit ? node.floor_at + k.d : kNever;
    for (int m = 0; m < kMoves; ++m) {
      Move move = moves[from][static_cast<std::size_t>(m)];
      if (move.chance != 0 && move.to >= 0) {
        if (!before(k, keys[static_cast<std::size_t>(move.to)])) return Refusal::stake_stays;
        move.to = place[static_cast<std::size_t>(move.to)];
      }
      g.moves[i][static_cast<std::size_t>(m)] = move;
    }
  }
  return Refusal::none;
}

class Bits {
 public:
  explicit Bits(std::size_t n) : words_((n + 63) / 64, 0) {}
  void set(std::size_t i) { words_[i / 64] |= std::uint64_t{1} << (i % 64); }
  bool test(std::size_t i) const { return (words_[i / 64] >> (i % 64)) & 1; }

 private:
  std::vector<std::uint64_t> words_;
};

}  // namespace

ExactAnswer solve_exact(const Settings& s, std::uint64_t budget,
                        const std::function<bool()>& interrupted) {
  ExactAnswer answer;
  LiveModel model(s);
  const auto st = model.start();
  ExactFigures& f = answer.figures;
  if (!model.plays(st)) {
    f.chance[static_cast<std::size_t>(model.ending(st))] = 1.0;
    return answer;
  }
  const std::int64_t initial = model.initial_cents();
  const std::int64_t top = model.goal_line() - 1;  // the highest best balance that plays

  InnerGraph g;
  answer.refusal = build_inner(model, initial, top, budget, interrupted, g, answer.size);
  if (answer.refusal != Refusal::none) return answer;
  const std::int64_t step = g.raise_step ? g.raise_step : 1;
  const std::uint64_t tiers = tier_count(initial, top, g.raise_step);
  f.inner_states = g.playing;
  const std::size_t n = g.d.size();
  // The caller is asked every few million states.
  auto checked = [&](std::uint64_t& work, std::size_t done) {
    work += done;
    if (work < (std::uint64_t{1} << 22)) return false;
    work = 0;
    return interrupted();
  };
  auto tier_of = [&](std::int64_t best) {
    return static_cast<std::size_t>((best - initial) / step);
  };

  // Which tiers and which of their states a run reaches, tiers upward: a
  // raise only goes up.
  std::vector<char> found(tiers, 0);
  found[0] = 1;
  std::vector<std::int64_t> slot(tiers, -1);  // the tier's place in `reached`
  std::vector<Bits> reached;
  std::uint64_t work = 0;
  for (std::size_t t = 0; t < tiers; ++t) {
    if (!found[t]) continue;
    const std::int64_t best = initial + static_cast<std::int64_t>(t) * step;
    slot[t] = static_cast<std::int64_t>(reached.size());
    Bits& bits = reached.emplace_back(n);
    bits.set(0);
    for (std::size_t i = 0; i < n; ++i) {
      if (!bits.test(i) || g.plays_from[i] > best) continue;
      ++f.states;
      for (const Move& m : g.moves[i]) {
        if (m.chance == 0) continue;
        if (m.to >= 0) {
          bits.set(static_cast<std::size_t>(m.to));
        } else if (const std::int64_t u = raise_of(m.to); u > 0 && best + u <= top) {
          found[tier_of(best + u)] = 1;
        }
      }
    }
    if (checked(work, n)) {
      answer.refusal = Refusal::interrupted;
      return answer;
    }
  }
  f.tiers = reached.size();

  // Values, tiers downward. The inner moves in arrays of their own, three
  // per state, a move that is not an inner one going to a last state that
  // stays 0 with chance 0; the raises, rarer, beside them.
  struct Raise {
    double chance;
    std::int64_t u;
  };
  std::vector<std::array<std::uint32_t, kMoves>> to(n);
  std::vector<std::array<double, kMoves>> chance(n);
  std::vector<std::uint32_t> raises_from(n + 1, 0);
  std::vector<Raise> raises;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t m = 0; m < kMoves; ++m) {
      const Move& move = g.moves[i][m];
      const bool inner = move.chance != 0 && move.to >= 0;
      to[i][m] = inner ? static_cast<std::uint32_t>(move.to) : static_cast<std::uint32_t>(n);
      chance[i][m] = inner ? move.chance : 0.0;
      if (move.chance != 0 && move.to < 0) raises.push_back({move.chance, raise_of(move.to)});
    }
    raises_from[i + 1] = static_cast<std::uint32_t>(raises.size());
  }
  std::vector<Value> entry(tiers);
  std::vector<Value> value(n + 1, Value{});
  for (std::size_t t = tiers; t-- > 0;) {
    if (slot[t] < 0) continue;
    const Bits& bits = reached[static_cast<std::size_t>(slot[t])];
    const std::int64_t best = initial + static_cast<std::int64_t>(t) * step;
    // Successors come later in the order: each is done before the states
    // that lead to it.
    for (std::size_t i = n; i-- > 0;) {
      if (!bits.test(i)) continue;
      Value& v = value[i];
      if (g.plays_from[i] > best) {
        // A stop, labelled by the model's own rules.
        const std::int64_t balance = best - g.d[i];
        const LiveModel::State at{balance, best, 0, g.node[i], {}, {}};
        const auto outcome = static_cast<std::size_t>(model.ending(at));
        const auto profit = static_cast<double>(balance - initial);
        v = Value{};
        v[outcome] = 1;
        v[kProfit] = profit;
        v[kProfit2] = profit * profit;
        continue;
      }
      Value sum{};
      sum[kSpins] = 1;
      sum[kSpins2] = 1;
      for (std::size_t m = 0; m < kMoves; ++m) {
        const double p = chance[i][m];
        const Value& w = value[to[i][m]];
        for (std::size_t q = 0; q < kQ; ++q) sum[q] += p * w[q];
        sum[kSpins2] += 2 * p * w[kSpins];
        sum[kEntrySpins] += 2 * p * w[kEntry];
      }
      for (std::uint32_t r = raises_from[i]; r < raises_from[i + 1]; ++r) {
        const double p = raises[r].chance;
        const std::int64_t u = raises[r].u;
        if (u == 0) {
          sum[kEntry] += p;
          sum[kEntrySpins] += 2 * p;
        } else if (best + u > top) {
          sum[kWon] += p;
          const auto profit = static_cast<double>(best + u - initial);
          sum[kProfit] += p * profit;
          sum[kProfit2] += p * profit * profit;
        } else {
          const Value& x = entry[tier_of(best + u)];
          for (std::size_t q = 0; q < kEntry; ++q) sum[q] += p * x[q];
          sum[kSpins2] += 2 * p * x[kSpins];
        }
      }
      v = sum;
    }
    // The entry is state 0, first in the order: the least stake, d = 0.
    const Value& v = value[0];
    Value& x = entry[t];
    const double stay = 1 - v[kEntry];
    for (std::size_t q = 0; q < kSpins2; ++q) x[q] = v[q] / stay;
    x[kSpins2] = (v[kSpins2] + v[kEntrySpins] * x[kSpins]) / stay;
    if (checked(work, n)) {
      answer.refusal = Refusal::interrupted;
      return answer;
    }
  }
  const Value& x = entry[0];
  for (std::size_t o = 0; o < 4; ++o) f.chance[o] = x[o];
  f.spins_mean = x[kSpins];
  f.spins_sd = std::sqrt(std::max(0.0, x[kSpins2] - x[kSpins] * x[kSpins]));
  f.profit_mean = x[kProfit] / 100;
  f.profit_sd = std::sqrt(std::max(0.0, x[kProfit2] - x[kProfit] * x[kProfit])) / 100;
  return answer;
}

}  // namespace zelvane::odds
