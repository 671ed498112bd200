// The simulator's run in integer cents (why this is exact: simulator_cents.hpp).
#include "strategy/simulator_cents.hpp"

#include <cmath>
#include <limits>

#include "strategy/money_round.hpp"

namespace zelvane {
namespace {

constexpr double kMoneyBound = 0x1p30;
// Stakes from this many cents on can never pass the loop's loss test: the
// balance stays below initial_balance + goal <= 2**31.
constexpr std::int64_t kStakeBound = std::int64_t{1} << 44;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// Tenths of the stake a spin returns, by outcome.
constexpr std::int64_t kPayoutTenths[] = {0, 0, 18, 15, 14};

double amount(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

// The cent count of a rounded amount.
std::int64_t cents_of(double rounded) { return std::llround(rounded * 100.0); }

// The least k with D(k) >= t; a step or two from the estimate, as D(k)
// moves by 0.01 while t is known to far better than that.
std::int64_t least_reaching(double t) {
  auto k = static_cast<std::int64_t>(std::floor(t * 100.0));
  while (amount(k) >= t) --k;
  while (amount(k) < t) ++k;
  return k;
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

// balance + (6 * stake) / 4 for an odd stake, rounded as the interpreter does.
std::int64_t street_payout_on_odd(std::int64_t balance, std::int64_t stake) {
  return cents_of(round2(amount(balance) + (6.0 * amount(stake)) / 4.0));
}

}  // namespace

bool make_cent_plan(PyObject* const money[4], CentPlan& plan) {
  double base_unit, initial, goal, max_loss;
  if (!plain_amount(money[0], base_unit) || !plain_amount(money[1], initial) ||
      !plain_amount(money[2], goal) || !plain_amount(money[3], max_loss))
    return false;
  plan.start = cents_of(round2(initial));
  plan.rest = cents_of(round2(20.0 * base_unit));
  plan.goal_at = least_reaching(initial + goal);
  const double loss_floor = initial - max_loss;
  std::int64_t stake = plan.rest;
  for (int level = 0; level < CentPlan::kLevels; ++level) {
    const bool reachable = level == 0 || (stake > 0 && stake < kStakeBound);
    plan.floor_at[level] = reachable ? least_reaching(loss_floor + amount(stake)) : kNever;
    if (stake > 0 && stake < kStakeBound) stake *= 2;
  }
  return true;
}

int play_in_cents(const CentPlan& plan, Spins& spins) {
  std::int64_t balance = plan.start;
  std::int64_t stake = plan.rest;
  int level = 0;
  while (balance < plan.goal_at && balance >= plan.floor_at[level]) {
    balance -= stake;
    const int outcome = spins.next();
    if (outcome < 0) return -1;
    // One test of a rarely set bit, rather than a test of the outcome.
    const std::int64_t odd_street = static_cast<std::int64_t>(outcome == kStreet) & stake;
    if (odd_street & 1) [[unlikely]] {
      balance = street_payout_on_odd(balance, stake);
    } else {
      balance += (kPayoutTenths[outcome] * stake + 5) / 10;
    }
    // Back to rest after a hit, doubled after a miss; masks rather than a
    // branch, as hits and misses come at random.
    const std::int64_t hit = -static_cast<std::int64_t>(outcome != kMiss);
    stake = (plan.rest & hit) | ((stake * 2) & ~hit);
    level = (level + 1) & ~static_cast<int>(hit);
  }
  return balance >= plan.goal_at;
}

}  // namespace zelvane
