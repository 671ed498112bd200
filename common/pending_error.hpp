// Keeps the pending error across a cleanup.
#pragma once

#include "common/ref.hpp"

namespace pyx {

// Sets the pending error (if any) aside for the guard's life, so that the
// cleanup inside it runs with none set, and raises it again when the guard
// ends. Errors the cleanup raised are dropped: what failed first is what the
// caller hears of, and with nothing pending nothing is left set.
class KeepPendingError {
 public:
  KeepPendingError() noexcept : raised_(PyErr_GetRaisedException()) {}
  KeepPendingError(const KeepPendingError&) = delete;
  KeepPendingError& operator=(const KeepPendingError&) = delete;
  // Setting the kept error (or none) replaces whatever the cleanup left;
  // a thread ended at exit leaves it alone (lock_held.hpp).
  ~KeepPendingError() noexcept(false) {
    if (lock_held()) PyErr_SetRaisedException(raised_);
  }

 private:
  PyObject* raised_;  // owned until handed back
};

}  // namespace pyx
