// Choosing the screen when the module is loaded.
#include <cstdlib>
#include <cstring>

#include "common/ref.hpp"
#include "strategy/simulator/draws/screens/cpu_features.hpp"
#include "strategy/simulator/draws/screens/screen.hpp"

namespace zelvane {
namespace {

// A screen built without its instruction set has a null function, so the build is checked before
// the processor. Screens are told apart by address, and one not listed here counts as needing no
// processor feature.
bool runs(const Screen& screen, const CpuFeatures& cpu) {
  if (screen.screen == nullptr) return false;
  if (&screen == &kSsse3Screen) return cpu.ssse3;
  if (&screen == &kAvx2Screen) return cpu.avx2;
  if (&screen == &kAvx512Screen) return cpu.avx512;
  return true;
}

}  // namespace

// Order is preference: choose_screen keeps the last entry that runs, so a new screen belongs after
// those it should beat.
const Screen* const kScreens[kScreenCount] = {&kScalarScreen, &kSsse3Screen, &kAvx2Screen,
                                              &kAvx512Screen};
const Screen* g_screen = &kScalarScreen;

bool runs_here(const Screen& screen) { return runs(screen, detect_cpu_features()); }

bool choose_screen() {
  const CpuFeatures cpu = detect_cpu_features();
  // For the tests, which run every screen this machine can.
  const char* wanted = std::getenv("ZELVANE_SCREEN");
  // An empty value counts as unset. A named screen that cannot run fails with ImportError set and
  // g_screen untouched, rather than falling back to another.
  if (wanted != nullptr && *wanted != '\0') {
    for (const Screen* s : kScreens) {
      if (std::strcmp(s->name, wanted) != 0) continue;
      if (!runs(*s, cpu)) {
        PyErr_Format(PyExc_ImportError, "ZELVANE_SCREEN=%s: this processor or build cannot run it",
                     wanted);
        return false;
      }
      g_screen = s;
      return true;
    }
    PyErr_Format(PyExc_ImportError, "ZELVANE_SCREEN=%s: not a screen (scalar, ssse3, avx2, avx512)",
                 wanted);
    return false;
  }
  // No break: with ssse3 and avx2 but not avx512, g_screen moves from scalar to ssse3 and ends at
  // avx2.
  for (const Screen* s : kScreens)
    if (runs(*s, cpu)) g_screen = s;
  return true;
}

}  // namespace zelvane
