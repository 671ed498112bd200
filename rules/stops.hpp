// The live run's stop rules: the three tests before every pass and the
// report's label, written once for every arithmetic that plays them. The
// live run tests the interpreter's numbers (rules/interpreter.hpp), the
// host's tools the same through zelvane_odds, and the odds model its cents
// (odds/live_model.hpp).
//
// An arithmetic `M` gives `M::Number` and add, sub, div, r2 (round(x, 2)),
// integer(k), and failed(x) for a step that failed (the interpreter's null);
// a step after a failed one is not taken.
//
// A run `R`, as the tests read it, gives balance(), initial_balance(),
// loss_floor(), goal_line(), corner_share() and corner_maximum(), each
// worked out when asked (the corner maximum is the table's, asked then),
// failed(x), and compare<op>(a, b): 1 when it holds, 0 when not, -1 when it
// failed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/levels.hpp"

namespace zelvane::rules {

// The lines the tests read, from the run's rounded settings and its next
// stake. The loss floor the user sets is `floor_line`; a stake may be laid
// while the balance stays at or above it with the stake on top.
template <class M>
typename M::Number floor_line(const auto& initial_balance, const auto& max_loss) {
  return M::sub(initial_balance, max_loss);
}

// (initial_balance - max_loss) + r(stake)
template <class M>
typename M::Number loss_floor(const auto& initial_balance, const auto& max_loss,
                              const auto& stake) {
  typename M::Number floor = floor_line<M>(initial_balance, max_loss);
  if (M::failed(floor)) return floor;
  typename M::Number laid = M::r2(stake);
  return M::add(floor, laid);
}

// initial_balance + goal
template <class M>
typename M::Number goal_line(const auto& initial_balance, const auto& goal) {
  return M::add(initial_balance, goal);
}

// r(stake / kMostCorners): what each corner would carry at the widest layout.
template <class M>
typename M::Number corner_share(const auto& stake) {
  return M::r2(M::div(stake, M::integer(kMostCorners)));
}

// The item of the host's max_bets(casino, table) that bounds a corner's share.
inline constexpr std::size_t kCornerMaximumItem = 3;

// A comparison, numbered as the interpreter numbers its rich comparisons.
enum class Compare : int { below, at_most, equal, differs, above, at_least };

enum class Side : unsigned char { balance, corner_share };
enum class Line : unsigned char { loss_floor, goal, corner_maximum, initial_balance };

// `left <op> right`, the left side worked out first.
struct Test {
  Side left;
  Compare op;
  Line right;
};

struct Stop {
  std::string_view name;
  Test holds;  // the run goes on while this holds
};

// The loop's tests before every pass, in its order; each is asked only when
// those before it held.
inline constexpr std::array<Stop, 3> kStops = {{
    {"loss floor", {Side::balance, Compare::at_least, Line::loss_floor}},
    {"goal", {Side::balance, Compare::below, Line::goal}},
    {"table limit", {Side::corner_share, Compare::at_most, Line::corner_maximum}},
}};
// The one test that the stake alone decides, not the balance.
inline constexpr std::size_t kTableLimit = 2;
static_assert(kStops[kTableLimit].holds.left == Side::corner_share);

// How a run ended, as its report names it.
enum class Ending : std::uint8_t { won, lost, table_limit, tied };
inline constexpr std::array<std::string_view, 4> kEndingLabels = {"Won", "Lost", "Table Limit",
                                                                  "Tied"};

// The report's label: these tests in this order, first match wins, tied
// when none does. Each is its own comparison, not the loop's negated (a
// number's comparisons need not be each other's negation); `also` must hold
// as well, asked only when `when` did.
struct EndingRule {
  Ending ending;
  Test when;
  std::optional<Test> also;
};
inline constexpr std::array<EndingRule, 3> kEndings = {{
    {Ending::won, {Side::balance, Compare::at_least, Line::goal}, std::nullopt},
    {Ending::lost,
     {Side::balance, Compare::below, Line::loss_floor},
     Test{Side::balance, Compare::differs, Line::initial_balance}},
    {Ending::table_limit, {Side::corner_share, Compare::above, Line::corner_maximum}, std::nullopt},
}};

template <Side S, class R>
auto side_of(const R& run) {
  if constexpr (S == Side::balance) {
    return run.balance();
  } else {
    return run.corner_share();
  }
}

template <Line L, class R>
auto line_of(const R& run) {
  if constexpr (L == Line::loss_floor) {
    return run.loss_floor();
  } else if constexpr (L == Line::goal) {
    return run.goal_line();
  } else if constexpr (L == Line::corner_maximum) {
    return run.corner_maximum();
  } else {
    return run.initial_balance();
  }
}

// 1 when the test holds, 0 when not, -1 when a step failed.
template <Test T, class R>
int holds(const R& run) {
  auto left = side_of<T.left>(run);
  if (run.failed(left)) return -1;
  auto right = line_of<T.right>(run);
  return run.template compare<T.op>(left, right);
}

namespace detail {
template <std::size_t I, class R>
int first_stop_from(const R& run) {
  if constexpr (I == kStops.size()) {
    return static_cast<int>(I);
  } else {
    const int held = holds<kStops[I].holds>(run);
    if (held <= 0) return held < 0 ? -1 : static_cast<int>(I);
    return first_stop_from<I + 1>(run);
  }
}

template <std::size_t I, class R>
int ending_from(const R& run, Ending& ending) {
  if constexpr (I == kEndings.size()) {
    ending = Ending::tied;
    return 0;
  } else {
    constexpr EndingRule rule = kEndings[I];
    int matched = holds<rule.when>(run);
    if constexpr (rule.also.has_value()) {
      if (matched > 0) matched = holds<*rule.also>(run);
    }
    if (matched < 0) return -1;
    if (matched == 0) return ending_from<I + 1>(run, ending);
    ending = rule.ending;
    return 0;
  }
}
}  // namespace detail

// The index in kStops of the first test that fails, kStops.size() when all
// hold, -1 when a step failed.
template <class R>
int first_stop(const R& run) {
  return detail::first_stop_from<0>(run);
}

// The loop's test: 1 while the run goes on, 0 when a stop rule holds, -1
// when a step failed.
template <class R>
int keep_playing(const R& run) {
  const int stop = first_stop(run);
  return stop < 0 ? -1 : stop == static_cast<int>(kStops.size()) ? 1 : 0;
}

// The report's label into `ending`: 0, or -1 when a step failed.
template <class R>
int ending_of(const R& run, Ending& ending) {
  return detail::ending_from<0>(run, ending);
}

}  // namespace zelvane::rules
