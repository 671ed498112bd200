// The strategy module's exported functions. `module` is the module object
// itself, through which every binding and every sibling function is reached
// by name at the time of the call.
#pragma once

#include "common/ref.hpp"

namespace zelvane {

// Recent-results analysis.
PyObject* get_missed_corner(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames);
PyObject* get_missed_split(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames);

// Table geometry.
PyObject* remove_double_street(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames);
PyObject* get_corner_splits(PyObject* module, PyObject* corner_numbers);

// Strategy data file.
PyObject* read_data_from_file(PyObject* module, PyObject* file_path);
PyObject* process_data(PyObject* module, PyObject* data);

// The live run.
PyObject* Zelvane_Strategy(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames);

// Simulator, win-probability estimate and optimal base unit.
PyObject* Zelvane_Simulator(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames);
PyObject* Zelvane_Percentage(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames);
PyObject* Zelvane_Optimal_Base_Unit(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames);

}  // namespace zelvane
