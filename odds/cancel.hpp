// A flag that stops the model's long calls running on other threads: the
// interpreter answers signals on its main thread only, and a worker
// without the lock cannot see them. The thread that catches an interrupt
// sets it; the calls read it between spins, without the lock.
#pragma once

#include <atomic>

#include "common/ref.hpp"

namespace zelvane::odds {

struct CancelObject {
  PyObject ob_base;
  std::atomic<bool> set;
};

// Adds the type `Cancel` and the exception `Cancelled` that a call stopped
// by it raises; false with an error set.
bool add_cancel(PyObject* module, PyObject*& cancel_type, PyObject*& cancelled);

// The flag of `cancel` (an instance of `cancel_type`), or null for None;
// false with a TypeError set for anything else.
bool cancel_flag(PyObject* cancel, PyObject* cancel_type, const std::atomic<bool>*& flag);

}  // namespace zelvane::odds
