// The live run's progression, one row per level: what a level covers, how
// its stake is cut, how the stake grows into it after a loss and at it after
// a hit below the best balance, and how its chips are laid.
//
// Plain data, readable without the interpreter: the live run reads it
// through the interpreter's arithmetic, and a model of the same rules can
// include it on its own. Nothing else states these counts.
#pragma once

#include <array>
#include <cstddef>

namespace zelvane::rules {

// The number coverages a run can end at, in the order of every per-coverage
// column below.
inline constexpr std::array<long, 3> kCoverages = {26, 28, 30};
template <typename T>
using ByCoverage = std::array<T, kCoverages.size()>;

// Payout multiples, the stake included.
inline constexpr long kCornerPayout = 9;
inline constexpr long kSplitPayout = 18;

// How a level's stake is cut. `shares`: every corner carries the same
// share, the stake over the level. `units`: a corner carries
// `corner_units` units and a split one; the stake over the level's units is
// one unit.
enum class Layout : unsigned char { shares, units };

// The stake after a hit below the best balance: one base unit more on each
// share, r(level x base_unit), or on each unit, r(c x base_unit + s x
// base_unit) for c corner units and s splits (s as a float).
enum class HitGrowth : unsigned char { base_unit_per_share, base_unit_per_unit };

// What a loss that reaches the level does to the stake, in order: with
// `evens_corners`, a corner's share that is not a whole number of corner
// units, r(stake / (corners x base_unit)) % corner_units != 0, first gets one
// base unit more on every corner; then stake += r(stake / divisor), the new
// position taking one share of the layout it joins. Divisor 0: no change.
struct LossGrowth {
  bool evens_corners;
  ByCoverage<long> divisor;
};

// A placement step. Stakes are broken into the host's chips and clicked
// onto each position in turn.
enum class Step : unsigned char {
  none,
  whole_stake,       // stake / level on every corner, the corner list shown
  repeat,            // the table's repeat control, then the repeat pause
  short_repeat,      // the repeat control, then the short pause
  units_on_corners,  // corner_units base units on every corner
  unit_on_splits,    // one base unit on each split covered
  share_on_newest,   // one share on the position this level added, if any
  full_layout,       // the whole layout: corners by the host's plan, one unit on the split
};
using Placement = std::array<Step, 3>;

struct Level {
  long level;     // the last row also stands for every level above it
  bool starting;  // a run may start here: the starting corner count
  int corners;
  ByCoverage<int> splits;
  Layout layout;
  int corner_units;
  ByCoverage<long> units;  // shares or units the stake is cut into
  LossGrowth loss;
  HitGrowth hit;
  // Chips laid after a won spin and after a lost one. Before the first
  // settled spin the level is a starting one, whose two are the same.
  Placement won, lost;
};

namespace level_steps {
using enum Step;
inline constexpr Placement kWhole = {whole_stake};
inline constexpr Placement kCornerUnits = {repeat, units_on_corners};
inline constexpr Placement kLastCorner = {short_repeat, share_on_newest};
inline constexpr Placement kAllUnits = {repeat, units_on_corners, unit_on_splits};
inline constexpr Placement kFull = {full_layout};
inline constexpr Placement kNewestSplit = {repeat, share_on_newest};
inline constexpr Placement kRepeat = {repeat};
}  // namespace level_steps

inline constexpr auto kLevels = [] {
  using namespace level_steps;
  using enum Layout;
  using enum HitGrowth;
  constexpr bool evens = true;
  // clang-format off
  return std::array<Level, 10>{{
  //   level start  corners splits      layout  corner units         loss growth            hit growth           placed after a win, a loss
  //                        by coverage         units  by coverage   (evens, divisor)
      {1,    true,  1,      {0, 0, 0},  shares, 1,     {1, 1, 1},    {!evens, {0, 0, 0}},   base_unit_per_share, kWhole, kWhole},
      {2,    true,  2,      {0, 0, 0},  shares, 1,     {2, 2, 2},    {!evens, {1, 1, 1}},   base_unit_per_share, kWhole, kWhole},
      {3,    true,  3,      {0, 0, 0},  shares, 1,     {3, 3, 3},    {!evens, {2, 2, 2}},   base_unit_per_share, kWhole, kWhole},
      {4,    false, 4,      {0, 0, 0},  shares, 1,     {4, 4, 4},    {!evens, {3, 3, 3}},   base_unit_per_share, kCornerUnits, kLastCorner},
      {5,    false, 5,      {0, 0, 0},  shares, 1,     {5, 5, 5},    {!evens, {4, 4, 4}},   base_unit_per_share, kCornerUnits, kLastCorner},
      {6,    false, 6,      {0, 0, 0},  shares, 1,     {6, 6, 6},    {!evens, {5, 5, 5}},   base_unit_per_share, kCornerUnits, kLastCorner},
      {7,    false, 6,      {1, 1, 1},  units,  2,     {13, 13, 13}, {evens, {12, 12, 12}}, base_unit_per_unit,  kAllUnits, kFull},
      {8,    false, 6,      {1, 2, 2},  units,  2,     {13, 14, 14}, {!evens, {0, 13, 13}}, base_unit_per_unit,  kAllUnits, kNewestSplit},
      {9,    false, 6,      {1, 2, 3},  units,  2,     {13, 14, 15}, {!evens, {0, 0, 14}},  base_unit_per_unit,  kAllUnits, kNewestSplit},
      {10,   false, 6,      {1, 2, 3},  units,  2,     {13, 14, 15}, {!evens, {0, 0, 0}},   base_unit_per_unit,  kAllUnits, kRepeat},
  }};
  // clang-format on
}();

// The row of a level from 1 up.
constexpr const Level& level_row(long level) {
  const long last = static_cast<long>(kLevels.size());
  return kLevels[static_cast<std::size_t>((level < last ? level : last) - 1)];
}

// The row a level is reached from by a loss (level 2 up).
constexpr const Level& row_below(long level) { return level_row(level - 1); }

// The starting corner counts: the levels a run may start at.
inline constexpr auto kStartingCounts = [] {
  constexpr std::size_t n = [] {
    std::size_t count = 0;
    for (const Level& row : kLevels) count += row.starting ? 1 : 0;
    return count;
  }();
  std::array<long, n> counts{};
  std::size_t i = 0;
  for (const Level& row : kLevels) {
    if (row.starting) counts[i++] = row.level;
  }
  return counts;
}();

// The column of a coverage (one of kCoverages).
constexpr std::size_t coverage_column(long coverage) {
  std::size_t i = 0;
  while (i + 1 < kCoverages.size() && kCoverages[i] != coverage) ++i;
  return i;
}

// The most corners and splits any level covers; the per-corner share of
// the stop rules is the stake over the most corners.
inline constexpr int kMostCorners = kLevels.back().corners;
inline constexpr int kMostSplits = kLevels.back().splits.back();

// What the readers rely on. At a shares level the level itself is the
// corner count, the share count and, less one, the loss divisor, so the run
// computes with its own level value, which keeps the type of the starting
// count the user gave.
constexpr bool consistent() {
  for (std::size_t i = 0; i < kLevels.size(); ++i) {
    const Level& row = kLevels[i];
    if (row.level != static_cast<long>(i) + 1) return false;
    for (std::size_t c = 0; c < kCoverages.size(); ++c) {
      if (row.layout == Layout::shares &&
          (row.corners != row.level || row.units[c] != row.level || row.splits[c] != 0 ||
           row.corner_units != 1 || (i > 0 && row.loss.divisor[c] != row.level - 1))) {
        return false;
      }
      // One position added per level, so that a loss adds at most one.
      if (i > 0 &&
          row.corners + row.splits[c] > kLevels[i - 1].corners + kLevels[i - 1].splits[c] + 1)
        return false;
    }
  }
  const Level& last = kLevels.back();
  for (const Level& row : kLevels) {
    for (int splits : row.splits) {
      if (row.corners > last.corners || splits > last.splits.back()) return false;
    }
  }
  return last.splits == kLevels[kLevels.size() - 2].splits;
}
static_assert(consistent());

}  // namespace zelvane::rules
