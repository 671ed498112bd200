// A model of the live run's money: what it stakes, pays and stops on, with
// the chips' positions left out.
//
// On a fair wheel every spin is independent of the history, so which corners
// and splits the run picks does not change its chance; only how many numbers
// a level covers does, and the money rules. A spin is therefore given as a
// rank 0 to 36: the place of the winning number in the run's covered list
// (its corners' numbers, then its splits'), or an uncovered number when the
// rank is past the list's end. A uniform rank is a uniform pocket.
//
// The arithmetic is the interpreter's, step for step as the live run does it
// (strategy/live/settlement.cpp), on doubles with the interpreter's
// round(x, 2), each value with whether the interpreter's would be an int
// (`Typed`), so that a trace prints as the run does. The rules per level and
// the stop rules are the live run's own (rules/levels.hpp, rules/stops.hpp).
//
// Everything a spin needs from the stake (its payouts, the loss floor, the
// table limit, the next stake after a hit or a loss) is worked out once per
// level and stake, in a node. The balance then only moves by whole cents:
// every balance is a value round(x, 2) made, the double D(k) nearest to k
// cents, and for amounts below 2**36 (money of magnitude up to 2**30 keeps
// every balance and stake there) D(a) - D(b) and D(a) + 9 * D(c) lie within
// 2**-15 of the cent a - b or a + 9c, far inside the half cent round(x, 2)
// rounds from: so round(D(a) - D(b), 2) is D(a - b), and round(D(a) + m *
// D(c), 2) is D(a + m c). The spins run on those cent counts; the loop's
// tests against the doubles become least cent counts (D is increasing). A
// trace keeps the doubles beside the cents and checks them at every spin.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "rules/cents.hpp"
#include "rules/corner_table.hpp"
#include "rules/levels.hpp"
#include "rules/money_round.hpp"
#include "rules/stops.hpp"

namespace zelvane::odds {

using rules::amount_of;
using rules::cents_of;
using rules::Ending;
using rules::kCorners;
using rules::Layout;
using rules::least_reaching;
using rules::Level;
using rules::round2;

inline constexpr int kNumbersPerCorner = static_cast<int>(kCorners[0].numbers.size());
inline constexpr int kNumbersPerSplit = static_cast<int>(kCorners[0].split.size());

// An interpreter number: its value and whether it is an int.
struct Typed {
  double v;
  bool integer;
};
inline Typed operator+(Typed a, Typed b) { return {a.v + b.v, a.integer && b.integer}; }
inline Typed operator-(Typed a, Typed b) { return {a.v - b.v, a.integer && b.integer}; }
inline Typed operator*(Typed a, Typed b) { return {a.v * b.v, a.integer && b.integer}; }
inline Typed operator/(Typed a, Typed b) { return {a.v / b.v, false}; }
inline Typed integer(long v) { return {static_cast<double>(v), true}; }
inline Typed real(double v) { return {v, false}; }
// round(x, 2): an int stays the same int.
inline Typed r2(Typed x) { return x.integer ? x : Typed{round2(x.v), false}; }

// The stop rules' arithmetic on interpreter numbers as the model keeps them.
struct TypedMath {
  using Number = Typed;
  static Typed add(Typed a, Typed b) { return a + b; }
  static Typed sub(Typed a, Typed b) { return a - b; }
  static Typed div(Typed a, Typed b) { return a / b; }
  static Typed r2(Typed x) { return odds::r2(x); }
  static Typed integer(long k) { return odds::integer(k); }
  static bool failed(Typed) { return false; }
};

// The model tests a balance in cents against the least cent count reaching
// each line (rules/cents.hpp), which is exact for `>=` and `<`; and against
// the starting balance in cents, exact for any comparison. What the stop
// rules ask of a balance must stay within that.
constexpr bool cent_test_exact(rules::Test t) {
  using rules::Compare;
  if (t.left != rules::Side::balance || t.right == rules::Line::initial_balance) return true;
  return t.right != rules::Line::corner_maximum &&
         (t.op == Compare::at_least || t.op == Compare::below);
}
constexpr bool stop_rules_exact_in_cents() {
  for (const rules::Stop& stop : rules::kStops) {
    if (!cent_test_exact(stop.holds)) return false;
  }
  for (const rules::EndingRule& rule : rules::kEndings) {
    if (!cent_test_exact(rule.when) || (rule.also && !cent_test_exact(*rule.also))) return false;
  }
  return true;
}
static_assert(stop_rules_exact_in_cents());

struct Settings {
  Typed base_unit, initial_balance, goal, max_loss;
  long starting_corners;
  long coverage;
  double corner_maximum;  // max_bets(casino, table)[rules::kCornerMaximumItem]
};

// A node's place in the model's list.
using NodeIndex = std::uint32_t;
inline constexpr NodeIndex kUnknown = ~NodeIndex{0};
// Nodes a model may hold (a few hundred megabytes); settings whose runs
// wander through more stakes than that are refused.
inline constexpr std::size_t kMostNodes = std::size_t{1} << 22;

class LiveModel {
 public:
  // One level's row and stake, with everything the spins read from them.
  struct Node {
    std::int64_t stake_c;
    std::int64_t floor_at;  // least balance with balance >= (initial - max_loss) + r(stake)
    std::int64_t corner_pay_c, split_pay_c;  // what a hit adds, in cents
    int corner_numbers, covered;
    double corner_share;                                    // r(stake / kMostCorners)
    bool within_limit;                                      // its table-limit test holds
    NodeIndex after_hit = kUnknown, after_loss = kUnknown;  // the next node, once known
    const Level* row;
    Typed stake, corner_pay, split_pay;
  };

