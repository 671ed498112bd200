// The simulator's run, shared by the simulator and the estimate.
#pragma once

#include "common/ref.hpp"
#include "strategy/simulator/money/money.hpp"

namespace zelvane {

// One run of the simulator on its money settings: the text "yes" or "no", or null with an error
// set.
pyx::Ref simulate(PyObject* module, const Money& money);

// The same through the interpreter's own arithmetic on the objects given,
// for settings outside the cent plan (Decimal, bool, huge integers, ...).
pyx::Ref simulate_with_objects(PyObject* module, const Money& money);

// The run's verdict as the text the simulator returns.
pyx::Ref verdict(bool reached);

// Refuses a run whose stake at rest is 0 or less while the loop would play:
// it could never end. Sets ValueError; returns null.
PyObject* refuse_resting_stake(PyObject* base_unit);

// Whether `f` is this module's own simulator function.
bool is_own_simulator(PyObject* module, PyObject* f);

}  // namespace zelvane
