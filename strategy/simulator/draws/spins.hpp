// The simulator's spins: `module.random.randint(0, 36)`, looked up and
// called as the interpreter would, drawn natively when that is provably the
// same.
//
// A spin is native when the lookup reaches the interpreter's own randint of
// a plain random.Random (see generator.hpp). When both lookups are
// plain dictionary hits (on modules, or objects like namespaces whose
// attributes are their dictionary's entries) they cannot change while no
// code of the interpreter runs, so later spins skip them ("settled") until
// the next check for signals, which may run handlers. Any other randint is
// called. Every few milliseconds, with the generator handed back, other
// threads get their turn (turns.hpp).
//
// Spins owns the proof that no code of the interpreter ran while the
// generator was out: it takes the generator on the first spin that needs it
// (acquire), draws (next, or a window of spins known ahead), and hands it
// back (release) before anything of the interpreter runs, which its caller
// reaches only through it (look_up, call). What was looked up through it
// says for how long it holds.
#pragma once

#include <array>
#include <cstdint>

#include "common/call.hpp"
#include "common/ref.hpp"
#include "rules/simulator_groups.hpp"
#include "strategy/simulator/draws/generator.hpp"
#include "strategy/simulator/draws/spin_draws.hpp"
#include "strategy/simulator/draws/turns.hpp"

namespace zelvane {

// The outcome of a randint result of any kind, by the membership tests
// `result in winning_numbers`, then in each group in turn. -1 with an error.
int outcome_of_object(PyObject* result);

// What Spins hands out: the number drawn, 0 to 36, or for a randint that
// returned something else, a number with the same outcome, or kUnpaidHit.
constexpr int kUnpaidHit = 37;
constexpr int kSpinCodes = 38;
constexpr rules::SpinOutcome outcome_of_code(int code) {
  return code == kUnpaidHit ? rules::kHitUnpaid : rules::outcome_of(code);
}

// The code handed out for each outcome of a randint of another kind: the
// least number of that outcome.
inline constexpr auto kCodeOfOutcome = [] {
  std::array<int, rules::kOutcomes> codes{};
  for (int code = kSpinCodes - 1; code >= 0; --code) codes[outcome_of_code(code)] = code;
  return codes;
}();

// 1 when the next spin of `module` would be drawn natively, 0 when not, -1
// with an error set.
int spins_are_native(PyObject* module);

class Spins {
 public:
  explicit Spins(PyObject* module) : module_(module), draws_(lease_.state()) {}
  Spins(const Spins&) = delete;
  Spins& operator=(const Spins&) = delete;
  // The lease hands back whatever was drawn, also on the way out of an error.
  ~Spins() { draws_.sync(); }

  // An attribute of the module looked up while drawing. It holds (looking it
  // up again would find the same object) while no code of the interpreter
  // has run since a lookup that ran none; one found otherwise holds never.
  class Found {
   public:
    Found() = default;
    PyObject* get() const { return value_.get(); }
    explicit operator bool() const { return static_cast<bool>(value_); }

   private:
    friend class Spins;
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    Found(pyx::Ref value, std::uint64_t epoch) : value_(std::move(value)), epoch_(epoch) {}
    pyx::Ref value_;
    std::uint64_t epoch_ = kNever;
  };

  // module.<name>: without running code of the interpreter when that can be
  // proven, the generator staying out; otherwise after handing it back.
  // Empty with an error set.
  Found look_up(PyObject* name);
  bool holds(const Found& found) const { return found.epoch_ == epoch_; }

  // f(args...), called after handing the generator back; null with an
  // error set.
  template <class... A>
  pyx::Ref call(PyObject* f, A... args) {
    if (!release()) return pyx::Ref();
    return pyx::call(f, args...);
  }

  // The next spin's code (see kUnpaidHit); -1 with an error set.
  int next() {
    if (--until_signals_ > 0) return draws_.next();
    return acquire();
  }

  // Spins known ahead: codes the caller may take in order without calling
  // next(), up to the first kWindowEnd, as long as it reports where it
  // stopped (`took`) before anything else. Only kWindowEnd unless settled.
  const std::uint8_t* window() const { return settled_ ? draws_.unread() : kNoWindow; }
  void took(const std::uint8_t* stop) {
    if (stop != kNoWindow) draws_.read_up_to(stop);
  }

  // Hands the generator's state back, for good or until the next spin.
  // False with an error set.
  bool release() {
    ++epoch_;
    settled_ = false;
    until_signals_ = 0;
    draws_.sync();
    return lease_.close();
  }

 private:
  // Calls of next() between checks for signals while settled: each call
  // takes one spin, and a caller drawing from windows calls it once per
  // window (about 360 spins).
  static constexpr std::int64_t kSignalInterval = 1 << 10;

  static constexpr std::uint8_t kNoWindow[1] = {kWindowEnd};

  // Hands the generator back, lets other threads run and checks for
  // signals, looks randint up again and draws through it: natively, taking
  // the generator, when it is the interpreter's own. -1 with an error set.
  int acquire();
  int native_draw(PyObject* instance);

  PyObject* module_;
  GeneratorLease lease_;
  Turns turns_;
  SpinDraws draws_;
  bool settled_ = false;
  // Changes whenever code of the interpreter may have run: while it stays
  // the same, nothing looked up before can have changed.
  std::uint64_t epoch_ = 0;
  // Calls of next() left before the next check for signals; 0 unless settled.
  std::int64_t until_signals_ = 0;
};

}  // namespace zelvane
