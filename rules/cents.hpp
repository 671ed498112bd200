// Amounts as whole cents. An amount that round(x, 2) made is the double
// nearest to its cent count over 100, D(k), and D is increasing: a test of
// such an amount against a threshold t is a test of its cent count against
// the least count whose amount reaches t. The simulator's cents model and
// the host tools' odds model both count in these.
#pragma once

#include <cmath>
#include <cstdint>

namespace zelvane::rules {

// Money of magnitude up to this, as plain ints and floats, keeps every
// amount both cents models reach far inside the doubles' exact cents (why:
// strategy/simulator/money/cents.hpp, odds/live_model.hpp).
inline constexpr double kMoneyBound = 0x1p30;

// D(k): the amount of a cent count.
inline double amount_of(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

// The cent count of an amount that round(x, 2) made.
inline std::int64_t cents_of(double rounded) { return std::llround(rounded * 100.0); }

// The least k with D(k) >= t; a step or two from the estimate, as D(k)
// moves by 0.01 while t is known to far better than that. Thresholds beyond
// 2**40 (and NaN, which no comparison reaches) give the extreme counts.
inline std::int64_t least_reaching(double t) {
  if (!(t > -0x1p40)) return INT64_MIN;
  if (!(t < 0x1p40)) return INT64_MAX;
  auto k = static_cast<std::int64_t>(std::floor(t * 100.0));
  while (amount_of(k) >= t) --k;
  while (amount_of(k) < t) ++k;
  return k;
}

}  // namespace zelvane::rules
