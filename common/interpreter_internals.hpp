// Every use of the interpreter's private API, in one place. None of these is
// promised to stay from one minor version to the next (they may change
// meaning, move or vanish), so each was checked against CPython 3.12 and a
// build for another version stops here until they are checked again.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#if PY_MAJOR_VERSION != 3 || PY_MINOR_VERSION != 12
#error \
    "common/interpreter_internals.hpp holds private interpreter API (type lookup, an object's dictionary slot, the switch interval, the finalisation test, _random.Random's memory layout) checked against CPython 3.12 only: check each entry against this version before building for it"
#endif

namespace pyx::internals {

// The attribute `name` found on `type` through its method resolution order,
// borrowed, or null (no error set). Runs no code when every dictionary on
// the way holds strings only.
inline PyObject* type_lookup(PyTypeObject* type, PyObject* name) {
  return _PyType_Lookup(type, name);
}

// Where `obj` keeps its own attribute dictionary (the slot may hold null),
// or null when it has no such slot: without making one on demand.
inline PyObject** dict_slot(PyObject* obj) { return _PyObject_GetDictPtr(obj); }

// The interpreter's switch interval (sys.setswitchinterval), in microseconds.
inline unsigned long switch_interval_micros() { return _PyEval_GetSwitchInterval(); }

// Whether the interpreter has begun to finalise: one global's read.
inline bool finalizing() { return _Py_IsFinalizing() != 0; }

// The running thread's attached state, or null; never fails nor asserts.
inline PyThreadState* attached_thread_state() { return _PyThreadState_UncheckedGet(); }

// set |= iterable, in place: 0, or -1 with an error set.
inline int set_update(PyObject* set, PyObject* iterable) { return _PySet_Update(set, iterable); }

// The memory layout of a _random.Random object (Modules/_randommodule.c):
// the Mersenne Twister's index, then its 624 words. Used only once a read
// through it has been seen to agree with getstate().
inline constexpr int kRandomWords = 624;
struct RandomObject {
  PyObject_HEAD int index;
  std::uint32_t state[kRandomWords];
};

}  // namespace pyx::internals
