// The simulator's estimate and base-unit search: how many runs an estimate
// counts, and which of the host's base units the search estimates.
#pragma once

#include <array>

#include "common/ref.hpp"

namespace zelvane::rules {

// Simulated runs per estimate.
inline constexpr long kRepetition = 1000;

// The settings a candidate base unit must not exceed to be estimated, in the
// order they are tested; the others get 0%.
enum class CandidateLimit : unsigned char { goal, initial_balance, max_loss };
inline constexpr std::array<CandidateLimit, 3> kCandidateLimits = {
    CandidateLimit::goal, CandidateLimit::initial_balance, CandidateLimit::max_loss};

// base_unit <= each limit in turn, by the interpreter's comparison, the
// first false one ending the test: 1, 0, or -1 with an error set.
inline int allowed_candidate(PyObject* base_unit, PyObject* initial_balance, PyObject* goal,
                             PyObject* max_loss) {
  for (CandidateLimit limit : kCandidateLimits) {
    PyObject* bound = limit == CandidateLimit::goal              ? goal
                      : limit == CandidateLimit::initial_balance ? initial_balance
                                                                 : max_loss;
    pyx::Ref within = pyx::Ref::steal(PyObject_RichCompare(base_unit, bound, Py_LE));
    const int ok = within ? PyObject_IsTrue(within.get()) : -1;
    if (ok <= 0) return ok;
  }
  return 1;
}

}  // namespace zelvane::rules
