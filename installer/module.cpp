// The installer module's definition: its function table, and an execution
// that binds the module's attributes in order and then runs the installer.
#include "common/guard.hpp"
#include "installer/installer_run.hpp"
#include "installer/operations.hpp"
#include "installer/payload.hpp"

namespace installer {
namespace {

#define FAST(fn, doc) PYX_FUNCTION(fn, METH_FASTCALL | METH_KEYWORDS, doc)

// Every function shielded: no C++ exception leaves the module. Each
// docstring opens with the text signature (help() and inspect.signature()
// read it); __doc__ is what follows it, None for the insertions.
PyMethodDef kFunctions[] = {
    FAST(add_code_after_line, pyx::text_signature<kAfterLine>()),
    FAST(add_code_after_two_lines, pyx::text_signature<kAfterTwoLines>()),
    FAST(add_code_after_three_lines, pyx::text_signature<kAfterThreeLines>()),
    FAST(delete_blocks_from_html_file, (pyx::text_signature<kDeleteHtml, kDeleteHtmlDoc>())),
    FAST(delete_blocks_from_js_file, (pyx::text_signature<kDeleteJs, kDeleteJsDoc>())),
    {.ml_name = nullptr, .ml_meth = nullptr, .ml_flags = 0, .ml_doc = nullptr},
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
    {.slot = Py_mod_exec, .value = reinterpret_cast<void*>(execute)},
    {.slot = 0, .value = nullptr},
};

PyModuleDef kDefinition = {
    .m_base = PyModuleDef_HEAD_INIT,
    .m_name = "Add_strategy_Zelvane",
    .m_doc = nullptr,
    .m_size = 0,
    .m_methods = nullptr,
    .m_slots = kSlots,
    .m_traverse = nullptr,
    .m_clear = nullptr,
    .m_free = nullptr,
};

}  // namespace
}  // namespace installer

PyMODINIT_FUNC PyInit_Add_strategy_Zelvane() { return PyModuleDef_Init(&installer::kDefinition); }
