// Looking up, drawing and classifying the simulator's spins.
#include "strategy/simulator/draws/spins.hpp"

#include "common/call.hpp"
#include "strategy/simulator/draws/plain_lookup.hpp"

namespace zelvane {
namespace {

using pyx::Ref;
using rules::kFirstGroup;
using rules::kGroups;
using rules::kHitUnpaid;
using rules::kMiss;
using rules::outcome_of;

// The covered numbers as the simulator lists them, for results that are not
// plain integers (their == decides membership): all of them, then each
// group's.
struct Groups {
  Ref all;
  std::array<Ref, kGroups.size()> group;
};

bool make_groups(Groups& g) {
  Ref all = Ref::steal(PyList_New(0));
  if (!all) return false;
  for (std::size_t i = 0; i < kGroups.size(); ++i) {
    g.group[i] = Ref::steal(PyList_New(0));
    if (!g.group[i]) return false;
    for (long n = kGroups[i].first; n <= kGroups[i].last; ++n) {
      Ref item = Ref::steal(PyLong_FromLong(n));
      if (!item || PyList_Append(g.group[i].get(), item.get()) < 0) return false;
    }
    if (PyList_SetSlice(all.get(), PY_SSIZE_T_MAX, PY_SSIZE_T_MAX, g.group[i].get()) < 0) {
      return false;
    }
  }
  g.all = std::move(all);  // last: a set `all` means the groups are made
  return true;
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
  for (std::size_t i = 0; i < kGroups.size(); ++i) {
    in = PySequence_Contains(groups.group[i].get(), result);
    if (in != 0) return in < 0 ? -1 : kFirstGroup + static_cast<int>(i);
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

Spins::Found Spins::look_up(PyObject* name) {
  Ref found;
  const int plain = plain_attribute(module_, name, found);
  if (plain > 0) return Found(std::move(found), epoch_);
  if (plain < 0 || !release()) return Found();
  return Found(pyx::getattr(module_, name), Found::kNever);
}

int Spins::native_draw(PyObject* instance) {
  bool unchanged = false;
  if (!lease_.take(instance, unchanged)) return -1;
  if (!unchanged) draws_.reset();
  return draws_.next();
}

int Spins::acquire() {
  // Whatever runs from here (the checks, signal handlers, a replaced
  // randint) sees the interpreter's generator as plain spins would leave it.
  if (!release()) return -1;
  turns_.take_if_due();
  // Signals are checked on every way here: a generator drawn natively
  // through lookups that are not plain comes here each spin, and nothing
  // else of the interpreter runs to check them.
  if (PyErr_CheckSignals() < 0) return -1;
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
  return outcome < 0 ? -1 : kCodeOfOutcome[static_cast<std::size_t>(outcome)];
}

}  // namespace zelvane
