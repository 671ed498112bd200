// The simulator's money in integer cents, for settings where that is
// provably the interpreter's arithmetic.
//
// With plain floats and integers of magnitude at most 2**30, every amount
// the run computes stays below 2**34 (the loop test bounds the stake by
// goal + max_loss), so the interpreter's doubles carry errors of a few units
// of 2**-18, far under the distance between a cent count or a payout that is
// not a halfway point and the nearest halfway point: at least 1/(2 x 50) of
// a cent, 0.0001, for a group's divisor of 50 or less
// (rules/simulator_groups.hpp). Integers that small are exact as doubles,
// where the interpreter's integer arithmetic and mixed comparisons agree
// with double arithmetic. Then every
// rounded amount is D(k), the double nearest to k / 100 for its cent count
// k, and:
// - round(D(a) - D(b), 2) is D(a - b), and doubling a stake D(s) gives D(2s);
// - a group's payout of multiple x D(s) / divisor adds the nearest integer
//   to multiple x s / divisor cents, unless that is a halfway point (for
//   6/4, an odd stake), which is computed in doubles as the interpreter does;
// - the loop's comparisons with the doubles it tests against become
//   comparisons of cent counts with thresholds found once per call (D is
//   monotonic, so D(k) >= t exactly when k reaches the least such count).
#pragma once

#include <cstdint>
#include <limits>

#include "common/ref.hpp"
#include "strategy/simulator/draws/spins.hpp"
#include "strategy/simulator/money/money.hpp"

namespace zelvane {

struct CentPlan {
  static constexpr int kLevels = 64;  // stakes rest * 2**level
  static constexpr int kCodes = 40;   // spin codes, padded
  std::int64_t start;                 // balance at the start
  std::int64_t rest;                  // stake at rest
  std::int64_t goal_at;               // least balance that meets the goal
  std::int64_t floor_at[kLevels];     // least balance that may stake at a level
  // What a spin adds to the balance (payout less stake), by level and spin
  // code; halfway_jump(level) where a payout lands on a halfway point and
  // must be computed in doubles.
  std::int64_t change[kLevels][kCodes];
  // What kWindowEnd adds: it ends the loop by the goal test, and then tells
  // itself from a real end by the balance (real ones stay below 2**58: the
  // balance before a spin lies within 2**38 cents of 0, a payout is less
  // than 2**57).
  static constexpr std::int64_t kWindowEndJump = std::int64_t{1} << 62;
  // What a payout on a halfway point adds instead: it ends the loop the same
  // way, below kWindowEndJump / 2, and carries the level it was played at.
  static constexpr std::int64_t kHalfwayJump = std::int64_t{1} << 60;
  static constexpr int kLevelShift = 40;
  static constexpr std::int64_t halfway_jump(int level) {
    return kHalfwayJump + (std::int64_t{level} << kLevelShift);
  }
  static_assert(kWindowEnd < kCodes);

  // The loop's first test: whether the run plays at all.
  bool plays() const { return start < goal_at && start >= floor_at[0]; }
};

// Fills `plan` when all four settings (base_unit, initial_balance, goal,
// max_loss) are plain floats or integers within the bound; false otherwise.
bool make_cent_plan(const Money& money, CentPlan& plan);

// Plays one run whose stake at rest is positive: 1 when it reached the
// goal, 0 when not, -1 with an error set.
int play_in_cents(const CentPlan& plan, Spins& spins);

// Plays runs of the simulator `simulator`, whose stake at rest is positive
// and which play, one after the other: up to `runs`, and no further once
// `simulator` no longer holds (spins.hpp). Adds those that reached the goal
// to `reached`; returns how many ran (at least 1), -1 with an error set.
long play_runs_in_cents(const CentPlan& plan, Spins& spins, long runs,
                        const Spins::Found& simulator, long& reached);

}  // namespace zelvane
