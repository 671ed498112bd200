// Zelvane_Simulator: one money-management run on random spins.
#include "strategy/simulator/simulator.hpp"

#include "common/args.hpp"
#include "common/guard.hpp"
#include "strategy/entry_points.hpp"

namespace zelvane {
namespace {
enum Arg { base_unit, initial_balance, goal, max_loss };

}  // namespace

// The type check comes first because the two macros after it read the object unchecked. A function
// replaced on the module fails one of these tests, and the estimate then calls it as an object.
bool is_own_simulator(PyObject* module, PyObject* f) {
  // The function table lists it shielded.
  return PyCFunction_Check(f) && PyCFunction_GET_SELF(f) == module &&
         PyCFunction_GET_FUNCTION(f) == pyx::shielded<Zelvane_Simulator>();
}

PyObject* Zelvane_Simulator(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
  decltype(kSimulator)::Bound a;
  if (!kSimulator.parse(args, nargs, kwnames, a)) return nullptr;
  const Money money{a[base_unit], a[initial_balance], a[goal], a[max_loss]};
  // An empty result is released as null, which tells the interpreter that an error is set.
  return simulate(module, money).release();
}

}  // namespace zelvane
