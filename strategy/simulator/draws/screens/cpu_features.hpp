// What the processor and the operating system let this process run, found
// with cpuid and xgetbv.
#pragma once

namespace zelvane {

struct CpuFeatures {
  bool ssse3 = false;
  bool avx2 = false;    // with the operating system saving the ymm registers
  bool avx512 = false;  // F, BW and VBMI2, with the zmm and mask registers saved
};

CpuFeatures detect_cpu_features();

}  // namespace zelvane
