// The interpreter's generator, MT19937, as plain data: 624 state words and
// the position of the next word to hand out (624 means "twist first").
#pragma once

#include <cstdint>

namespace zelvane {

struct MtState {
  static constexpr int kWords = 624;
  std::uint32_t words[kWords];
  int index;  // 0..624
};

// Replaces all 624 words by the next block, as the generator does when its
// index reaches the end; the caller resets the index to 0. Only the scalar
// screen's file compiles it (see screen.hpp); others call that one.
inline void twist_words(std::uint32_t* w) {
  constexpr int kN = MtState::kWords, kM = 397;
  constexpr std::uint32_t kMatrix = 0x9908b0dfu, kUpper = 0x80000000u, kLower = 0x7fffffffu;
  auto mix = [&](std::uint32_t hi, std::uint32_t lo, std::uint32_t far) {
    const std::uint32_t y = (hi & kUpper) | (lo & kLower);
    return far ^ (y >> 1) ^ ((0u - (y & 1u)) & kMatrix);
  };
  int k = 0;
  for (; k < kN - kM; ++k) w[k] = mix(w[k], w[k + 1], w[k + kM]);
  for (; k < kN - 1; ++k) w[k] = mix(w[k], w[k + 1], w[k + kM - kN]);
  w[kN - 1] = mix(w[kN - 1], w[0], w[kM - 1]);
}

// The output transform applied to each state word as it is handed out.
inline std::uint32_t temper(std::uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace zelvane
