// Looking up, drawing and classifying the simulator's spins.
#include "strategy/simulator/spins.hpp"

#include "common/call.hpp"
#include "strategy/simulator/plain_lookup.hpp"

namespace zelvane {
namespace {

using pyx::Ref;

// The covered numbers as the simulator lists them, for results that are not
// plain integers (their == decides membership).
struct Groups {
  Ref all, zero, street, high;
};

bool make_groups(Groups& g) {
  g.zero = pyx::int_list({0});
  g.street = pyx::int_list({13, 14, 15, 16, 17, 18});
  g.high = Ref::steal(PyList_New(0));
  for (long n = 19; g.high && n <= 36; ++n) {
    Ref item = Ref::steal(PyLong_FromLong(n));
    if (!item || PyList_Append(g.high.get(), item.get()) < 0) return false;
  }
  if (!g.zero || !g.street || !g.high) return false;
  Ref both = Ref::steal(PySequence_Concat(g.zero.get(), g.street.get()));
  g.all = both ? Ref::steal(PySequence_Concat(both.get(), g.high.get())) : Ref();
  return static_cast<bool>(g.all);
}

// module.random.randint when both lookups are plain (plain_lookup.hpp): 1
// with `randint` set, 0 when not so, -1 with an error set.
int plain_randint(PyObject* module, Ref& randint) {
  Ref random;
  const int plain = plain_attribute(module, pyx::name<"random">(), random);
  if (plain <= 0) return plain;
  return plain_attribute(random.get(), pyx::name<"randint">(), randint);
}

}  // namespace

int outcome_of_object(PyObject* result) {
  if (PyLong_CheckExact(result)) {
    int overflow = 0;
    const long n = PyLong_AsLongAndOverflow(result, &overflow);
    return overflow ? kMiss : outcome_of(n);
  }
  // Kept for the life of the process: never released after the interpreter
  // has finalised.
  static Groups& groups = *new Groups;
  if (!groups.all && !make_groups(groups)) return -1;
  int in = PySequence_Contains(groups.all.get(), result);
  if (in <= 0) return in < 0 ? -1 : kMiss;
  const Ref* tests[] = {&groups.zero, &groups.street, &groups.high};
  const Outcome outcomes[] = {kZero, kStreet, kHigh};
  for (int i = 0; i < 3; ++i) {
    in = PySequence_Contains(tests[i]->get(), result);
    if (in != 0) return in < 0 ? -1 : outcomes[i];
  }
  return kHitUnpaid;
}

int spins_are_native(PyObject* module) {
  Ref randint;
  const int plain = plain_randint(module, randint);
  if (plain <= 0) return plain;
  Ref instance;
  if (!recognised_randint(randint.get(), instance)) return -1;
  return instance ? 1 : 0;
}

int Spins::native_draw(PyObject* instance) {
  bool unchanged = false;
  if (!lease_.take(instance, unchanged)) return -1;
  if (!unchanged) draws_.reset();
  return draws_.next();
}

int Spins::slow_next() {
  // Whatever runs from here (the checks, signal handlers, a replaced
  // randint) sees the interpreter's generator as plain spins would leave it.
  ++epoch_;
  draws_.sync();
  if (!lease_.close()) return -1;
  if (settled_) {
    settled_ = false;
    until_signals_ = 0;
    if (PyErr_CheckSignals() < 0) return -1;
  }
  Ref found;
  const int plain = plain_randint(module_, found);
  if (plain < 0) return -1;
  if (!found) {
    Ref random = pyx::getattr<"random">(module_);
    found = random ? pyx::getattr<"randint">(random.get()) : Ref();
    if (!found) return -1;
  }
  Ref instance;
  if (!recognised_randint(found.get(), instance)) return -1;
  if (instance) {
    // Plain lookups and a plain generator stay as they are until code of
    // the interpreter runs again.
    settled_ = plain > 0;
    until_signals_ = settled_ ? kSignalInterval : 0;
    return native_draw(instance.get());
  }
  Ref zero = Ref::steal(PyLong_FromLong(0));
  Ref top = Ref::steal(PyLong_FromLong(36));
  Ref result = zero && top ? pyx::call(found.get(), zero.get(), top.get()) : Ref();
  if (!result) return -1;
  const int outcome = outcome_of_object(result.get());
  // A number of that outcome.
  constexpr int kCodes[] = {1, kUnpaidHit, 0, 13, 19};
  return outcome < 0 ? -1 : kCodes[outcome];
}

}  // namespace zelvane
