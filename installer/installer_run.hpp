// The installer run: the steps the module's execution takes after binding its
// functions, each returning false with an error set at the first failure.
#pragma once

#include "common/ref.hpp"

namespace installer {

// `os` and `sys`, the interpreter's modules.
bool bind_imports(PyObject* module);

// `base_path` (the bundle's unpack folder, else the module's own folder),
// `file_path_html` and `file_path_js`.
bool bind_paths(PyObject* module);

// The four insertions, in order; each reports its own problems by a printed
// line, so only an error outside the Exception class stops the run.
bool apply_insertions(PyObject* module);

}  // namespace installer
