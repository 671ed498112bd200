#include "odds/exact_live.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "odds/wheel.hpp"

namespace zelvane::odds {
namespace {

constexpr std::int64_t kNever = INT64_MAX;  // a best balance no tier reaches

// The three moves of a spin: a corner hit, a split hit, a miss.
constexpr int kMoves = 3;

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
  // or kNever at a node beyond the table limit.
  std::vector<std::int64_t> plays_from;
  std::vector<NodeIndex> node;
  std::vector<std::array<Move, kMoves>> moves;
  std::uint64_t playing = 0;    // states that play in the top tier
  std::int64_t raise_step = 0;  // gcd of the raises; 0 when there are none
};

// Values of a state in its tier, each a + c X in the entry's values X; the
// spins' second moment also reads the entry's mean spins, through e.
enum Quantity : std::size_t { kWon, kLost, kLimit, kTied, kSpins, kProfit, kProfit2, kSpins2, kQ };
static_assert(kWon == static_cast<std::size_t>(Outcome::won) &&
              kLost == static_cast<std::size_t>(Outcome::lost) &&
              kLimit == static_cast<std::size_t>(Outcome::table_limit) &&
              kTied == static_cast<std::size_t>(Outcome::tied));
struct Value {
  std::array<double, kQ> a;
  double c, e;
};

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

// The ranks that play each move: the first number of the corners, the
// first of the splits, an uncovered number.
std::array<std::uint32_t, kMoves> move_ranks(const LiveModel::Node& n) {
  return {0, static_cast<std::uint32_t>(n.corner_numbers), kPockets - 1};
}
std::array<double, kMoves> move_chances(const LiveModel::Node& n) {
  const double pockets = kPockets;
  return {n.corner_numbers / pockets, (n.covered - n.corner_numbers) / pockets,
          (static_cast<int>(kPockets) - n.covered) / pockets};
}

// Every (d, node) the run can reach inside a tier whose best balance is
// `top`, the highest a tier can have; the lower tiers cut it further.
Refusal build_inner(LiveModel& model, std::int64_t top, InnerGraph& g, std::uint64_t& size) {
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

// A run that stops at (d, node) of the tier `best`: its label as the
// report gives it, and its profit in cents.
struct Stop {
  std::size_t outcome;
  double profit;
};
Stop stop_at(const LiveModel& model, std::int64_t best, std::int64_t d, NodeIndex node) {
  const LiveModel::Node& n = model.node(node);
  const std::int64_t balance = best - d;
  // Below the best balance, so never at the goal.
  std::size_t outcome = kTied;
  if (balance < n.floor_at && balance != model.initial_cents()) {
    outcome = kLost;
  } else if (!n.within_limit) {
    outcome = kLimit;
  }
  return {outcome, static_cast<double>(balance - model.initial_cents())};
}

void add_stop(Value& v, double p, const Stop& s) {
  v.a[s.outcome] += p;
  v.a[kProfit] += p * s.profit;
  v.a[kProfit2] += p * s.profit * s.profit;
}

// A successor whose values are known numbers (a higher tier's entry).
void add_known(Value& v, double p, const std::array<double, kQ>& x) {
  for (std::size_t q = 0; q < kSpins2; ++q) v.a[q] += p * x[q];
  v.a[kSpins2] += p * (2 * x[kSpins] + x[kSpins2]);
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
    f.chance[static_cast<std::size_t>(model.outcome(st))] = 1.0;
    return answer;
  }
  const std::int64_t initial = model.initial_cents();
  const std::int64_t top = model.goal_line() - 1;  // the highest best balance that plays

  InnerGraph g;
  answer.refusal = build_inner(model, top, g, answer.size);
  if (answer.refusal != Refusal::none) return answer;
  const std::int64_t step = g.raise_step ? g.raise_step : 1;
  const auto tiers = static_cast<std::uint64_t>((top - initial) / step) + 1;
  f.inner_states = g.playing;
  if (g.playing > budget || tiers > budget / g.playing) {
    answer.refusal = Refusal::budget;
    answer.size = tiers * g.playing;
    return answer;
  }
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

  // Values, tiers downward.
  std::vector<std::array<double, kQ>> entry(tiers);
  std::vector<Value> value(n);
  for (std::size_t t = tiers; t-- > 0;) {
    if (slot[t] < 0) continue;
    const Bits& bits = reached[static_cast<std::size_t>(slot[t])];
    const std::int64_t best = initial + static_cast<std::int64_t>(t) * step;
    for (std::size_t i = n; i-- > 0;) {
      if (!bits.test(i) || g.plays_from[i] > best) continue;
      Value v{};
      v.a[kSpins] = 1;
      v.a[kSpins2] = 1;
      for (const Move& m : g.moves[i]) {
        const double p = m.chance;
        if (p == 0) continue;
        if (m.to >= 0) {
          const auto j = static_cast<std::size_t>(m.to);
          if (g.plays_from[j] > best) {
            add_stop(v, p, stop_at(model, best, g.d[j], g.node[j]));
            continue;
          }
          const Value& w = value[j];
          for (std::size_t q = 0; q < kSpins2; ++q) v.a[q] += p * w.a[q];
          v.a[kSpins2] += p * (2 * w.a[kSpins] + w.a[kSpins2]);
          v.c += p * w.c;
          v.e += p * (2 * w.c + w.e);
          continue;
        }
        const std::int64_t u = raise_of(m.to);
        if (u == 0) {
          v.c += p;
          v.e += 2 * p;
        } else if (best + u > top) {
          v.a[kWon] += p;
          const double profit = static_cast<double>(best + u - initial);
          v.a[kProfit] += p * profit;
          v.a[kProfit2] += p * profit * profit;
        } else {
          add_known(v, p, entry[tier_of(best + u)]);
        }
      }
      value[i] = v;
    }
    // The entry is state 0, first in the order: the least stake, d = 0.
    const Value& v = value[0];
    std::array<double, kQ>& x = entry[t];
    const double stay = 1 - v.c;
    for (std::size_t q = 0; q < kSpins2; ++q) x[q] = v.a[q] / stay;
    x[kSpins2] = (v.a[kSpins2] + v.e * x[kSpins]) / stay;
    if (checked(work, n)) {
      answer.refusal = Refusal::interrupted;
      return answer;
    }
  }
  const std::array<double, kQ>& x = entry[0];
  for (std::size_t o = 0; o < 4; ++o) f.chance[o] = x[o];
  f.spins_mean = x[kSpins];
  f.spins_sd = std::sqrt(std::max(0.0, x[kSpins2] - x[kSpins] * x[kSpins]));
  f.profit_mean = x[kProfit] / 100;
  f.profit_sd = std::sqrt(std::max(0.0, x[kProfit2] - x[kProfit] * x[kProfit])) / 100;
  return answer;
}

}  // namespace zelvane::odds
