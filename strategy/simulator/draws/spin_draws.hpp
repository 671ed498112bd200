// Spins drawn natively exactly as the interpreter's randint(0, 36) draws
// them from its generator: getrandbits(6), that is the top 6 bits of the next
// 32-bit output, repeated while the value is 37 or more.
//
// The generator's output is screened (screen.hpp) into a window of accepted
// draws: a short first stretch (a run may take a spin or two), then the rest
// of the block. The next block is only twisted when a draw from it is
// needed, so the state stays the interpreter's at any draw. The generator's
// index after the draws made is found again (`sync`) by counting the
// accepted values of the current window.
#pragma once

#include <cstdint>

#include "common/compiler.hpp"
#include "strategy/simulator/draws/mersenne_twister.hpp"
#include "strategy/simulator/draws/screens/screen.hpp"

namespace zelvane {

// Follows the last draw of a window, so that a loop over a window can find
// its end by the code it reads (no draw is 37 or more).
constexpr std::uint8_t kWindowEnd = 39;

class SpinDraws {
 public:
  // Draws continue from `mt`, which is updated in place: after `sync`, it
  // is the state that the interpreter's generator would hold.
  explicit SpinDraws(MtState& mt) : mt_(mt) { reset(); }

  // Forgets what was screened; call after `mt` was changed from outside.
  void reset() {
    next_ = count_ = 0;
    scan_ = stretch_ = mt_.index;
    first_ = true;
    value_[0] = kWindowEnd;
  }

  int next() {
    if (next_ == count_) refill();
    return value_[next_++];
  }

  // The values screened and not drawn yet, up to kWindowEnd, for a caller
  // that draws them itself and then reports how far it got.
  const std::uint8_t* unread() const { return value_ + next_; }
  void read_up_to(const std::uint8_t* p) { next_ = static_cast<int>(p - value_); }

  // Brings the generator's index up to the draws made: whole chunks of the
  // window counted by the screen while they hold fewer draws than are
  // left, the last one word by word.
  void sync() {
    if (next_ == 0) return;
    int i = stretch_, left = next_;
    std::uint8_t scratch[kSyncChunk + kScreenSlack];
    for (; i + kSyncChunk <= MtState::kWords; i += kSyncChunk) {
      const int n = g_screen->screen(mt_.words, i, i + kSyncChunk, scratch);
      if (n >= left) break;
      left -= n;
    }
    for (;; ++i) {
      left -= (temper(mt_.words[i]) >> 26) < 37;
      if (left == 0) break;
    }
    mt_.index = i + 1;
  }

 private:
  static constexpr int kFirstStretch = 64;
  static constexpr int kSyncChunk = 64;

  // Screened words after the last accepted one were all rejected; a further
  // draw consumes them and goes on, into the next block if need be.
  PYX_NOINLINE void refill() {
    const Screen& screen = *g_screen;
    int n = 0;
    do {
      if (scan_ == MtState::kWords) {
        screen.twist(mt_.words);
        scan_ = 0;
      }
      const int end = first_ && scan_ + kFirstStretch < MtState::kWords ? scan_ + kFirstStretch
                                                                        : MtState::kWords;
      first_ = false;
      n = screen.screen(mt_.words, scan_, end, value_);
      stretch_ = scan_;
      scan_ = end;
    } while (n == 0);
    value_[n] = kWindowEnd;
    count_ = n;
    next_ = 0;
  }

  MtState& mt_;
  int scan_ = 0;     // next word to screen
  int stretch_ = 0;  // first word of the stretch that `value_` holds
  bool first_ = true;
  int next_ = 0;
  int count_ = 0;
  std::uint8_t value_[MtState::kWords + kScreenSlack];
};

}  // namespace zelvane
