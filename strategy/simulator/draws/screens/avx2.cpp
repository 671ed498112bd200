// The AVX2 screen: 32 words a step, each 8 draws compacted by a pshufb, and
// a twist 8 words at a time.
//
// Compiled with AVX2 allowed; nothing here may be shared with other files
// (internal linkage only), and only the tables' header is included.
#include "strategy/simulator/draws/screens/screen.hpp"

#if defined(__AVX2__)
#include <immintrin.h>

#include "strategy/simulator/draws/screens/tables.hpp"

namespace zelvane {
namespace {

constexpr int kStep = 32;

__m256i splat(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }

// The top 6 bits of the tempered words; the last tempering step only
// changes bits 0 to 13, so it is left out.
__m256i top_bits(__m256i y) {
  y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
  y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 7), splat(0x9d2c5680u)));
  y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 15), splat(0xefc60000u)));
  return _mm256_srli_epi32(y, 26);
}

// Stores the accepted ones of the low 8 bytes of `values`; returns how many.
int compact8(__m128i values, unsigned mask, std::uint8_t* out) {
  const __m128i order =
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCompactTable.index[mask]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(values, order));
  return kCompactTable.count[mask];
}

// The draws of 32 words, of which those in `live` count.
int step(const std::uint32_t* p, unsigned live, std::uint8_t* out) {
  const __m256i* q = reinterpret_cast<const __m256i*>(p);
  const __m256i v0 = top_bits(_mm256_loadu_si256(q)), v1 = top_bits(_mm256_loadu_si256(q + 1));
  const __m256i v2 = top_bits(_mm256_loadu_si256(q + 2)), v3 = top_bits(_mm256_loadu_si256(q + 3));
  // The packs work within 128-bit lanes; the permutation puts the words'
  // bytes back in order.
  const __m256i packed =
      _mm256_packus_epi16(_mm256_packus_epi32(v0, v1), _mm256_packus_epi32(v2, v3));
  const __m256i bytes =
      _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  const unsigned mask =
      static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(37), bytes))) &
      live;
  const __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
  int n = compact8(low, mask & 0xff, out);
  n += compact8(_mm_srli_si128(low, 8), (mask >> 8) & 0xff, out + n);
  n += compact8(high, (mask >> 16) & 0xff, out + n);
  return n + compact8(_mm_srli_si128(high, 8), mask >> 24, out + n);
}

int screen(const std::uint32_t* words, int begin, int end, std::uint8_t* out) {
  std::uint8_t* const start = out;
  int i = begin;
  for (; i + kStep <= end; i += kStep) out += step(words + i, ~0u, out);
  if (i < end) {
    // The rest through a copy, so that no load reaches past the state.
    std::uint32_t rest[kStep] = {};
    for (int j = 0; j < end - i; ++j) rest[j] = words[i + j];
    out += step(rest, (1u << (end - i)) - 1, out);
  }
  return static_cast<int>(out - start);
}

// The generator's recurrence, word k from words k, k + 1 and k + 397 (mod
// 624), with those below k already replaced.
std::uint32_t mix(std::uint32_t hi, std::uint32_t lo, std::uint32_t far) {
  const std::uint32_t y = (hi & 0x80000000u) | (lo & 0x7fffffffu);
  return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
}

__m256i mix(__m256i hi, __m256i lo, __m256i far) {
  const __m256i y = _mm256_or_si256(_mm256_and_si256(hi, splat(0x80000000u)),
                                    _mm256_and_si256(lo, splat(0x7fffffffu)));
  const __m256i odd = _mm256_cmpeq_epi32(_mm256_and_si256(y, splat(1)), splat(1));
  return _mm256_xor_si256(_mm256_xor_si256(far, _mm256_srli_epi32(y, 1)),
                          _mm256_and_si256(odd, splat(0x9908b0dfu)));
}

__m256i load(const std::uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Eight words at a time: a word's inputs lie at least 227 words before it
// (already replaced, as the recurrence wants) or after the eight (not yet).
void twist(std::uint32_t* w) {
  constexpr int kN = 624, kM = 397, kWidth = 8;
  int k = 0;
  for (; k + kWidth <= kN - kM; k += kWidth)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + k),
                        mix(load(w + k), load(w + k + 1), load(w + k + kM)));
  for (; k < kN - kM; ++k) w[k] = mix(w[k], w[k + 1], w[k + kM]);
  for (; k + kWidth <= kN - 1; k += kWidth)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + k),
                        mix(load(w + k), load(w + k + 1), load(w + k + kM - kN)));
  for (; k < kN - 1; ++k) w[k] = mix(w[k], w[k + 1], w[k + kM - kN]);
  w[kN - 1] = mix(w[kN - 1], w[0], w[kM - 1]);
}

}  // namespace

const Screen kAvx2Screen{"avx2", screen, twist};

}  // namespace zelvane

#else

namespace zelvane {
const Screen kAvx2Screen{"avx2", nullptr, nullptr};
}  // namespace zelvane

#endif
