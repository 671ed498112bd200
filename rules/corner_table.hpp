// The twelve table corners the strategy bets on, in tie-break order, and the
// split that completes each corner's double street.
#pragma once

#include <array>

namespace zelvane::rules {

struct CornerEntry {
  std::array<long, 4> numbers;  // ascending: n, n+1, n+3, n+4
  std::array<long, 2> split;    // the rest of the double street, smaller first
};

inline constexpr std::array<CornerEntry, 12> kCorners = {{
    {{1, 2, 4, 5}, {3, 6}},
    {{2, 3, 5, 6}, {1, 4}},
    {{7, 8, 10, 11}, {9, 12}},
    {{8, 9, 11, 12}, {7, 10}},
    {{13, 14, 16, 17}, {15, 18}},
    {{14, 15, 17, 18}, {13, 16}},
    {{19, 20, 22, 23}, {21, 24}},
    {{20, 21, 23, 24}, {19, 22}},
    {{25, 26, 28, 29}, {27, 30}},
    {{26, 27, 29, 30}, {25, 28}},
    {{31, 32, 34, 35}, {33, 36}},
    {{32, 33, 35, 36}, {31, 34}},
}};

// Double street k (0 to 5) holds the numbers 6k+1 to 6k+6.
inline constexpr int kDoubleStreets = 6;

}  // namespace zelvane::rules
