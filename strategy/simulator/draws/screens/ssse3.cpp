// The SSSE3 screen: 16 words a step, each 8 draws compacted by a pshufb.
//
// Compiled with SSSE3 allowed; nothing here may be shared with other files
// (internal linkage only), and only the tables' header is included.
#include "strategy/simulator/draws/screens/screen.hpp"

#if defined(__SSSE3__) || (defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86)))
#include <tmmintrin.h>

#include "strategy/simulator/draws/screens/tables.hpp"

namespace zelvane {
namespace {

constexpr int kStep = 16;

// The top 6 bits of the tempered words; the last tempering step only
// changes bits 0 to 13, so it is left out.
__m128i top_bits(__m128i y) {
  y = _mm_xor_si128(y, _mm_srli_epi32(y, 11));
  y = _mm_xor_si128(
      y, _mm_and_si128(_mm_slli_epi32(y, 7), _mm_set1_epi32(static_cast<int>(0x9d2c5680u))));
  y = _mm_xor_si128(
      y, _mm_and_si128(_mm_slli_epi32(y, 15), _mm_set1_epi32(static_cast<int>(0xefc60000u))));
  return _mm_srli_epi32(y, 26);
}

// Stores the accepted ones of the low 8 bytes of `values`; returns how many.
int compact8(__m128i values, unsigned mask, std::uint8_t* out) {
  const __m128i order =
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCompactTable.index[mask]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(values, order));
  return kCompactTable.count[mask];
}

// The draws of 16 words, of which the first `live` count.
int step(const std::uint32_t* p, unsigned live, std::uint8_t* out) {
  const __m128i* q = reinterpret_cast<const __m128i*>(p);
  const __m128i v0 = top_bits(_mm_loadu_si128(q)), v1 = top_bits(_mm_loadu_si128(q + 1));
  const __m128i v2 = top_bits(_mm_loadu_si128(q + 2)), v3 = top_bits(_mm_loadu_si128(q + 3));
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v0, v1), _mm_packs_epi32(v2, v3));
  const unsigned mask =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(37), bytes))) & live;
  const int n = compact8(bytes, mask & 0xff, out);
  return n + compact8(_mm_srli_si128(bytes, 8), mask >> 8, out + n);
}

int screen(const std::uint32_t* words, int begin, int end, std::uint8_t* out) {
  std::uint8_t* const start = out;
  int i = begin;
  for (; i + kStep <= end; i += kStep) out += step(words + i, 0xffff, out);
  if (i < end) {
    // The rest through a copy, so that no load reaches past the state.
    std::uint32_t rest[kStep] = {};
    for (int j = 0; j < end - i; ++j) rest[j] = words[i + j];
    out += step(rest, (1u << (end - i)) - 1, out);
  }
  return static_cast<int>(out - start);
}

}  // namespace

const Screen kSsse3Screen{"ssse3", screen, twist_scalar};

}  // namespace zelvane

#else

namespace zelvane {
const Screen kSsse3Screen{"ssse3", nullptr, nullptr};
}  // namespace zelvane

#endif
