// The reference screen: today's generator output, word by word.
#include "strategy/simulator/draws/mersenne_twister.hpp"
#include "strategy/simulator/draws/screens/screen.hpp"

namespace zelvane {
namespace {

int screen(const std::uint32_t* words, int begin, int end, std::uint8_t* out) {
  // A stretch's values are found first (a loop the compiler vectorises),
  // then every value is stored and the write position only moves for
  // accepted ones, so the rejection costs no branch.
  constexpr int kStretch = 208;
  int n = 0;
  for (int at = begin; at < end; at += kStretch) {
    const int length = end - at < kStretch ? end - at : kStretch;
    std::uint8_t values[kStretch];
    for (int i = 0; i < length; ++i)
      values[i] = static_cast<std::uint8_t>(temper(words[at + i]) >> 26);
    for (int i = 0; i < length; ++i) {
      out[n] = values[i];
      n += values[i] < 37;
    }
  }
  return n;
}

}  // namespace

void twist_scalar(std::uint32_t* words) { twist_words(words); }

const Screen kScalarScreen{"scalar", screen, twist_scalar};

}  // namespace zelvane
