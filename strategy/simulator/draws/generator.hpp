// Native draws from the interpreter's generator.
//
// Spins may be drawn natively only from the interpreter's own, untouched
// `randint` bound to a plain random.Random: then what it would produce is
// fixed by the generator's state alone. A lease takes that state once and hands it back when the
// lease ends (on every exit, errors included), so that the interpreter's
// generator continues exactly where plain-Python spins would have left it.
#pragma once

#include "common/ref.hpp"
#include "strategy/simulator/draws/mersenne_twister.hpp"

namespace zelvane {

class GeneratorLease {
 public:
  GeneratorLease() = default;
  GeneratorLease(const GeneratorLease&) = delete;
  GeneratorLease& operator=(const GeneratorLease&) = delete;
  ~GeneratorLease() noexcept(false);

  // Takes the state of this recognised generator, handing back any other.
  // `unchanged` tells whether it is the very state this lease last handed
  // back to that generator (so that what was drawn ahead still holds).
  bool take(PyObject* instance, bool& unchanged);
  bool held() const { return static_cast<bool>(instance_); }
  MtState& state() { return state_; }

  // Hands the state back; the generator is the interpreter's again until
  // the next take. False with an error set.
  bool close();

 private:
  pyx::Ref instance_;  // the generator held, a random.Random
  pyx::Ref last_;      // the generator whose state `state_` last was
  MtState state_{};
};

// Stores the generator of `randint` in `instance` when `randint` is the
// interpreter's own method bound to a plain random.Random. False with an
// error set on failure.
bool recognised_randint(PyObject* randint, pyx::Ref& instance);

// State transfer, checked once per process against getstate(): direct
// through the object's memory when its layout is the one expected,
// otherwise through _random.Random.getstate() and setstate().
bool read_state(PyObject* instance, MtState& out);
bool write_state(PyObject* instance, const MtState& state);
bool state_transfer_is_direct();

}  // namespace zelvane
