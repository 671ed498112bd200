// Recognising the interpreter's own randint and moving the generator's state
// between the interpreter and native code.
#include "strategy/simulator/draws/generator.hpp"

#include <cstddef>
#include <cstring>

#include "common/call.hpp"
#include "common/interpreter_internals.hpp"
#include "common/pending_error.hpp"
#include "strategy/simulator/draws/plain_lookup.hpp"

namespace zelvane {
namespace {

using pyx::Ref;

// A function of `random` as captured: it is still the original only while
// every part that decides what it does is the very object captured.
struct Function {
  Ref function, code, defaults, kwdefaults, closure;
};

// What `random` defines, taken once and checked to be the module's own
// definitions (so that a class patched before the first call is not taken
// for the original).
struct Originals {
  Ref module;  // the `random` module
  Ref globals;
  Ref random_class;  // random.Random
  Ref base_class;    // _random.Random
  Function randint;
  Function randrange;
  Function randbelow;  // _randbelow_with_getrandbits
  Ref index;           // operator.index, which randrange calls
  PyCFunction getrandbits = nullptr;
  Ref getstate;  // _random.Random.getstate / setstate
  Ref setstate;
};

// Held for the life of the process: never released after the interpreter
// has finalised.
Originals& g_originals = *new Originals;

PyTypeObject* as_type(const Ref& type) { return reinterpret_cast<PyTypeObject*>(type.get()); }
bool g_captured = false;

using RawRandom = pyx::internals::RandomObject;
static_assert(pyx::internals::kRandomWords == MtState::kWords);
enum class Transfer { kUnchecked, kDirect, kThroughTuple };
Transfer g_transfer = Transfer::kUnchecked;

bool text_is(PyObject* text, const char* expected) {
  return text != nullptr && PyUnicode_Check(text) &&
         PyUnicode_CompareWithASCIIString(text, expected) == 0;
}

// A plain function of the random module with this qualified name, as its
// parts are now.
Function own_function(PyObject* class_dict, const char* key, const char* qualname,
                      PyObject* globals) {
  PyObject* f = PyDict_GetItemString(class_dict, key);  // borrowed
  if (f == nullptr || !PyFunction_Check(f)) return {};
  auto* fn = reinterpret_cast<PyFunctionObject*>(f);
  auto* code = reinterpret_cast<PyCodeObject*>(fn->func_code);
  if (!text_is(fn->func_qualname, qualname) || !text_is(code->co_qualname, qualname) ||
      !text_is(fn->func_module, "random") || fn->func_globals != globals)
    return {};
  return {Ref::borrow(f), Ref::borrow(fn->func_code), Ref::borrow(fn->func_defaults),
          Ref::borrow(fn->func_kwdefaults), Ref::borrow(fn->func_closure)};
}

bool unchanged(const Function& f) {
  auto* fn = reinterpret_cast<PyFunctionObject*>(f.function.get());
  return fn->func_code == f.code.get() && fn->func_defaults == f.defaults.get() &&
         fn->func_kwdefaults == f.kwdefaults.get() && fn->func_closure == f.closure.get();
}

// `random.<name>`, which the module binds to the method of its own instance
// when it is imported, still calls `function`: a class patched after that
// import no longer agrees with it.
bool bound_at_import(PyObject* globals, const char* name, const Function& function) {
  PyObject* alias = PyDict_GetItemString(globals, name);  // borrowed
  return alias != nullptr && PyMethod_Check(alias) &&
         PyMethod_GET_FUNCTION(alias) == function.function.get();
}

// `random` is the standard library's own file, and randint was compiled
// from it: a `random.py` found first on the path may keep every name,
// qualified name and module of the original and still draw otherwise.
// False with an error set on failure; `is` tells.
bool from_standard_library(PyObject* random, const Function& randint, bool& is) {
  is = false;
  Ref spec = pyx::getattr<"__spec__">(random);
  Ref origin = spec ? pyx::getattr<"origin">(spec.get()) : Ref();
  if (!origin) return false;
  PyObject* folder = PySys_GetObject("_stdlib_dir");  // borrowed
  if (folder == nullptr || !PyUnicode_Check(folder) || !PyUnicode_Check(origin.get()) ||
      !randint.code)
    return true;
#if defined(_WIN32)
  const char* separator = "\\";
#else
  const char* separator = "/";
#endif
  Ref expected = Ref::steal(PyUnicode_FromFormat("%U%srandom.py", folder, separator));
  if (!expected) return false;
  PyObject* compiled_from = reinterpret_cast<PyCodeObject*>(randint.code.get())->co_filename;
  is = PyUnicode_Compare(origin.get(), expected.get()) == 0 &&
       PyUnicode_Compare(compiled_from, expected.get()) == 0;
  return !PyErr_Occurred();
}

// False with an error set on failure; true with g_captured telling whether
// the definitions could be recognised.
bool capture() {
  if (g_captured) return true;
  Ref random = Ref::steal(PyImport_ImportModule("random"));
  Ref base_module = random ? Ref::steal(PyImport_ImportModule("_random")) : Ref();
  Ref op = base_module ? Ref::steal(PyImport_ImportModule("_operator")) : Ref();
  if (!op) return false;
  Ref random_class = pyx::getattr<"Random">(random.get());
  Ref base_class = random_class ? pyx::getattr<"Random">(base_module.get()) : Ref();
  Ref index = base_class ? pyx::getattr<"index">(op.get()) : Ref();
  if (!index) return false;
  if (!PyType_Check(random_class.get()) || !PyType_Check(base_class.get())) return true;
  auto* cls = reinterpret_cast<PyTypeObject*>(random_class.get());
  auto* base = reinterpret_cast<PyTypeObject*>(base_class.get());
  Ref class_dict = Ref::steal(PyType_GetDict(cls));
  Ref base_dict = Ref::steal(PyType_GetDict(base));
  if (!class_dict || !base_dict) return false;
  PyObject* globals = PyModule_GetDict(random.get());
  // Lookups in dictionaries with other keys than strings could run code,
  // which could free what is found.
  if (!only_text_keys_now(class_dict.get()) || !only_text_keys_now(base_dict.get()) ||
      !only_text_keys_now(globals))
    return true;
  Originals o;
  o.randint = own_function(class_dict.get(), "randint", "Random.randint", globals);
  o.randrange = own_function(class_dict.get(), "randrange", "Random.randrange", globals);
  o.randbelow = own_function(class_dict.get(), "_randbelow_with_getrandbits",
                             "Random._randbelow_with_getrandbits", globals);
  PyObject* getrandbits = PyDict_GetItemString(base_dict.get(), "getrandbits");
  o.getstate = Ref::borrow(PyDict_GetItemString(base_dict.get(), "getstate"));
  o.setstate = Ref::borrow(PyDict_GetItemString(base_dict.get(), "setstate"));
  const bool recognised =
      o.randint.function && o.randrange.function && o.randbelow.function && getrandbits &&
      o.getstate && o.setstate && bound_at_import(globals, "randint", o.randint) &&
      bound_at_import(globals, "randrange", o.randrange) &&
      PyDict_GetItemString(class_dict.get(), "_randbelow") == o.randbelow.function.get() &&
      PyDict_GetItemString(class_dict.get(), "getrandbits") == nullptr &&
      Py_IS_TYPE(getrandbits, &PyMethodDescr_Type) && PyType_IsSubtype(cls, base) &&
      PyDict_GetItemString(globals, "_index") == index.get() && PyCFunction_Check(index.get());
  if (!recognised) return true;
  bool standard = false;
  if (!from_standard_library(random.get(), o.randint, standard)) return false;
  if (!standard) return true;
  o.getrandbits = reinterpret_cast<PyMethodDescrObject*>(getrandbits)->d_method->ml_meth;
  o.module = std::move(random);
  o.globals = Ref::borrow(globals);
  o.random_class = std::move(random_class);
  o.base_class = std::move(base_class);
  o.index = std::move(index);
  g_originals = std::move(o);
  g_captured = true;
  return true;
}

// obj.<name> is `function`, unchanged, bound to obj.
bool bound_original(PyObject* obj, PyObject* name, const Function& function) {
  Ref m = pyx::getattr(obj, name);
  if (!m) {
    PyErr_Clear();
    return false;
  }
  return PyMethod_Check(m.get()) && PyMethod_GET_FUNCTION(m.get()) == function.function.get() &&
         PyMethod_GET_SELF(m.get()) == obj && unchanged(function);
}

// A random.Random whose draws go exactly through the original randint,
// randrange, _randbelow_with_getrandbits and getrandbits. Its class has
// generic attribute access and its own, its classes' and the module's
// dictionaries hold strings only, so the checks below run no code of a
// caller, nor would the lookups that those methods make.
bool is_plain_generator(PyObject* obj) {
  const Originals& o = g_originals;
  PyTypeObject* cls = as_type(o.random_class);
  if (!Py_IS_TYPE(obj, cls) || cls->tp_getattro != PyObject_GenericGetAttr ||
      !type_lookup_runs_no_code(cls))
    return false;
  PyObject** own = pyx::internals::dict_slot(obj);
  if ((own != nullptr && *own != nullptr && !only_text_keys(*own)) ||
      !only_text_keys(o.globals.get()) ||
      PyDict_GetItemString(o.globals.get(), "_index") != o.index.get())
    return false;
  if (!bound_original(obj, pyx::name<"randint">(), o.randint) ||
      !bound_original(obj, pyx::name<"randrange">(), o.randrange) ||
      !bound_original(obj, pyx::name<"_randbelow">(), o.randbelow))
    return false;
  Ref bits = pyx::getattr<"getrandbits">(obj);
  if (!bits) {
    PyErr_Clear();
    return false;
  }
  return PyCFunction_Check(bits.get()) && PyCFunction_GET_SELF(bits.get()) == obj &&
         PyCFunction_GET_FUNCTION(bits.get()) == o.getrandbits;
}

bool read_through_tuple(PyObject* instance, MtState& out) {
  Ref t = pyx::call(g_originals.getstate.get(), instance);
  if (!t) return false;
  if (!PyTuple_Check(t.get()) || PyTuple_GET_SIZE(t.get()) != MtState::kWords + 1) {
    PyErr_SetString(PyExc_SystemError, "unexpected generator state");
    return false;
  }
  for (int i = 0; i <= MtState::kWords; ++i) {
    const unsigned long v = PyLong_AsUnsignedLong(PyTuple_GET_ITEM(t.get(), i));
    if (v == static_cast<unsigned long>(-1) && PyErr_Occurred()) return false;
    if (i < MtState::kWords) {
      out.words[i] = static_cast<std::uint32_t>(v);
    } else {
      out.index = static_cast<int>(v);
    }
  }
  return true;
}

bool write_through_tuple(PyObject* instance, const MtState& state) {
  Ref t = Ref::steal(PyTuple_New(MtState::kWords + 1));
  if (!t) return false;
  for (int i = 0; i <= MtState::kWords; ++i) {
    PyObject* v = i < MtState::kWords ? PyLong_FromUnsignedLong(state.words[i])
                                      : PyLong_FromLong(state.index);
    if (v == nullptr) return false;
    PyTuple_SET_ITEM(t.get(), i, v);
  }
  return static_cast<bool>(pyx::call(g_originals.setstate.get(), instance, t.get()));
}

// Decides once whether the object's memory holds the state as RawRandom
// says: the sizes agree and a read matches what getstate() reports.
bool choose_transfer(PyObject* instance) {
  if (g_transfer != Transfer::kUnchecked) return true;
  g_transfer = Transfer::kThroughTuple;
  const PyTypeObject* base = as_type(g_originals.base_class);
  if (base->tp_basicsize != static_cast<Py_ssize_t>(sizeof(RawRandom)) ||
      Py_TYPE(instance)->tp_basicsize < base->tp_basicsize)
    return true;
  MtState reported;
  if (!read_through_tuple(instance, reported)) {
    g_transfer = Transfer::kUnchecked;
    return false;
  }
  const auto* raw = reinterpret_cast<const RawRandom*>(instance);
  if (raw->index == reported.index &&
      std::memcmp(raw->state, reported.words, sizeof reported.words) == 0)
    g_transfer = Transfer::kDirect;
  return true;
}

}  // namespace

bool recognised_randint(PyObject* randint, Ref& instance) {
  if (!capture()) return false;
  if (!g_captured || !PyMethod_Check(randint) ||
      PyMethod_GET_FUNCTION(randint) != g_originals.randint.function.get())
    return true;
  PyObject* self = PyMethod_GET_SELF(randint);
  if (is_plain_generator(self)) instance = Ref::borrow(self);
  return true;
}

bool read_state(PyObject* instance, MtState& out) {
  if (!choose_transfer(instance)) return false;
  if (g_transfer != Transfer::kDirect) return read_through_tuple(instance, out);
  const auto* raw = reinterpret_cast<const RawRandom*>(instance);
  std::memcpy(out.words, raw->state, sizeof out.words);
  out.index = raw->index;
  return true;
}

bool write_state(PyObject* instance, const MtState& state) {
  if (g_transfer != Transfer::kDirect) return write_through_tuple(instance, state);
  auto* raw = reinterpret_cast<RawRandom*>(instance);
  std::memcpy(raw->state, state.words, sizeof state.words);
  raw->index = state.index;
  return true;
}

bool state_transfer_is_direct() { return g_transfer == Transfer::kDirect; }

GeneratorLease::~GeneratorLease() noexcept(false) {
  // A thread ended at exit leaves the generator as it is (lock_held.hpp).
  if (!instance_ || !pyx::lock_held()) return;
  pyx::KeepPendingError keep;
  write_state(instance_.get(), state_);
}

bool GeneratorLease::take(PyObject* instance, bool& unchanged) {
  unchanged = instance_.get() == instance;
  if (unchanged) return true;
  MtState now;
  if (!close() || !read_state(instance, now)) return false;
  unchanged = last_.get() == instance && now.index == state_.index &&
              std::memcmp(now.words, state_.words, sizeof now.words) == 0;
  state_ = now;
  instance_ = Ref::borrow(instance);
  last_ = Ref::borrow(instance);
  return true;
}

bool GeneratorLease::close() {
  if (!instance_) return true;
  Ref instance = std::move(instance_);
  return write_state(instance.get(), state_);
}

}  // namespace zelvane
