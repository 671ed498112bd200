// The installer module's definition: its function table, and an execution
// that binds the module's attributes in order and then runs the installer.
#include "common/guard.hpp"
#include "installer/installer_run.hpp"
#include "installer/operations.hpp"
#include "installer/payload.hpp"

namespace installer {
namespace {

#define FAST(fn, doc) PYX_FUNCTION(fn, METH_FASTCALL | METH_KEYWORDS, doc)

// Every function shielded: no C++ exception leaves the module.
PyMethodDef kFunctions[] = {
    FAST(add_code_after_line, nullptr),
    FAST(add_code_after_two_lines, nullptr),
    FAST(add_code_after_three_lines, nullptr),
    FAST(delete_blocks_from_html_file, kDeleteHtmlDoc),
    FAST(delete_blocks_from_js_file, kDeleteJsDoc),
    {nullptr, nullptr, 0, nullptr},
};

#undef FAST

int execute(PyObject* module) {
  PyObject* done = pyx::guarded([module]() -> PyObject* {
    const bool ok = bind_imports(module) && PyModule_AddFunctions(module, kFunctions) == 0 &&
                    bind_payload(module) && bind_paths(module) && apply_insertions(module);
    return ok ? Py_NewRef(Py_None) : nullptr;
  });
  if (done == nullptr) return -1;
  Py_DECREF(done);
  return 0;
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(execute)},
    {0, nullptr},
};

PyModuleDef kDefinition = {
    PyModuleDef_HEAD_INIT,
    "Add_strategy_Zelvane",
    nullptr,
    0,
    nullptr,
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace installer

PyMODINIT_FUNC PyInit_Add_strategy_Zelvane() { return PyModuleDef_Init(&installer::kDefinition); }