  // A run's state; the doubles only where a trace keeps them.
  struct State {
    std::int64_t balance, last_balance;
    long level;
    NodeIndex node;
    Typed balance_v, last_balance_v;
  };

  explicit LiveModel(const Settings& s)
      : s_(s),
        column_(rules::coverage_column(s.coverage)),
        initial_(r2(s.initial_balance)),
        goal_line_(least_reaching(rules::goal_line<TypedMath>(initial_, r2(s.goal)).v)),
        max_loss_(r2(s.max_loss)),
        initial_c_(cents_of(initial_.v)) {
    start_ = node_for(s.starting_corners, r2(integer(s.starting_corners) * s.base_unit));
  }

  double initial_balance() const { return initial_.v; }
  double starting_stake() const { return nodes_[start_].stake.v; }
  std::int64_t goal_line() const { return goal_line_; }
  // The goal line that another goal would give, from the same bankroll.
  std::int64_t goal_line_of(Typed goal) const {
    return least_reaching(rules::goal_line<TypedMath>(initial_, r2(goal)).v);
  }
  std::int64_t initial_cents() const { return initial_c_; }
  NodeIndex start_node() const { return start_; }
  const Node& node(NodeIndex i) const { return nodes_[i]; }
  std::size_t nodes() const { return nodes_.size(); }
  // Whether a run has needed more nodes than kMostNodes; its figures are void.
  bool overflowed() const { return overflowed_; }

  State start() const {
    return {initial_c_, initial_c_, s_.starting_corners, start_, initial_, initial_};
  }

  // The loop's test before a pass (rules/stops.hpp).
  bool plays(const State& st) const { return rules::keep_playing(Stops{*this, st}) > 0; }

  // One settled spin at `rank`, in cents.
  void spin(State& st, std::uint32_t rank) {
    const Node& n = nodes_[st.node];
    st.balance -= n.stake_c;
    if (rank < static_cast<std::uint32_t>(n.covered)) {
      st.balance +=
          rank < static_cast<std::uint32_t>(n.corner_numbers) ? n.corner_pay_c : n.split_pay_c;
      if (st.balance >= st.last_balance) {
        st.last_balance = st.balance;
        st.level = s_.starting_corners;
        st.node = start_;
        return;
      }
      st.node = n.after_hit != kUnknown ? n.after_hit : grow_after_hit(st);
    } else {
      ++st.level;
      st.node = n.after_loss != kUnknown ? n.after_loss : grow_after_loss(st);
    }
  }

  // The same spin on the interpreter's doubles, as the live run computes it;
  // false if the cents part from them.
  bool spin_traced(State& st, std::uint32_t rank) {
    const NodeIndex from = st.node;
    Typed balance = r2(st.balance_v - r2(nodes_[from].stake));
    if (rank < static_cast<std::uint32_t>(nodes_[from].covered)) {
      const Node& n = nodes_[from];
      balance = r2(balance + (rank < static_cast<std::uint32_t>(n.corner_numbers) ? n.corner_pay
                                                                                  : n.split_pay));
      if (balance.v >= r2(st.last_balance_v).v) st.last_balance_v = r2(balance);
    }
    st.balance_v = balance;
    spin(st, rank);
    return cents_of(st.balance_v.v) == st.balance && st.balance_v.v == amount_of(st.balance) &&
           cents_of(st.last_balance_v.v) == st.last_balance;
  }

  // The report's label (rules/stops.hpp).
  Ending ending(const State& st) const {
    Ending ending = Ending::tied;
    rules::ending_of(Stops{*this, st}, ending);
    return ending;
  }

