// The simulator's run on the interpreter's objects: every amount is what the
// interpreter's arithmetic and round(x, 2) make of the values given.
#include <array>

#include "common/call.hpp"
#include "strategy/simulator/draws/spins.hpp"
#include "strategy/simulator/simulator.hpp"

namespace zelvane {
namespace {

using pyx::Ref;
using rules::kFirstGroup;
using rules::kGroups;
using rules::kMiss;
using rules::kRestUnits;

// The integers the run computes with; each group's multiple and divisor.
struct Constants {
  Ref zero, two, rest_units;
  std::array<Ref, kGroups.size()> multiple, divisor;
};

bool make_constants(Constants& c) {
  c.zero = Ref::steal(PyLong_FromLong(0));
  c.two = Ref::steal(PyLong_FromLong(2));
  c.rest_units = Ref::steal(PyLong_FromLong(kRestUnits));
  bool ok = c.zero && c.two && c.rest_units;
  for (std::size_t i = 0; ok && i < kGroups.size(); ++i) {
    c.multiple[i] = Ref::steal(PyLong_FromLong(kGroups[i].multiple));
    c.divisor[i] = Ref::steal(PyLong_FromLong(kGroups[i].divisor));
    ok = c.multiple[i] && c.divisor[i];
  }
  if (!ok) c.zero = Ref();  // made again on the next call
  return ok;
}

// round(a op b, 2)
template <PyObject* (*Op)(PyObject*, PyObject*)>
Ref rounded(PyObject* a, PyObject* b) {
  Ref raw = Ref::steal(Op(a, b));
  return raw ? pyx::round2(raw.get()) : Ref();
}

// 1 when a <op> b is true, 0 when not, -1 with an error set.
int holds(PyObject* a, PyObject* b, int op) { return PyObject_RichCompareBool(a, b, op); }

// The loop's test: balance < initial + goal and balance >= initial - max_loss + bet.
int keeps_playing(PyObject* balance, PyObject* bet, const Money& m) {
  Ref target = Ref::steal(PyNumber_Add(m.initial_balance, m.goal));
  if (!target) return -1;
  const int below_goal = holds(balance, target.get(), Py_LT);
  if (below_goal <= 0) return below_goal;
  Ref floor = Ref::steal(PyNumber_Subtract(m.initial_balance, m.max_loss));
  Ref needed = floor ? Ref::steal(PyNumber_Add(floor.get(), bet)) : Ref();
  return needed ? holds(balance, needed.get(), Py_GE) : -1;
}

// balance + (multiple * bet) / divisor, rounded.
Ref paid(PyObject* balance, PyObject* bet, PyObject* multiple, PyObject* divisor) {
  Ref product = Ref::steal(PyNumber_Multiply(multiple, bet));
  Ref share = product ? Ref::steal(PyNumber_TrueDivide(product.get(), divisor)) : Ref();
  return share ? rounded<PyNumber_Add>(balance, share.get()) : Ref();
}

int next_spin(PyObject* module) {
  Ref random = pyx::getattr<"random">(module);
  Ref randint = random ? pyx::getattr<"randint">(random.get()) : Ref();
  Ref zero = Ref::steal(PyLong_FromLong(0));
  Ref top = Ref::steal(PyLong_FromLong(36));
  Ref result = randint && zero && top ? pyx::call(randint.get(), zero.get(), top.get()) : Ref();
  return result ? outcome_of_object(result.get()) : -1;
}

}  // namespace

Ref simulate_with_objects(PyObject* module, const Money& m) {
  // Kept for the life of the process: never released after the interpreter
  // has finalised.
  static Constants& k = *new Constants;
  if (!k.zero && !make_constants(k)) return Ref();
  Ref balance = pyx::round2(m.initial_balance);
  Ref bet = balance ? rounded<PyNumber_Multiply>(k.rest_units.get(), m.base_unit) : Ref();
  if (!bet) return Ref();
  for (long spins = 0;; ++spins) {
    const int playing = keeps_playing(balance.get(), bet.get(), m);
    if (playing <= 0) {
      if (playing < 0) return Ref();
      break;
    }
    if (spins == 0) {
      const int idle = holds(bet.get(), k.zero.get(), Py_LE);
      if (idle != 0) return idle < 0 ? Ref() : Ref::steal(refuse_resting_stake(m.base_unit));
    } else if (spins % 4096 == 0 && PyErr_CheckSignals() < 0) {
      return Ref();
    }
    balance = rounded<PyNumber_Subtract>(balance.get(), bet.get());
    const int outcome = balance ? next_spin(module) : -1;
    if (outcome < 0) return Ref();
    if (outcome == kMiss) {
      bet = rounded<PyNumber_Multiply>(k.two.get(), bet.get());
    } else {
      if (outcome >= kFirstGroup) {
        const auto group = static_cast<std::size_t>(outcome - kFirstGroup);
        balance = paid(balance.get(), bet.get(), k.multiple[group].get(), k.divisor[group].get());
      }
      bet = balance ? rounded<PyNumber_Multiply>(k.rest_units.get(), m.base_unit) : Ref();
    }
    if (!bet || !balance) return Ref();
  }
  Ref target = Ref::steal(PyNumber_Add(m.initial_balance, m.goal));
  const int reached = target ? holds(balance.get(), target.get(), Py_GE) : -1;
  return reached < 0 ? Ref() : verdict(reached);
}

}  // namespace zelvane
