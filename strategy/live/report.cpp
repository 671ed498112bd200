// The end of a live run: the last graph point, the outcome, and the figures
// handed to the host's reports and e-mail.
#include <array>
#include <string_view>

#include "strategy/live/state.hpp"

#ifndef ZELVANE_FROM_ADDR
#define ZELVANE_FROM_ADDR "support@zelvane.example"
#endif

namespace zelvane::live {
namespace {

using pyx::name;

// The report's label (rules/stops.hpp), interned once as the run's other
// names are; null with an error set.
PyObject* ending_label(const LiveRun& run) {
  rules::Ending ending = rules::Ending::tied;
  if (rules::ending_of(LiveStops{{}, run}, ending) < 0) return nullptr;
  static std::array<PyObject*, rules::kEndingLabels.size()> interned{};
  const auto i = static_cast<std::size_t>(ending);
  if (interned[i] == nullptr) {
    const std::string_view text = rules::kEndingLabels[i];
    PyObject* label =
        PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    if (label == nullptr) return nullptr;
    PyUnicode_InternInPlace(&label);
    interned[i] = label;
  }
  return interned[i];
}

// The sender of the e-mail report: ZELVANE_FROM_ADDR from the environment
// when set and not empty, else the address the build was configured with.
Ref sender(const LiveRun& run) {
  Ref configured = bound<"os", "getenv">(run, name<"ZELVANE_FROM_ADDR">());
  int usable = configured.get() == Py_None ? 0 : truth(configured);
  if (usable < 0) return Ref();
  return usable ? std::move(configured) : Ref::steal(PyUnicode_FromString(ZELVANE_FROM_ADDR));
}

// format_time(int(time.time() - start)), as the host formats durations.
Ref elapsed(const LiveRun& run) {
  Ref end = bound<"time", "time">(run);
  Ref seconds = end ? sub(end, run.start) : Ref();
  Ref whole = seconds ? Ref::steal(PyNumber_Long(seconds.get())) : Ref();
  return whole ? host<"format_time">(run, whole) : Ref();
}

// datetime.now().date() as day/month/year.
Ref today(const LiveRun& run) {
  Ref date = method<"date">(bound<"datetime", "now">(run));
  return method<"strftime">(date, name<"%d/%m/%Y">());
}

bool graph_point(const LiveRun& run, Obj stake) {
  int shown = truth(run.live_stats);
  if (shown <= 0) return shown == 0;
  PyObject* window = graph(run);
  return method<"update_graph">(window, name<"Zelvane">(), run.spins, run.balances, stake) &&
         method<"keep_alive">(graph(run));
}

bool send_report(const LiveRun& run, PyObject* label, const Ref& total_time) {
  Ref send = pyx::getattr<"Merovan">(run.module);
  send = send ? pyx::getattr<"send_email">(send.get()) : Ref();
  Ref from = send ? sender(run) : Ref();
  return static_cast<bool>(
      call_with_keyword(send,
                        {run.casino, run.table, run.to_addr, label, run.currency, run.base_unit,
                         run.initial_balance, run.balance, run.goal, total_time, name<"Zelvane">()},
                        name<"from_addr">(), from));
}

}  // namespace

bool report(LiveRun& run) {
  Ref settled = integer(run.spin - 1);
  if (!settled || PyList_Append(run.spins.get(), settled.get()) < 0 ||
      PyList_Append(run.balances.get(), run.balance.get()) < 0 || !graph_point(run, integer(0))) {
    return false;
  }
  PyObject* label = ending_label(run);
  if (label == nullptr) return false;
  run.result = Ref::borrow(label);
  Ref total_time = elapsed(run);
  Ref date = total_time ? today(run) : Ref();
  if (!date || !host<"save_balance">(run, run.spins) || !host<"save_balance">(run, run.balances)) {
    return false;
  }
  Ref record = list_of({date, run.casino, name<"Zelvane">(), run.base_unit, run.initial_balance,
                        run.goal, run.balance, label, total_time});
  if (!host<"save_data">(run, record) || !send_report(run, label, total_time)) return false;
  int shown = truth(run.live_stats);
  if (shown <= 0) return shown == 0;
  return static_cast<bool>(method<"run">(graph(run)));
}

}  // namespace zelvane::live
