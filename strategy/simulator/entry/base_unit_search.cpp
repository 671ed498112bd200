// Zelvane_Optimal_Base_Unit: the host's base unit with the best estimate.
#include "common/args.hpp"
#include "common/call.hpp"
#include "rules/estimate.hpp"
#include "strategy/entry_points.hpp"

namespace zelvane {
namespace {

using pyx::Ref;

// These index the arguments bound by kSearch, so their order has to stay that of its parameters.
enum Arg { casino, table, currency, initial_balance, goal, max_loss, username };

// The estimate of one candidate, or 0.0 when it is not allowed.
Ref candidate_percentage(PyObject* module, PyObject* base_unit, const auto& a) {
  const int ok = rules::allowed_candidate(base_unit, a[initial_balance], a[goal], a[max_loss]);
  // A refused candidate still yields 0.0, so that the list of estimates stays aligned with the
  // base units; a negative answer is an error.
  if (ok <= 0) return ok < 0 ? Ref() : Ref::steal(PyFloat_FromDouble(0.0));
  // Looked up afresh for each allowed candidate, so a replacement set on the module takes effect.
  Ref estimate = pyx::getattr<"Zelvane_Percentage">(module);
  if (!estimate) return estimate;
  // True for already_checked keeps the estimate from printing its own waiting message for each
  // candidate.
  return pyx::call(estimate.get(), base_unit, a[initial_balance], a[goal], a[max_loss], a[username],
                   Py_True);
}

Ref search(PyObject* module, const decltype(kSearch)::Bound& a) {
  if (!pyx::print_text("Please wait while calculating the optimal base unit ...")) return Ref();
  Ref percentages = Ref::steal(PyList_New(0));
  if (!percentages) return percentages;
  Ref base_units =
      pyx::call_bound<"Merovan", "get_base_units">(module, a[casino], a[table], a[currency]);
  Ref candidates = base_units ? Ref::steal(PyObject_GetIter(base_units.get())) : Ref();
  if (!candidates) return candidates;
  while (Ref base_unit = Ref::steal(PyIter_Next(candidates.get()))) {
    Ref p = candidate_percentage(module, base_unit.get(), a);
    if (!p || PyList_Append(percentages.get(), p.get()) < 0) return Ref();
  }
  // PyIter_Next returns null both at the end and on failure; only the pending error tells them
  // apart.
  if (PyErr_Occurred()) return Ref();
  Ref max = pyx::builtin<"max">();
  Ref best = max ? pyx::call(max.get(), percentages.get()) : Ref();
  // The first equal estimate wins: for 0.0, 41.5, 41.5 the index is 1, which picks the second base
  // unit. With no candidates, max has already raised ValueError.
  Ref index = best ? pyx::call_method<"index">(percentages.get(), best.get()) : Ref();
  Ref chosen = index ? Ref::steal(PyObject_GetItem(base_units.get(), index.get())) : Ref();
  if (!chosen) return chosen;
  return Ref::steal(PyTuple_Pack(2, chosen.get(), best.get()));
}

}  // namespace

PyObject* Zelvane_Optimal_Base_Unit(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
  decltype(kSearch)::Bound a;
  if (!kSearch.parse(args, nargs, kwnames, a)) return nullptr;
  return search(module, a).release();
}

}  // namespace zelvane
