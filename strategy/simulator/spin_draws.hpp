// Spins drawn natively exactly as the interpreter's randint(0, 36) draws
// them from its generator: getrandbits(6), that is the top 6 bits of the next
// 32-bit output, repeated while the value is 37 or more.
//
// The generator's output is screened a stretch at a time: every word's 6-bit
// value is stored and the write position only advances for accepted values,
// so the rejection costs no branch. The generator's index after the draws
// made is found again (`sync`) by counting the accepted values of the
// current stretch.
#pragma once

#include <algorithm>
#include <cstdint>

#include "strategy/simulator/mersenne_twister.hpp"

namespace zelvane {

class SpinDraws {
 public:
  // Draws continue from `mt`, which is updated in place: after `sync`, it
  // is the state that the interpreter's generator would hold.
  explicit SpinDraws(MtState& mt) : mt_(mt) { reset(); }

  // Forgets what was screened; call after `mt` was changed from outside.
  void reset() {
    next_ = count_ = 0;
    scan_ = mt_.index;
    stretch_length_ = kFirstStretch;
  }

  int next() {
    if (next_ == count_) refill();
    return value_[next_++];
  }

  // The values screened and not drawn yet, for a caller that draws them
  // itself and then reports how far it got.
  const std::uint8_t* unread() const { return value_ + next_; }
  const std::uint8_t* unread_end() const { return value_ + count_; }
  void read_up_to(const std::uint8_t* p) { next_ = static_cast<int>(p - value_); }

  // Brings the generator's index up to the draws made.
  void sync() {
    if (next_ == 0) return;
    int i = stretch_;
    for (int accepted = 0;; ++i) {
      accepted += (temper(mt_.words[i]) >> 26) < 37;
      if (accepted == next_) break;
    }
    mt_.index = i + 1;
  }

 private:
  // Stretches grow from a short first one (a run may take a spin or two)
  // to a third of the block.
  static constexpr int kFirstStretch = 16;
  static constexpr int kStretch = 208;

  // Screened words after the last accepted one were all rejected; a further
  // draw consumes them and goes on, into the next block if need be.
  [[gnu::noinline]] void refill() {
    int n = 0;
    do {
      if (scan_ == MtState::kWords) {
        twist(mt_);
        scan_ = 0;
      }
      const int end = std::min(scan_ + stretch_length_, MtState::kWords);
      stretch_length_ = std::min(2 * stretch_length_, kStretch);
      const int length = end - scan_;
      std::uint8_t bits[kStretch];
      for (int i = 0; i < length; ++i) bits[i] = temper(mt_.words[scan_ + i]) >> 26;
      for (int i = 0; i < length; ++i) {
        value_[n] = bits[i];
        n += bits[i] < 37;
      }
      stretch_ = scan_;
      scan_ = end;
    } while (n == 0);
    count_ = n;
    next_ = 0;
  }

  MtState& mt_;
  int scan_ = 0;     // next word to screen
  int stretch_ = 0;  // first word of the stretch that `value_` holds
  int stretch_length_ = kFirstStretch;
  int next_ = 0;
  int count_ = 0;
  std::uint8_t value_[kStretch];
};

}  // namespace zelvane
