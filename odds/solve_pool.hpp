// Many exact solves on one pool of threads: every choice's inner graph is
// built by one thread, then its tiers are shared out in batches, the
// largest choices first, within one memory limit for all of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "odds/forward_solver.hpp"

namespace zelvane::odds {

enum class PoolRefusal : std::uint8_t { none, memory, nodes, stake_stays };

struct ExactJob {
  Settings settings;
  SolveOptions options;
  // Out:
  PoolRefusal refusal = PoolRefusal::none;
  std::uint64_t states = 0;  // for a memory refusal: the states the solve would pass
  std::uint64_t bytes = 0;   // and its memory
  bool at_least = false;     // refused before its size was known: both figures are floors
  ForwardAnswer answer;
};

// Solves every job on `threads` threads, holding at most `memory` bytes
// between them. `signalled()` is asked every few hundredths of a second on
// the calling thread; true stops the work (false returned).
bool solve_all(std::vector<ExactJob>& jobs, unsigned threads, std::uint64_t memory,
               const std::function<bool()>& signalled);

// The threads the machine runs at once.
unsigned machine_threads();

// "about 730 million states, 1.4 GB: beyond the 1 GB limit"
std::string refusal_words(const ExactJob& job, std::uint64_t memory);

}  // namespace zelvane::odds
