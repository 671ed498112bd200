// Other threads' turns: every few milliseconds of native work the
// interpreter's lock is let go and taken again, as the interpreter's own
// loop does, so that other threads (a sleeping main thread, one that waits
// to handle a signal) run on time. The caller hands the generator's state
// back first and looks everything up again afterwards.
//
// A daemon thread that asks for the lock back while the interpreter exits
// is ended right there, as one running Python code would be; its frames
// unwind without touching the interpreter (common/lock_held.hpp).
#pragma once

#include <algorithm>
#include <chrono>

#include "common/interpreter_internals.hpp"
#include "common/ref.hpp"

namespace zelvane {

// When the running thread's turn is over.
class Turns {
 public:
  // Lets other threads run once the turn is over.
  void take_if_due() {
    if (Clock::now() < due_) return;
    Py_BEGIN_ALLOW_THREADS;
    Py_END_ALLOW_THREADS;
    due_ = after(turn_);
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Twice the interpreter's switch interval: a thread waiting for the lock
  // asks for it only after a whole interval in which no thread took it, and
  // letting go then hands it over. Shorter turns would keep it from asking.
  // The interpreter accepts intervals of any length: a turn too long for
  // the clock lasts for ever.
  static Clock::duration turn() {
    const unsigned long micros = std::max(pyx::internals::switch_interval_micros(), 500ul);
    constexpr auto kMost =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::duration::max());
    if (micros >= static_cast<unsigned long>(kMost.count() / 2)) return Clock::duration::max();
    return std::chrono::microseconds(2 * static_cast<std::chrono::microseconds::rep>(micros));
  }

  // Now plus `span`, or the clock's end when that lies beyond it.
  static Clock::time_point after(Clock::duration span) {
    const Clock::time_point now = Clock::now();
    return span < Clock::time_point::max() - now ? now + span : Clock::time_point::max();
  }

  const Clock::duration turn_ = turn();
  Clock::time_point due_ = after(turn_);
};

}  // namespace zelvane
