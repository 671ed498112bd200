// Whether the running thread holds the interpreter's lock, for the handles
// that must touch no reference count without it.
//
// The interpreter ends a daemon thread that wants the lock back after
// finalisation has begun (take_gil calls PyThread_exit_thread). With glibc
// that is pthread_exit, which unwinds the thread's stack through our frames
// as a forced unwind: destructors run, with no thread state attached, while
// the main thread finalises. The handles then leave their references alone,
// as the interpreter leaves the frames of such a thread. On Windows the
// thread ends without unwinding, so no destructor runs at all and the rule
// holds there as well.
#pragma once

#include "common/interpreter_internals.hpp"

namespace pyx {

// Until finalisation begins no thread is ended, and every handle is dropped
// with the lock held; that test reads one global and comes first, as the
// handles are dropped on every spin of a called randint. From then on, a
// current thread state is attached exactly while the lock is held: it is
// detached before the lock is let go, and attached again only once it is
// taken (a thread-local read, through the interpreter's library).
// PyGILState_Check() is no test: once a subinterpreter exists it answers 1
// always. A subinterpreter cannot end with daemon threads of its own left.
inline bool lock_held() {
  return !internals::finalizing() || internals::attached_thread_state() != nullptr;
}

}  // namespace pyx
