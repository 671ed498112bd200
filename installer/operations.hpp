// The installer module's exported functions. `module` is the module object,
// through which its bindings (`os`) are reached by name at call time.
#pragma once

#include "common/ref.hpp"

namespace installer {

// Anchored insertion.
PyObject* add_code_after_line(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames);
PyObject* add_code_after_two_lines(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames);
PyObject* add_code_after_three_lines(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames);

// Marked block removal.
extern const char kDeleteHtmlDoc[];
extern const char kDeleteJsDoc[];
PyObject* delete_blocks_from_html_file(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames);
PyObject* delete_blocks_from_js_file(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames);

}  // namespace installer
