// The simulator's run in integer cents (why this is exact: cents.hpp).
#include "strategy/simulator/money/cents.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "common/compiler.hpp"
#include "rules/cents.hpp"
#include "rules/money_round.hpp"

namespace zelvane {
namespace {

using rules::amount_of;
using rules::cents_of;
using rules::Group;
using rules::group_of;
using rules::kFirstGroup;
using rules::kMiss;
using rules::kMoneyBound;
using rules::kOutcomes;
using rules::kRestUnits;
using rules::least_reaching;
using rules::round2;
using rules::SpinOutcome;

// Stakes from this many cents on can never pass the loop's loss test: the
// balance stays below initial_balance + goal <= 2**31.
constexpr std::int64_t kStakeBound = std::int64_t{1} << 44;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// The next level is one up after a miss and 0 after a hit, by spin code;
// the padding codes, kWindowEnd among them, count as misses.
constexpr auto kLevelKept = [] {
  std::array<int, CentPlan::kCodes> kept{};
  for (int code = 0; code < CentPlan::kCodes; ++code)
    kept[static_cast<std::size_t>(code)] =
        code >= kSpinCodes || outcome_of_code(code) == kMiss ? ~0 : 0;
  return kept;
}();

// The outcome of each spin code; the padding codes count as misses.
constexpr auto kCodeOutcome = [] {
  std::array<SpinOutcome, CentPlan::kCodes> outcome{};
  for (int code = 0; code < CentPlan::kCodes; ++code)
    outcome[static_cast<std::size_t>(code)] = code < kSpinCodes ? outcome_of_code(code) : kMiss;
  return outcome;
}();

// Payout less stake for a stake of `stake` cents at `level`, by spin code:
// the nearest integer to multiple x stake / divisor cents, or the level's
// halfway jump where that lands on a halfway point, which is left to the
// doubles. Worked out once per outcome, then spread over the codes.
void fill_changes(int level, std::int64_t stake, std::int64_t (&change)[CentPlan::kCodes]) {
  std::int64_t by_outcome[kOutcomes];
  for (int outcome = 0; outcome < kOutcomes; ++outcome) {
    if (outcome < kFirstGroup) {
      by_outcome[outcome] = -stake;
      continue;
    }
    const Group& group = group_of(outcome);
    const std::int64_t returned = group.multiple * stake;
    const std::int64_t whole = returned / group.divisor;
    const std::int64_t twice_rest = 2 * (returned % group.divisor);
    by_outcome[outcome] = twice_rest == group.divisor
                              ? CentPlan::halfway_jump(level)
                              : whole + (twice_rest > group.divisor ? 1 : 0) - stake;
  }
  for (std::size_t code = 0; code < CentPlan::kCodes; ++code)
    change[code] = by_outcome[kCodeOutcome[code]];
  change[kWindowEnd] = CentPlan::kWindowEndJump;
}

bool plain_amount(PyObject* x, double& out) {
  if (PyFloat_CheckExact(x)) {
    out = PyFloat_AS_DOUBLE(x);
    return std::fabs(out) <= kMoneyBound;  // also refuses NaN
  }
  if (!PyLong_CheckExact(x)) return false;
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(x, &overflow);
  out = static_cast<double>(v);
  return overflow == 0 && std::fabs(out) <= kMoneyBound;
}

// balance + (multiple * stake) / divisor, rounded as the interpreter does.
std::int64_t paid_in_doubles(std::int64_t balance, std::int64_t stake, const Group& group) {
  const double multiple = static_cast<double>(group.multiple);
  const double divisor = static_cast<double>(group.divisor);
  return cents_of(round2(amount_of(balance) + (multiple * amount_of(stake)) / divisor));
}

}  // namespace

bool make_cent_plan(const Money& money, CentPlan& plan) {
  double base_unit, initial, goal, max_loss;
  if (!plain_amount(money.base_unit, base_unit) || !plain_amount(money.initial_balance, initial) ||
      !plain_amount(money.goal, goal) || !plain_amount(money.max_loss, max_loss))
    return false;
  plan.start = cents_of(round2(initial));
  plan.rest = cents_of(round2(static_cast<double>(kRestUnits) * base_unit));
  plan.goal_at = least_reaching(initial + goal);
  // A level is only ever played when its loss test can pass below the goal;
  // the tests' thresholds grow with the stake, so the playable levels come
  // first and the rest stay unfilled.
  const double loss_floor = initial - max_loss;
  std::int64_t stake = plan.rest;
  bool playable = true;
  for (int level = 0; level < CentPlan::kLevels; ++level) {
    playable = playable && (level == 0 || (stake > 0 && stake < kStakeBound));
    plan.floor_at[level] = playable ? least_reaching(loss_floor + amount_of(stake)) : kNever;
    playable = playable && plan.floor_at[level] < plan.goal_at;
    if (playable) fill_changes(level, stake, plan.change[level]);
    if (stake > 0 && stake < kStakeBound) stake *= 2;
  }
  return true;
}

namespace {

// One spin's change to the balance and the level; a payout on a halfway
// point only adds its jump.
void play(const CentPlan& plan, int code, std::int64_t& balance, int& level) {
  balance += plan.change[level][code];
  level = (level + 1) & kLevelKept[static_cast<std::size_t>(code)];
}

// The balance after a payout on a halfway point, from the balance before
// the spin and the level it was played at.
std::int64_t paid_at_halfway(const CentPlan& plan, int code, std::int64_t balance, int level) {
  const std::int64_t stake = plan.rest << level;
  const Group& group = group_of(kCodeOutcome[static_cast<std::size_t>(code)]);
  return paid_in_doubles(balance - stake, stake, group);
}

// Undoes a halfway jump that `code` added to the balance, and pays the
// spin in doubles.
std::int64_t settle_halfway(const CentPlan& plan, int code, std::int64_t balance) {
  // The balance before the spin lies within 2**38 cents of 0, so rounding
  // to the nearest multiple of 2**kLevelShift finds the level.
  const std::int64_t carried = balance - CentPlan::kHalfwayJump;
  const int level = static_cast<int>((carried + (std::int64_t{1} << (CentPlan::kLevelShift - 1))) >>
                                     CentPlan::kLevelShift);
  return paid_at_halfway(plan, code, balance - CentPlan::halfway_jump(level), level);
}

}  // namespace

long play_runs_in_cents(const CentPlan& plan, Spins& spins, long runs,
                        const Spins::Found& simulator, long& reached) {
  // The codes known ahead are taken through a local cursor, which stays in
  // a register from run to run; the window's end code stops the loop as a
  // reached goal would, and only then does next() run.
  const std::uint8_t* code = spins.window();
  long done = 0;
  do {
    std::int64_t balance = plan.start;
    int level = 0;
    for (;;) {
      while (balance < plan.goal_at && balance >= plan.floor_at[level])
        // The window ends in kWindowEnd, whose jump ends this loop before a
        // code past it is read.
        play(plan, *code++, balance, level);  // NOLINT(clang-analyzer-core.CallAndMessage)
      if (balance < CentPlan::kHalfwayJump / 2) break;
      if (balance < CentPlan::kWindowEndJump / 2) [[unlikely]] {
        balance =
            settle_halfway(plan, code[-1], balance);  // NOLINT(clang-analyzer-core.CallAndMessage)
        continue;
      }
      // The end code was played as a miss that jumped the balance: undo
      // it and play a spin drawn afresh.
      balance -= CentPlan::kWindowEndJump;
      --level;
      spins.took(--code);
      const int drawn = spins.next();
      if (drawn < 0) return -1;
      play(plan, drawn, balance, level);
      if (balance >= CentPlan::kHalfwayJump / 2) balance = settle_halfway(plan, drawn, balance);
      code = spins.window();
    }
    reached += balance >= plan.goal_at;
    ++done;
  } while (done < runs && spins.holds(simulator));
  spins.took(code);
  return done;
}

int play_in_cents(const CentPlan& plan, Spins& spins) {
  long reached = 0;
  return play_runs_in_cents(plan, spins, 1, Spins::Found(), reached) < 0
             ? -1
             : static_cast<int>(reached);
}

}  // namespace zelvane
