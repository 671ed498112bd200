// The model's wheel: a fair single-zero wheel drawn from xoshiro256++, a
// generator of its own (never the interpreter's), seeded by splitmix64.
#pragma once

#include <cstdint>

namespace zelvane::odds {

inline constexpr std::uint32_t kPockets = 37;

class Wheel {
 public:
  // One seed and one stream number give one sequence of spins.
  Wheel(std::uint64_t seed, std::uint64_t stream) {
    std::uint64_t x = seed ^ (stream * 0xd1342543de82ef95ULL);
    for (auto& word : s_) word = splitmix(x);
  }

  // A pocket 0 to 36, each with the same chance: Lemire's multiply-shift
  // with the biased low products rejected. Two draws per 64-bit output.
  std::uint32_t spin() {
    for (;;) {
      if (!spare_left_) {
        spare_ = next();
        spare_left_ = true;
        if (auto pocket = bounded(static_cast<std::uint32_t>(spare_))) return *pocket;
      }
      spare_left_ = false;
      if (auto pocket = bounded(static_cast<std::uint32_t>(spare_ >> 32))) return *pocket;
    }
  }

 private:
  struct Pocket {
    std::uint32_t value;
    bool ok;
    explicit operator bool() const { return ok; }
    std::uint32_t operator*() const { return value; }
  };
  static constexpr std::uint32_t kRejectBelow = (0u - kPockets) % kPockets;  // 2**32 mod 37

  static Pocket bounded(std::uint32_t x) {
    const std::uint64_t m = std::uint64_t{x} * kPockets;
    return {static_cast<std::uint32_t>(m >> 32), static_cast<std::uint32_t>(m) >= kRejectBelow};
  }

  static std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[0] + s_[3], 23) + s_[0];
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  std::uint64_t s_[4];
  std::uint64_t spare_ = 0;
  bool spare_left_ = false;
};

}  // namespace zelvane::odds
