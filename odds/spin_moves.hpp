// The three moves of a spin that the money model tells apart: a corner hit,
// a split hit, a miss; which numbers play each, and their chances.
#pragma once

#include <array>
#include <cstdint>

#include "odds/live_model.hpp"
#include "odds/wheel.hpp"

namespace zelvane::odds {

inline constexpr int kMoves = 3;

// The ranks that play each move: the first number of the corners, the
// first of the splits, an uncovered number.
inline std::array<std::uint32_t, kMoves> move_ranks(const LiveModel::Node& n) {
  return {0, static_cast<std::uint32_t>(n.corner_numbers), kPockets - 1};
}

inline std::array<double, kMoves> move_chances(const LiveModel::Node& n) {
  const double pockets = kPockets;
  return {n.corner_numbers / pockets, (n.covered - n.corner_numbers) / pockets,
          (static_cast<int>(kPockets) - n.covered) / pockets};
}

}  // namespace zelvane::odds
