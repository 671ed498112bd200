// _zelvane_probe: the simulator's native pieces, exposed to the tests only,
// so that each can be checked against the interpreter on its own.
#include <cstring>
#include <vector>

#include "common/call.hpp"
#include "common/guard.hpp"
#include "rules/money_round.hpp"
#include "strategy/simulator/draws/generator.hpp"
#include "strategy/simulator/draws/screens/screen.hpp"
#include "strategy/simulator/draws/spin_draws.hpp"
#include "strategy/simulator/draws/spins.hpp"
#include "strategy/simulator/money/cents.hpp"
#include "strategy/simulator/simulator.hpp"

namespace {

using pyx::Ref;
using namespace zelvane;

// round2(x): the native round(x, 2) of a float.
PyObject* round2(PyObject*, PyObject* x) {
  const double v = PyFloat_AsDouble(x);
  if (v == -1.0 && PyErr_Occurred()) return nullptr;
  return PyFloat_FromDouble(zelvane::rules::round2(v));
}

// Runs `use(spins)` on native draws from the generator behind the recognised
// method `randint`, handing the state back afterwards; null on failure.
template <typename Use>
PyObject* with_draws(PyObject* randint, Use&& use) {
  return pyx::guarded([&]() -> PyObject* {
    Ref instance;
    if (!recognised_randint(randint, instance)) return nullptr;
    if (!instance) return PyErr_Format(PyExc_ValueError, "not the interpreter's randint");
    GeneratorLease lease;
    bool unchanged = false;
    if (!lease.take(instance.get(), unchanged)) return nullptr;
    SpinDraws spins(lease.state());
    Ref result = use(spins);
    spins.sync();
    if (!lease.close()) return nullptr;
    return result.release();
  });
}

// draws(randint, n): n values of randint(0, 36) drawn natively.
PyObject* draws(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 2) return PyErr_Format(PyExc_TypeError, "draws(randint, n)");
  const Py_ssize_t n = PyLong_AsSsize_t(args[1]);
  if (n < 0) return PyErr_Occurred() ? nullptr : PyErr_Format(PyExc_ValueError, "n < 0");
  return with_draws(args[0], [n](SpinDraws& spins) {
    Ref list = Ref::steal(PyList_New(n));
    for (Py_ssize_t i = 0; list && i < n; ++i) {
      PyObject* item = PyLong_FromLong(spins.next());
      if (item == nullptr) return Ref();
      PyList_SET_ITEM(list.get(), i, item);
    }
    return list;
  });
}

// draw_sum(randint, n): the sum of n native draws, taken through the
// window as the play loop takes them, for timing the draws alone; the state
// is handed back as after n spins.
PyObject* draw_sum(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 2) return PyErr_Format(PyExc_TypeError, "draw_sum(randint, n)");
  const long long n = PyLong_AsLongLong(args[1]);
  if (n == -1 && PyErr_Occurred()) return nullptr;
  return with_draws(args[0], [n](SpinDraws& spins) {
    long long sum = 0;
    const std::uint8_t* window = spins.unread();
    for (long long i = 0; i < n; ++i) {
      int code = *window++;
      if (code == kWindowEnd) {
        spins.read_up_to(window - 1);
        code = spins.next();
        window = spins.unread();
      }
      sum += code;
    }
    spins.read_up_to(window);
    return Ref::steal(PyLong_FromLongLong(sum));
  });
}

