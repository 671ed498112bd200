// The AVX-512 screen: 64 words a step, their draws compacted at once by
// vpcompressb (VBMI2), and a twist 16 words at a time.
//
// Compiled with AVX-512 F, BW and VBMI2 allowed; nothing here may be shared
// with other files (internal linkage only).
#include "strategy/simulator/draws/screens/screen.hpp"

#if defined(__AVX512F__) && defined(__AVX512BW__) && (defined(__AVX512VBMI2__) || defined(_MSC_VER))
// GCC 12's AVX-512 header leaves its "undefined" vectors self-initialised,
// which its own uninitialised-use warning then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

namespace zelvane {
namespace {

constexpr int kStep = 64;

__m512i splat(std::uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }

// The top 6 bits of the tempered words; the last tempering step only
// changes bits 0 to 13, so it is left out.
__m512i top_bits(__m512i y) {
  y = _mm512_xor_si512(y, _mm512_srli_epi32(y, 11));
  y = _mm512_xor_si512(y, _mm512_and_si512(_mm512_slli_epi32(y, 7), splat(0x9d2c5680u)));
  y = _mm512_xor_si512(y, _mm512_and_si512(_mm512_slli_epi32(y, 15), splat(0xefc60000u)));
  return _mm512_srli_epi32(y, 26);
}

// The draws of 64 words, of which those in `live` count. The compacted
// bytes go to a register and are stored whole (a compressing store to
// memory is slow on some processors).
int step(const std::uint32_t* p, std::uint64_t live, std::uint8_t* out) {
  const __m512i v0 = top_bits(_mm512_loadu_si512(p)), v1 = top_bits(_mm512_loadu_si512(p + 16));
  const __m512i v2 = top_bits(_mm512_loadu_si512(p + 32));
  const __m512i v3 = top_bits(_mm512_loadu_si512(p + 48));
  // The packs work within 128-bit lanes: lane i holds words 4i to 4i + 3 of
  // each input in turn; the permutation puts them back in order.
  const __m512i packed =
      _mm512_packus_epi16(_mm512_packus_epi32(v0, v1), _mm512_packus_epi32(v2, v3));
  const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m512i bytes = _mm512_permutexvar_epi32(order, packed);
  const __mmask64 accepted = _mm512_cmplt_epu8_mask(bytes, _mm512_set1_epi8(37)) & live;
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(accepted, bytes));
  return static_cast<int>(_mm_popcnt_u64(accepted));
}

int screen(const std::uint32_t* words, int begin, int end, std::uint8_t* out) {
  std::uint8_t* const start = out;
  int i = begin;
  for (; i + kStep <= end; i += kStep) out += step(words + i, ~std::uint64_t{0}, out);
  if (i < end) {
    // The rest through a copy, so that no load reaches past the state.
    alignas(64) std::uint32_t rest[kStep] = {};
    for (int j = 0; j < end - i; ++j) rest[j] = words[i + j];
    out += step(rest, (std::uint64_t{1} << (end - i)) - 1, out);
  }
  return static_cast<int>(out - start);
}

// The generator's recurrence, word k from words k, k + 1 and k + 397 (mod
// 624), with those below k already replaced.
std::uint32_t mix(std::uint32_t hi, std::uint32_t lo, std::uint32_t far) {
  const std::uint32_t y = (hi & 0x80000000u) | (lo & 0x7fffffffu);
  return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
}

__m512i mix(__m512i hi, __m512i lo, __m512i far) {
  // Upper bit of hi, lower 31 of lo (a bitwise select).
  const __m512i y = _mm512_ternarylogic_epi32(splat(0x80000000u), hi, lo, 0xca);
  const __mmask16 odd = _mm512_test_epi32_mask(y, splat(1));
  const __m512i shifted = _mm512_xor_si512(far, _mm512_srli_epi32(y, 1));
  return _mm512_mask_xor_epi32(shifted, odd, shifted, splat(0x9908b0dfu));
}

// Sixteen words at a time: a word's inputs lie at least 227 words before it
// (already replaced, as the recurrence wants) or after the sixteen (not yet).
void twist(std::uint32_t* w) {
  constexpr int kN = 624, kM = 397, kWidth = 16;
  int k = 0;
  for (; k + kWidth <= kN - kM; k += kWidth)
    _mm512_storeu_si512(w + k, mix(_mm512_loadu_si512(w + k), _mm512_loadu_si512(w + k + 1),
                                   _mm512_loadu_si512(w + k + kM)));
  for (; k < kN - kM; ++k) w[k] = mix(w[k], w[k + 1], w[k + kM]);
  for (; k + kWidth <= kN - 1; k += kWidth)
    _mm512_storeu_si512(w + k, mix(_mm512_loadu_si512(w + k), _mm512_loadu_si512(w + k + 1),
                                   _mm512_loadu_si512(w + k + kM - kN)));
  for (; k < kN - 1; ++k) w[k] = mix(w[k], w[k + 1], w[k + kM - kN]);
  w[kN - 1] = mix(w[kN - 1], w[0], w[kM - 1]);
}

}  // namespace

const Screen kAvx512Screen{"avx512", screen, twist};

}  // namespace zelvane

#else

namespace zelvane {
const Screen kAvx512Screen{"avx512", nullptr, nullptr};
}  // namespace zelvane

#endif
