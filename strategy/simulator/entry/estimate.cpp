// Zelvane_Percentage: the share of 1000 simulated runs that reach the goal.
#include <memory>

#include "common/args.hpp"
#include "common/call.hpp"
#include "rules/estimate.hpp"
#include "strategy/entry_points.hpp"
#include "strategy/simulator/money/cents.hpp"
#include "strategy/simulator/simulator.hpp"

namespace zelvane {
namespace {

using pyx::Ref;

using rules::kRepetition;

enum Arg { base_unit, initial_balance, goal, max_loss, username, already_checked };

// Runs of the module's own simulator, played here for as long as `simulator`
// holds (spins.hpp) and while any are left: adds them to `done` and those
// reaching the goal to `reached`. False with an error set.
bool own_runs(const CentPlan& plan, PyObject* base_unit, Spins& spins,
              const Spins::Found& simulator, long& done, long& reached) {
  const long until = spins.holds(simulator) ? kRepetition : done + 1;
  if (!plan.plays()) {
    // No run spins: they all end as they start.
    if (plan.start >= plan.goal_at) reached += until - done;
    done = until;
    return true;
  }
  if (plan.rest <= 0) return refuse_resting_stake(base_unit) != nullptr;
  const long ran = play_runs_in_cents(plan, spins, until - done, simulator, reached);
  if (ran < 0) return false;
  done += ran;
  return true;
}

// simulator(*money) == "yes", as 1 or 0; -1 with an error set.
int called_run(Spins& spins, PyObject* simulator, const Money& money) {
  Ref answer =
      spins.call(simulator, money.base_unit, money.initial_balance, money.goal, money.max_loss);
  if (!answer) return -1;
  Ref yes = Ref::borrow(pyx::name<"yes">());
  Ref same = yes ? Ref::steal(PyObject_RichCompare(answer.get(), yes.get(), Py_EQ)) : Ref();
  return same ? PyObject_IsTrue(same.get()) : -1;
}

// round(reached * 100 / 1000, 2)
Ref percentage(long reached) {
  Ref count = Ref::steal(PyLong_FromLong(reached));
  Ref hundred = Ref::steal(PyLong_FromLong(100));
  Ref repetition = Ref::steal(PyLong_FromLong(kRepetition));
  if (!count || !hundred || !repetition) return Ref();
  Ref scaled = Ref::steal(PyNumber_Multiply(count.get(), hundred.get()));
  Ref share = scaled ? Ref::steal(PyNumber_TrueDivide(scaled.get(), repetition.get())) : Ref();
  return share ? pyx::round2(share.get()) : Ref();
}

Ref estimate(PyObject* module, const Money& money, PyObject* already_checked) {
  const int quiet = PyObject_IsTrue(already_checked);
  if (quiet < 0) return Ref();
  if (!quiet && !pyx::print_text("Please wait while calculating the probability ...")) return Ref();
  // On the heap: a replaced simulator may call the estimate again, each
  // call on this stack.
  const auto owned_plan = std::make_unique<CentPlan>();
  const auto owned_spins = std::make_unique<Spins>(module);
  CentPlan& plan = *owned_plan;
  Spins& spins = *owned_spins;
  const bool in_cents = make_cent_plan(money, plan);
  long done = 0, reached = 0;
  while (done < kRepetition) {
    const Spins::Found simulator = spins.look_up(pyx::name<"Zelvane_Simulator">());
    if (!simulator) return Ref();
    if (in_cents && is_own_simulator(module, simulator.get())) {
      if (!own_runs(plan, money.base_unit, spins, simulator, done, reached)) return Ref();
      continue;
    }
    const int r = called_run(spins, simulator.get(), money);
    if (r < 0) return Ref();
    reached += r;
    ++done;
  }
  if (!spins.release()) return Ref();
  return percentage(reached);
}

}  // namespace

PyObject* Zelvane_Percentage(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
  decltype(kPercentage)::Bound a;
  if (!kPercentage.parse(args, nargs, kwnames, a)) return nullptr;
  const Money money{a[base_unit], a[initial_balance], a[goal], a[max_loss]};
  return estimate(module, money, a[already_checked]).release();
}

}  // namespace zelvane