// draws_in_parts(randint, counts): for each count, that many draws taken
// as the simulator's play loop takes them (through the window, next() at
// its end), then the generator handed back and its getstate() recorded, and
// taken again, so that what was screened ahead is kept. A list of
// (draws, state) pairs.
PyObject* draws_in_parts(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 2) return PyErr_Format(PyExc_TypeError, "draws_in_parts(randint, counts)");
  return pyx::guarded([&]() -> PyObject* {
    Ref instance;
    if (!recognised_randint(args[0], instance)) return nullptr;
    if (!instance) return PyErr_Format(PyExc_ValueError, "not the interpreter's randint");
    Ref counts = Ref::steal(PySequence_List(args[1]));
    Ref parts = counts ? Ref::steal(PyList_New(0)) : Ref();
    if (!parts) return nullptr;
    GeneratorLease lease;
    bool unchanged = false;
    if (!lease.take(instance.get(), unchanged)) return nullptr;
    SpinDraws spins(lease.state());
    for (Py_ssize_t part = 0; part < PyList_GET_SIZE(counts.get()); ++part) {
      const Py_ssize_t k = PyLong_AsSsize_t(PyList_GET_ITEM(counts.get(), part));
      if (k == -1 && PyErr_Occurred()) return nullptr;
      Ref drawn = Ref::steal(PyList_New(0));
      if (!drawn) return nullptr;
      const std::uint8_t* window = spins.unread();
      for (Py_ssize_t i = 0; i < k; ++i) {
        int code = *window++;
        if (code == kWindowEnd) {
          spins.read_up_to(window - 1);
          code = spins.next();
          window = spins.unread();
        }
        Ref value = Ref::steal(PyLong_FromLong(code));
        if (!value || PyList_Append(drawn.get(), value.get()) < 0) return nullptr;
      }
      spins.read_up_to(window);
      spins.sync();
      if (!lease.close()) return nullptr;
      Ref state = pyx::call_method<"getstate">(instance.get());
      Ref pair = state ? Ref::steal(PyTuple_Pack(2, drawn.get(), state.get())) : Ref();
      if (!pair || PyList_Append(parts.get(), pair.get()) < 0) return nullptr;
      if (!lease.take(instance.get(), unchanged)) return nullptr;
      if (!unchanged) return PyErr_Format(PyExc_SystemError, "state changed between parts");
    }
    return parts.release();
  });
}

// spins_until(randint, state, most): how many draws take the generator of
// the recognised `randint` to the given getstate() value (None when `most`
// are not enough); the generator itself is left as it was.
PyObject* spins_until(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 3) return PyErr_Format(PyExc_TypeError, "spins_until(randint, state, most)");
  const long long most = PyLong_AsLongLong(args[2]);
  if (most == -1 && PyErr_Occurred()) return nullptr;
  return pyx::guarded([&]() -> PyObject* {
    Ref instance;
    if (!recognised_randint(args[0], instance)) return nullptr;
    if (!instance) return PyErr_Format(PyExc_ValueError, "not the interpreter's randint");
    PyObject* inner = PyTuple_Check(args[1]) && PyTuple_GET_SIZE(args[1]) == 3
                          ? PyTuple_GET_ITEM(args[1], 1)
                          : nullptr;
    if (inner == nullptr || !PyTuple_Check(inner) || PyTuple_GET_SIZE(inner) != 625)
      return PyErr_Format(PyExc_ValueError, "not a state of random");
    MtState target;
    for (int i = 0; i < 625; ++i) {
      const unsigned long v = PyLong_AsUnsignedLong(PyTuple_GET_ITEM(inner, i));
      if (PyErr_Occurred()) return nullptr;
      if (i < 624) {
        target.words[i] = static_cast<std::uint32_t>(v);
      } else {
        target.index = static_cast<int>(v);
      }
    }
    MtState mt;
    if (!read_state(instance.get(), mt)) return nullptr;
    SpinDraws spins(mt);
    // The words only change at a twist, so the index (a rescan of the
    // window) is only worth finding within the target's block.
    for (long long n = 0; n <= most; ++n) {
      if (std::memcmp(mt.words, target.words, sizeof mt.words) == 0) {
        spins.sync();
        if (mt.index == target.index) return PyLong_FromLongLong(n);
      }
      spins.next();
    }
    Py_RETURN_NONE;
  });
}

// spins_are_native(module): whether the module's next spin is drawn natively.
PyObject* spins_native(PyObject*, PyObject* module) {
  const int native = spins_are_native(module);
  return native < 0 ? nullptr : PyBool_FromLong(native);
}

