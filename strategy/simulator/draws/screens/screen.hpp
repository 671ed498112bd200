// Screening the generator's output for the simulator's draws, one way per
// instruction set, chosen once when the module is loaded.
//
// A screen turns state words into randint(0, 36) draws: the top 6 bits of
// each tempered word, kept when below 37, in order. Each instruction set has
// its own source file compiled with its own flags; a screen exists only where
// the compiler was allowed those instructions, and is chosen only where the
// processor and the operating system can run them. The scalar screen is the
// reference the others are tested against.
#pragma once

#include <cstdint>

namespace zelvane {

struct Screen {
  const char* name;  // "scalar", "ssse3", "avx2", "avx512"
  // Writes the draws of words[begin, end) to `out`, returns how many. `out`
  // needs room for end - begin + kScreenSlack bytes: wide stores run past
  // the last draw.
  int (*screen)(const std::uint32_t* words, int begin, int end, std::uint8_t* out);
  // Replaces the 624 words by the generator's next block.
  void (*twist)(std::uint32_t* words);
};

constexpr int kScreenSlack = 64;

// One per instruction set, with null members where this build has none.
extern const Screen kScalarScreen;
extern const Screen kSsse3Screen;
extern const Screen kAvx2Screen;
extern const Screen kAvx512Screen;

// All of them, the best last.
constexpr int kScreenCount = 4;
extern const Screen* const kScreens[kScreenCount];

// The screen in use: the scalar one until choose_screen() runs.
extern const Screen* g_screen;

// Chooses the best screen this processor runs, or the one that the
// test-only environment variable ZELVANE_SCREEN names. False with an error
// set when it names none that can run here.
bool choose_screen();

// Whether this processor and build can run `screen`.
bool runs_here(const Screen& screen);

// The scalar twist, which screens without a vector one of their own share.
void twist_scalar(std::uint32_t* words);

}  // namespace zelvane
