// Loading of the strategy module: creation, execution, bindings and the
// function table.
#include "common/call.hpp"
#include "common/guard.hpp"
#include "common/pending_error.hpp"
#include "strategy/entry_points.hpp"
#include "strategy/simulator/draws/plain_lookup.hpp"
#include "strategy/simulator/draws/screens/screen.hpp"

// After Python.h, which the headers above include first.
#include <frameobject.h>

#include <cstdint>

namespace zelvane {
namespace {

constexpr const char kModuleName[] = "Zelvane";

// The interpreter that first loaded us, and the module object that was
// executed; the module supports one interpreter and one execution per process.
std::int64_t g_interpreter_id = -1;
PyObject* g_executed = nullptr;  // identity only, never dereferenced

// Bound at execution, in this order: attribute name, module to import, and
// the member of that module to bind instead of the module itself.
struct Binding {
  const char* attribute;
  const char* module;
  const char* member;
};
constexpr Binding kBindings[] = {
    {"Merovan", "Merovan", nullptr},
    {"time", "time", nullptr},
    {"random", "random", nullptr},
    {"Live_Graph", "Live_Graph", nullptr},
    {"os", "os", nullptr},
    {"tk", "tkinter", nullptr},
    {"json", "json", nullptr},
    {"messagebox", "tkinter.messagebox", nullptr},
    {"datetime", "datetime", "datetime"},
};

// Each entry's docstring is its text signature alone (help() and
// inspect.signature() read it); __doc__ stays None.
#define FAST(fn, signature) \
  PYX_FUNCTION(fn, METH_FASTCALL | METH_KEYWORDS, pyx::text_signature<signature>())
#define ONE(fn, parameter) PYX_FUNCTION(fn, METH_O, #fn "($module, " parameter ", /)\n--\n\n")

// Every function shielded: no C++ exception leaves the module.
PyMethodDef kFunctions[] = {
    FAST(get_missed_corner, kMissedCorner),
    FAST(get_missed_split, kMissedSplit),
    FAST(remove_double_street, kRemoveDoubleStreet),
    ONE(get_corner_splits, "corner_numbers"),
    ONE(read_data_from_file, "file_path"),
    ONE(process_data, "data"),
    FAST(Zelvane_Strategy, kStrategy),
    FAST(Zelvane_Simulator, kSimulator),
    FAST(Zelvane_Percentage, kPercentage),
    FAST(Zelvane_Optimal_Base_Unit, kSearch),
    {.ml_name = nullptr, .ml_meth = nullptr, .ml_flags = 0, .ml_doc = nullptr},
};

#undef FAST
#undef ONE

PyObject* create(PyObject* spec, PyModuleDef*) {
  const std::int64_t current = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (current == -1) return nullptr;
  if (g_interpreter_id == -1) {
    g_interpreter_id = current;
  } else if (g_interpreter_id != current) {
    PyErr_SetString(PyExc_ImportError,
                    "Interpreter change detected - this module can only be loaded into one "
                    "interpreter per process.");
    return nullptr;
  }
  pyx::Ref name = pyx::getattr<"name">(spec);
  if (!name) return nullptr;
  return PyModule_NewObject(name.get());
}

bool bind(PyObject* module, const Binding& b) {
  pyx::Ref imported = pyx::Ref::steal(PyImport_ImportModule(b.module));
  if (!imported) return false;
  if (b.member != nullptr) {
    imported = pyx::Ref::steal(PyObject_GetAttrString(imported.get(), b.member));
    if (!imported) return false;
  }
  return PyObject_SetAttrString(module, b.attribute, imported.get()) == 0;
}

// Registers the module under its own name unless that name is taken; tells
// whether it added the entry, so that a failed load can take it back.
bool register_in_sys_modules(PyObject* module, bool& added) {
  PyObject* modules = PyImport_GetModuleDict();  // borrowed
  int present = PyDict_Contains(modules, pyx::name<"Zelvane">());
  if (present < 0) return false;
  if (present == 1) return true;
  added = PyDict_SetItemString(modules, kModuleName, module) == 0;
  return added;
}

void unregister(PyObject* module) {
  PyObject* modules = PyImport_GetModuleDict();
  pyx::KeepPendingError keep;
  PyObject* entry = PyDict_GetItemString(modules, kModuleName);
  if (entry == module) PyDict_DelItemString(modules, kModuleName);
}

// Adds a traceback entry naming the module's initialisation to the pending
// error, so that the host's import shows where loading stopped.
void add_init_traceback(PyObject* module) {
  pyx::Ref code, frame;
  {
    pyx::KeepPendingError keep;
    PyObject* globals = PyModule_GetDict(module);  // borrowed
    PyCodeObject* made = PyCode_NewEmpty(kModuleName, "init Zelvane", 1);
    code = pyx::Ref::steal(reinterpret_cast<PyObject*>(made));
    if (made) {
      frame = pyx::Ref::steal(
          reinterpret_cast<PyObject*>(PyFrame_New(PyThreadState_Get(), made, globals, nullptr)));
    }
  }
  if (frame) PyTraceBack_Here(reinterpret_cast<PyFrameObject*>(frame.get()));
}

int execute(PyObject* module) {
  if (g_executed != nullptr) {
    if (g_executed == module) return 0;
    PyErr_SetString(PyExc_RuntimeError,
                    "Module 'Zelvane' has already been imported. Re-initialisation is not "
                    "supported.");
    return -1;
  }
  g_executed = module;
  bool added = false;
  // The simulator's generator screen suits this processor from the start.
  bool ok = choose_screen() && register_in_sys_modules(module, added);
  for (const Binding& b : kBindings) ok = ok && bind(module, b);
  ok = ok && PyModule_AddFunctions(module, kFunctions) == 0;
  if (ok) {
    // The simulator's lookups then need not walk the same keys every call.
    watch_text_keys();
    return 0;
  }
  // A failed load leaves nothing usable behind; a later import starts afresh.
  g_executed = nullptr;
  if (added) unregister(module);
  add_init_traceback(module);
  return -1;
}

void forget(void* module) {
  if (module != g_executed) return;
  stop_watching_text_keys();
  g_executed = nullptr;
}

PyModuleDef_Slot kSlots[] = {
    {.slot = Py_mod_create, .value = reinterpret_cast<void*>(create)},
    {.slot = Py_mod_exec, .value = reinterpret_cast<void*>(execute)},
    {.slot = 0, .value = nullptr},
};

PyModuleDef kDefinition = {
    .m_base = PyModuleDef_HEAD_INIT,
    .m_name = kModuleName,
    .m_doc = nullptr,
    .m_size = 0,
    .m_methods = nullptr,
    .m_slots = kSlots,
    .m_traverse = nullptr,
    .m_clear = nullptr,
    .m_free = forget,
};

}  // namespace
}  // namespace zelvane

PyMODINIT_FUNC PyInit_Zelvane() { return PyModuleDef_Init(&zelvane::kDefinition); }