// in_cents(base_unit, initial_balance, goal, max_loss): whether a run on
// these settings is played in integer cents.
PyObject* in_cents(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 4) return PyErr_Format(PyExc_TypeError, "in_cents(*money)");
  CentPlan plan;
  return PyBool_FromLong(make_cent_plan(
      Money{.base_unit = args[0], .initial_balance = args[1], .goal = args[2], .max_loss = args[3]},
      plan));
}

// transfer_is_direct(): whether the generator's state moves through its
// memory (decided at the first transfer of the process).
PyObject* transfer_direct(PyObject*, PyObject*) {
  return PyBool_FromLong(state_transfer_is_direct());
}

// simulate_with_objects(module, base_unit, initial_balance, goal, max_loss):
// the run on the interpreter's objects, whatever the settings.
PyObject* with_objects(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 5) return PyErr_Format(PyExc_TypeError, "simulate_with_objects(module, *money)");
  return pyx::guarded([&] {
    return simulate_with_objects(args[0], Money{.base_unit = args[1],
                                                .initial_balance = args[2],
                                                .goal = args[3],
                                                .max_loss = args[4]})
        .release();
  });
}

// screens(): the names of the generator screens this machine runs, the
// best last.
PyObject* screens(PyObject*, PyObject*) {
  Ref names = Ref::steal(PyList_New(0));
  for (const Screen* s : kScreens) {
    if (!names || !runs_here(*s)) continue;
    Ref name = Ref::steal(PyUnicode_FromString(s->name));
    if (!name || PyList_Append(names.get(), name.get()) < 0) return nullptr;
  }
  return names.release();
}

// screen(): the name of the screen in use.
PyObject* screen(PyObject*, PyObject*) { return PyUnicode_FromString(g_screen->name); }

// use_screen(name): draws through that screen from now on, here in the
// probe (the module keeps the one it chose when loaded).
PyObject* use_screen(PyObject*, PyObject* name) {
  const char* wanted = PyUnicode_AsUTF8(name);
  if (wanted == nullptr) return nullptr;
  for (const Screen* s : kScreens) {
    if (std::strcmp(s->name, wanted) != 0 || !runs_here(*s)) continue;
    g_screen = s;
    Py_RETURN_NONE;
  }
  return PyErr_Format(PyExc_ValueError, "no screen %R runs here", name);
}

PyMethodDef kProbe[] = {
    // clang-format off
    PYX_NAMED("round2", round2, METH_O, nullptr),
    PYX_NAMED("draws", draws, METH_FASTCALL, nullptr),
    PYX_NAMED("draw_sum", draw_sum, METH_FASTCALL, nullptr),
    PYX_NAMED("draws_in_parts", draws_in_parts, METH_FASTCALL, nullptr),
    PYX_NAMED("spins_until", spins_until, METH_FASTCALL, nullptr),
    PYX_NAMED("spins_are_native", spins_native, METH_O, nullptr),
    PYX_NAMED("in_cents", in_cents, METH_FASTCALL, nullptr),
    PYX_NAMED("transfer_is_direct", transfer_direct, METH_NOARGS, nullptr),
    PYX_NAMED("simulate_with_objects", with_objects, METH_FASTCALL, nullptr),
    PYX_NAMED("screens", screens, METH_NOARGS, nullptr),
    PYX_NAMED("screen", screen, METH_NOARGS, nullptr),
    PYX_NAMED("use_screen", use_screen, METH_O, nullptr),
    {.ml_name = nullptr, .ml_meth = nullptr, .ml_flags = 0, .ml_doc = nullptr},
    // clang-format on
};

PyModuleDef kProbeModule = {
    .m_base = PyModuleDef_HEAD_INIT,
    .m_name = "_zelvane_probe",
    .m_doc = nullptr,
    .m_size = -1,
    .m_methods = kProbe,
    .m_slots = nullptr,
    .m_traverse = nullptr,
    .m_clear = nullptr,
    .m_free = nullptr,
};

}  // namespace

// The probe chooses its screen as the module does, environment included.
// The interpreter asks for PyInit_ and the module's name, underscore and all.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
PyMODINIT_FUNC PyInit__zelvane_probe() {
  if (!zelvane::choose_screen()) return nullptr;
  return PyModule_Create(&kProbeModule);
}
