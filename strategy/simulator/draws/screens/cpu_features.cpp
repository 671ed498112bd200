// Processor feature detection, for GCC, clang and MSVC alike.
#include "strategy/simulator/draws/screens/cpu_features.hpp"

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define ZELVANE_X86 1
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace zelvane {

#if defined(ZELVANE_X86)
namespace {

struct Registers {
  std::uint32_t eax, ebx, ecx, edx;
};

Registers cpuid(unsigned leaf, unsigned subleaf) {
#if defined(_MSC_VER)
  int r[4];
  __cpuidex(r, static_cast<int>(leaf), static_cast<int>(subleaf));
  return {static_cast<std::uint32_t>(r[0]), static_cast<std::uint32_t>(r[1]),
          static_cast<std::uint32_t>(r[2]), static_cast<std::uint32_t>(r[3])};
#else
  Registers r{};
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
#endif
}

// The register state the operating system saves on a context switch.
std::uint64_t saved_state() {
#if defined(_MSC_VER)
  return _xgetbv(0);
#else
  std::uint32_t low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (std::uint64_t{high} << 32) | low;
#endif
}

bool bit(std::uint32_t word, int n) { return (word >> n) & 1u; }

// Bits of cpuid and of the saved state.
constexpr int kSsse3 = 9, kPopcnt = 23, kOsxsave = 27, kAvx = 28;  // leaf 1, ecx
constexpr int kAvx2 = 5, kAvx512f = 16, kAvx512bw = 30;            // leaf 7, ebx
constexpr int kAvx512vbmi2 = 6;                                    // leaf 7, ecx
constexpr std::uint64_t kXmmYmm = 0x6;                             // sse and avx state
constexpr std::uint64_t kXmmYmmZmm = 0x6 | 0xe0;  // and opmask, zmm0-15 high, zmm16-31

}  // namespace

CpuFeatures detect_cpu_features() {
  CpuFeatures f;
  const std::uint32_t top_leaf = cpuid(0, 0).eax;
  if (top_leaf < 1) return f;
  const Registers one = cpuid(1, 0);
  f.ssse3 = bit(one.ecx, kSsse3);
  if (top_leaf < 7 || !bit(one.ecx, kOsxsave) || !bit(one.ecx, kAvx) || !bit(one.ecx, kPopcnt))
    return f;
  const std::uint64_t saved = saved_state();
  const Registers seven = cpuid(7, 0);
  f.avx2 = (saved & kXmmYmm) == kXmmYmm && bit(seven.ebx, kAvx2);
  f.avx512 = f.avx2 && (saved & kXmmYmmZmm) == kXmmYmmZmm && bit(seven.ebx, kAvx512f) &&
             bit(seven.ebx, kAvx512bw) && bit(seven.ecx, kAvx512vbmi2);
  return f;
}

#else

CpuFeatures detect_cpu_features() { return {}; }

#endif

}  // namespace zelvane
