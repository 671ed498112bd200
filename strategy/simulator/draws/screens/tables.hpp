// Byte-shuffle tables for compacting eight draws by their acceptance mask:
// for each mask, the positions of its set bits in order, and their count.
// Built at compile time only (consteval), so that no function compiled with
// one file's instruction set can be shared with another's.
#pragma once

#include <cstdint>

namespace zelvane {

struct CompactTable {
  alignas(8) std::uint8_t index[256][8];
  std::uint8_t count[256];
};

consteval CompactTable make_compact_table() {
  CompactTable t{};
  for (int mask = 0; mask < 256; ++mask) {
    int n = 0;
    for (int i = 0; i < 8; ++i)
      if ((mask >> i) & 1) t.index[mask][n++] = static_cast<std::uint8_t>(i);
    // The unused places repeat the last position; they are overwritten or
    // past the draws.
    for (int i = n; i < 8; ++i) t.index[mask][i] = 7;
    t.count[mask] = static_cast<std::uint8_t>(n);
  }
  return t;
}

// One copy per file that uses it (constexpr: internal linkage).
constexpr CompactTable kCompactTable = make_compact_table();

}  // namespace zelvane