 private:
  NodeIndex node_for(long level, Typed stake) {
    const Level& row = rules::level_row(level);
    const Key key{row.level, std::bit_cast<std::uint64_t>(stake.v), stake.integer};
    auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    if (nodes_.size() >= kMostNodes) {
      overflowed_ = true;
      return start_;
    }
    Node n{};
    n.row = &row;
    n.stake = stake;
    n.stake_c = cents_of(stake.v);
    n.floor_at = least_reaching(rules::loss_floor<TypedMath>(initial_, max_loss_, stake).v);
    n.corner_share = rules::corner_share<TypedMath>(stake).v;
    constexpr rules::Compare kLimitTest = rules::kStops[rules::kTableLimit].holds.op;
    n.within_limit = Stops::compare<kLimitTest>(n.corner_share, s_.corner_maximum) > 0;
    const int splits = row.splits[column_];
    n.corner_numbers = kNumbersPerCorner * row.corners;
    n.covered = n.corner_numbers + kNumbersPerSplit * splits;
    Typed corner_unit, split_unit;
    if (row.layout == Layout::shares) {
      // The level itself is the share count at these levels.
      corner_unit = split_unit = r2(stake / integer(level));
    } else {
      const Typed units = integer(row.units[column_]);
      corner_unit = r2(real(row.corner_units) * stake / units);
      split_unit = r2(real(1.0) * stake / units);
    }
    n.corner_pay = integer(rules::kCornerPayout) * corner_unit;
    n.split_pay = integer(rules::kSplitPayout) * split_unit;
    n.corner_pay_c = rules::kCornerPayout * cents_of(corner_unit.v);
    n.split_pay_c = rules::kSplitPayout * cents_of(split_unit.v);
    if (row.layout == Layout::shares) n.split_pay_c = n.corner_pay_c;
    nodes_.push_back(n);
    const auto i = static_cast<NodeIndex>(nodes_.size() - 1);
    index_.emplace(key, i);
    return i;
  }

  // A hit below the best balance: one base unit more on each share or unit.
  // The stake and the row decide the move: at the levels whose growth reads
  // the level, the row is that level.
  NodeIndex grow_after_hit(const State& st) {
    const NodeIndex from = st.node;
    const Level& row = *nodes_[from].row;
    const Typed base_unit = s_.base_unit;
    Typed growth;
    if (row.hit == rules::HitGrowth::base_unit_per_share) {
      growth = r2(integer(st.level) * base_unit);
    } else {
      growth = r2(integer(long{row.corners} * row.corner_units) * base_unit +
                  real(row.splits[column_]) * base_unit);
    }
    const NodeIndex to = node_for(st.level, r2(nodes_[from].stake + growth));
    nodes_[from].after_hit = to;
    return to;
  }

  // A loss: the level rises, and the stake grows into it. Below the last row
  // a row is its level; from the last row on every level moves alike. So the
  // node decides the move.
  NodeIndex grow_after_loss(const State& st) {
    const NodeIndex from = st.node;
    const Level& row = rules::level_row(st.level);
    const Typed base_unit = s_.base_unit;
    Typed bet = nodes_[from].stake;
    if (row.loss.evens_corners) {
      // Python's float remainder is 0 exactly when fmod's is.
      const Typed corners = integer(row.corners);
      const Typed share = r2(bet / (corners * base_unit));
      if (std::fmod(share.v, row.corner_units) != 0.0) bet = r2(bet + r2(corners * base_unit));
    }
    const long divisor = row.loss.divisor[column_];
    if (divisor != 0) {
      // At a shares level the divisor is the level below, as the run counts it.
      const Typed shares = row.layout == Layout::shares ? integer(st.level - 1) : integer(divisor);
      bet = bet + r2(bet / shares);
    }
    const NodeIndex to = node_for(st.level, r2(bet));
    nodes_[from].after_loss = to;
    return to;
  }

  // A state as the stop rules read it: cents against the nodes' cent lines.
  struct Stops {
    const LiveModel& model;
    const State& st;
    std::int64_t balance() const { return st.balance; }
    std::int64_t initial_balance() const { return model.initial_c_; }
    std::int64_t loss_floor() const { return model.nodes_[st.node].floor_at; }
    std::int64_t goal_line() const { return model.goal_line_; }
    double corner_share() const { return model.nodes_[st.node].corner_share; }
    double corner_maximum() const { return model.s_.corner_maximum; }
    static bool failed(const auto&) { return false; }
    template <rules::Compare Op, class A>
    static int compare(A a, A b) {
      using enum rules::Compare;
      if constexpr (Op == below) return a < b;
      if constexpr (Op == at_most) return a <= b;
      if constexpr (Op == equal) return a == b;
      if constexpr (Op == differs) return a != b;
      if constexpr (Op == above) return a > b;
      if constexpr (Op == at_least) return a >= b;
    }
  };

  struct Key {
    long row;
    std::uint64_t bits;
    bool integer;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::uint64_t>()(k.bits ^ (static_cast<std::uint64_t>(k.row) << 1 |
                                                  static_cast<std::uint64_t>(k.integer)));
    }
  };

  Settings s_;
  std::size_t column_;
  Typed initial_;
  std::int64_t goal_line_;  // least balance that meets the goal
  Typed max_loss_;          // r(max_loss)
  std::int64_t initial_c_;
  NodeIndex start_ = 0;
  bool overflowed_ = false;
  std::vector<Node> nodes_;
  std::unordered_map<Key, NodeIndex, KeyHash> index_;
};

}  // namespace zelvane::odds
