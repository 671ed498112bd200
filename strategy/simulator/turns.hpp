// Other threads' turns: every few milliseconds of native work the
// interpreter's lock is let go and taken again, as the interpreter's own
// loop does, so that other threads (a sleeping main thread, one that waits
// to handle a signal) run on time. The caller hands the generator's state
// back first and looks everything up again afterwards.
//
// A thread that waits for the lock while the interpreter shuts down is
// ended by it (pthread_exit), which cannot unwind through C++ frames. So an
// exit hook, run before the shutdown, has the threads that would wait for
// the lock stay where they are, without it, until the process ends.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/call.hpp"

namespace zelvane {
namespace turns {

inline std::atomic<bool> g_exiting{false};
inline std::atomic<int> g_waiting{0};    // threads between letting go and taking back
inline unsigned long g_exit_thread = 0;  // the thread that ran the hook; under the lock
inline bool g_hooked = false;            // under the lock

// atexit: no thread waits for the lock from now on, and none is waiting.
inline PyObject* at_exit(PyObject*, PyObject*) {
  g_exit_thread = PyThread_get_thread_ident();
  g_exiting.store(true);
  while (g_waiting.load() > 0) {
    Py_BEGIN_ALLOW_THREADS;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Py_END_ALLOW_THREADS;
  }
  Py_RETURN_NONE;
}

// Registers the exit hook once; false with an error set.
inline bool hook_exit() {
  if (g_hooked) return true;
  static PyMethodDef definition = {"zelvane_threads_at_exit", at_exit, METH_NOARGS, nullptr};
  pyx::Ref hook = pyx::Ref::steal(PyCFunction_New(&definition, nullptr));
  pyx::Ref atexit = hook ? pyx::Ref::steal(PyImport_ImportModule("atexit")) : pyx::Ref();
  pyx::Ref done = atexit ? pyx::call_method<"register">(atexit.get(), hook.get()) : pyx::Ref();
  g_hooked = static_cast<bool>(done);
  return g_hooked;
}

[[noreturn]] inline void stay_until_the_process_ends() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Lets go of the interpreter's lock and takes it back; false with an error.
inline bool let_others_run() {
  if (!hook_exit()) return false;
  // The exiting thread itself keeps the lock: nothing may stop it.
  if (g_exiting.load() && PyThread_get_thread_ident() == g_exit_thread) return true;
  PyThreadState* state = PyEval_SaveThread();
  g_waiting.fetch_add(1);
  if (g_exiting.load()) {
    g_waiting.fetch_sub(1);
    stay_until_the_process_ends();
  }
  PyEval_RestoreThread(state);
  g_waiting.fetch_sub(1);
  return true;
}

}  // namespace turns

// When the running thread's turn is over.
class Turns {
 public:
  // Lets other threads run once the turn is over; false with an error set.
  bool take_if_due() {
    if (Clock::now() < due_) return true;
    if (!turns::let_others_run()) return false;
    due_ = Clock::now() + turn_;
    return true;
  }

 private:
  using Clock = std::chrono::steady_clock;
  // Twice the interpreter's switch interval: a thread waiting for the lock
  // asks for it only after a whole interval in which no thread took it, and
  // letting go then hands it over. Shorter turns would keep it from asking.
  const std::chrono::microseconds turn_{2 * std::max(_PyEval_GetSwitchInterval(), 500ul)};
  Clock::time_point due_ = Clock::now() + turn_;
};

}  // namespace zelvane
