// The simulator's bet, one row per group of covered numbers: the numbers,
// and what a hit on them returns, multiple x stake / divisor (the stake
// included). The spins' outcomes, the cents model's payouts and the objects
// path all derive from these rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zelvane::rules {

struct Group {
  long first, last;  // the numbers first to last
  long multiple, divisor;
};

// In the order a hit is tested.
inline constexpr std::array<Group, 3> kGroups = {{
    {0, 0, 36, 20},    // 1 unit of 20 straight on 0
    {13, 18, 6, 4},    // 5 units on the double street 13 to 18
    {19, 36, 28, 20},  // 14 units on 19 to 36
}};

// The stake at rest, in base units.
inline constexpr long kRestUnits = 20;

// The wheel's numbers, 0 up to this.
inline constexpr long kTopNumber = 36;

// What a spin means for the bet, in the order the simulator tests it: not
// covered (the stake doubles), covered but in no group (only an odd randint
// can do that: it pays nothing and the stake returns to rest), or a hit in
// group i, outcome kFirstGroup + i.
enum SpinOutcome : std::uint8_t { kMiss, kHitUnpaid, kFirstGroup };
inline constexpr int kOutcomes = kFirstGroup + static_cast<int>(kGroups.size());

constexpr const Group& group_of(int outcome) {
  return kGroups[static_cast<std::size_t>(outcome - kFirstGroup)];
}

// The outcome of an integer spin.
constexpr SpinOutcome outcome_of(long n) {
  for (std::size_t i = 0; i < kGroups.size(); ++i) {
    if (n >= kGroups[i].first && n <= kGroups[i].last) {
      return static_cast<SpinOutcome>(kFirstGroup + static_cast<int>(i));
    }
  }
  return kMiss;
}

// What the cents model relies on (cents.hpp): groups of wheel numbers,
// apart, with a number left uncovered; payouts whose products stay exact in
// 64 bits for any stake it plays, and whose divisors keep every payout that
// is not a halfway point at least 1/(2 x 50) of a cent away from one.
constexpr bool groups_are_sound() {
  for (std::size_t i = 0; i < kGroups.size(); ++i) {
    const Group& g = kGroups[i];
    if (g.first < 0 || g.first > g.last || g.last > kTopNumber) return false;
    if (g.multiple < 0 || g.multiple > (1 << 18) || g.divisor < 1 || g.divisor > 50) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (g.first <= kGroups[j].last && kGroups[j].first <= g.last) return false;
    }
  }
  for (long n = 0; n <= kTopNumber; ++n) {
    if (outcome_of(n) == kMiss) return true;
  }
  return false;
}
static_assert(groups_are_sound());

}  // namespace zelvane::rules
