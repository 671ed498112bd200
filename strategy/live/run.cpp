// Zelvane_Strategy: one live run against the host's table, from set-up to
// the report.
#include "common/args.hpp"
#include "strategy/entry_points.hpp"
#include "strategy/live/state.hpp"

namespace zelvane {
namespace {
// Each value indexes the arguments bound by kStrategy, so the order here has to match the order of
// its parameters.
enum Arg {
  casino,
  table,
  currency,
  base_unit,
  initial_balance,
  goal,
  max_loss,
  number,
  to_addr,
  version,
  live_stats
};

PyObject* live_run(PyObject* module, const decltype(kStrategy)::Bound& a) {
  live::LiveRun run;
  run.module = module;
  run.casino = a[casino];
  run.table = a[table];
  run.currency = a[currency];
  run.base_unit = a[base_unit];
  run.to_addr = a[to_addr];
  run.version = a[version];
  run.live_stats = a[live_stats];
  // These four are passed on rather than stored raw: set_up rounds the amounts into references the
  // run owns, and reads number as a settings pair, or as 0 to poll the form file.
  switch (live::set_up(run, a[initial_balance], a[goal], a[max_loss], a[number])) {
    case live::SetUp::failed:
      return nullptr;
    case live::SetUp::process_ended:
      Py_RETURN_NONE;
    case live::SetUp::ready:
      break;
  }
  // A failed play skips the report, and nullptr passes on the Python error already set.
  if (!live::play(run) || !live::report(run)) return nullptr;
  Py_RETURN_NONE;
}

}  // namespace

PyObject* Zelvane_Strategy(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames) {
  decltype(kStrategy)::Bound a;
  if (!kStrategy.parse(args, nargs, kwnames, a)) return nullptr;
  return live_run(module, a);
}

}  // namespace zelvane
