// One simulated run: in cents where that is exact, otherwise on the
// interpreter's objects.
#include <memory>

#include "common/call.hpp"
#include "strategy/simulator/money/cents.hpp"
#include "strategy/simulator/simulator.hpp"

namespace zelvane {

using pyx::Ref;
using rules::kRestUnits;

Ref verdict(bool reached) { return Ref::borrow(reached ? pyx::name<"yes">() : pyx::name<"no">()); }

PyObject* refuse_resting_stake(PyObject* base_unit) {
  PyErr_Format(PyExc_ValueError,
               "Zelvane_Simulator(): the stake at rest, round(%ld * base_unit, 2), must be "
               "positive for the run to end (base_unit=%R)",
               kRestUnits, base_unit);
  return nullptr;
}

Ref simulate(PyObject* module, const Money& money) {
  // The plan and the spins' generator state on the heap: a randint of the
  // interpreter's may call the simulator again, each call on this stack.
  const auto plan = std::make_unique<CentPlan>();
  if (!make_cent_plan(money, *plan)) return simulate_with_objects(module, money);
  if (!plan->plays()) return verdict(plan->start >= plan->goal_at);
  if (plan->rest <= 0) return Ref::steal(refuse_resting_stake(money.base_unit));
  const auto spins = std::make_unique<Spins>(module);
  const int reached = play_in_cents(*plan, *spins);
  if (reached < 0 || !spins->release()) return Ref();
  return verdict(reached);
}

}  // namespace zelvane
