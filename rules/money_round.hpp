// The interpreter's round(x, 2) for doubles, bit for bit, without going
// through decimal strings.
//
// The interpreter rounds the exact binary value of x to a multiple of 0.01
// (halfway cases to the even cent count) and returns the nearest double to
// that decimal, keeping the sign (round(-0.001, 2) is -0.0). Non-finite values
// come back unchanged.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace zelvane::rules {

// Cent count of the exact binary value of |x|, rounded half to even; only
// for |x| < 2**46, where it stays below 2**53.
inline std::uint64_t exact_cents(std::uint64_t bits) {
  const std::uint64_t biased = (bits >> 52) & 0x7ff;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // |x| = mantissa * 2**-shift, mantissa below 2**53, shift at least 7 here.
  const std::uint64_t mantissa = biased ? fraction | (std::uint64_t{1} << 52) : fraction;
  const std::uint64_t shift = biased ? 1075 - biased : 1074;
  // 100 * mantissa < 2**60: the exact value of |x| * 100 is scaled / 2**shift.
  const std::uint64_t scaled = mantissa * 100;
  if (shift > 62) return 0;  // |x| * 100 < 2**60 / 2**63 < 0.5
  std::uint64_t cents = scaled >> shift;
  const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (cents & 1))) ++cents;
  return cents;
}

inline double round2(double x) {
  // At 2**46 and above the doubles are at least 2**-6 apart, more than the
  // 0.01 between cents, so the decimal result (within 0.005 of x) is nearest
  // to x itself; integers (every double from 2**52 on) also stay as they are.
  if (!(std::fabs(x) < 0x1p46)) return x;  // also NaN and the infinities
  const std::uint64_t cents = exact_cents(std::bit_cast<std::uint64_t>(x));
  // cents < 2**53 converts exactly, and one division is correctly rounded.
  return std::copysign(static_cast<double>(cents) / 100.0, x);
}

}  // namespace zelvane::rules
