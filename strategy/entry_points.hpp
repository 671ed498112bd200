// The strategy module's exported functions and the parameters of those that
// take keywords. `module` is the module object itself, through which every
// binding and every sibling function is reached by name at the time of the
// call.
#pragma once

#include "common/args.hpp"
#include "common/ref.hpp"

namespace zelvane {

// Recent-results analysis.
inline constexpr pyx::Signature<2> kMissedCorner{
    .function = "get_missed_corner", .names = {"results", "exclude_corners"}, .required = 1};
inline constexpr pyx::Signature<2> kMissedSplit{.function = "get_missed_split",
                                                .names = {"results", "splits"}};

PyObject* get_missed_corner(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames);
PyObject* get_missed_split(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames);

// Table geometry.
inline constexpr pyx::Signature<1> kRemoveDoubleStreet{
    .function = "remove_double_street", .names = {"results"}, .required = 1, .rest = "corners"};

PyObject* remove_double_street(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames);
PyObject* get_corner_splits(PyObject* module, PyObject* corner_numbers);

// Strategy data file.
PyObject* read_data_from_file(PyObject* module, PyObject* file_path);
PyObject* process_data(PyObject* module, PyObject* data);

// The live run.
inline constexpr pyx::Signature<11> kStrategy{
    .function = "Zelvane_Strategy",
    .names = {"casino", "table", "currency", "base_unit", "initial_balance", "goal", "max_loss",
              "number", "to_addr", "version", "liveStats"}};

PyObject* Zelvane_Strategy(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames);

// Simulator, win-probability estimate and optimal base unit.
inline constexpr pyx::Signature<4> kSimulator{
    .function = "Zelvane_Simulator", .names = {"base_unit", "initial_balance", "goal", "max_loss"}};
inline constexpr pyx::Signature<6> kPercentage{
    .function = "Zelvane_Percentage",
    .names = {"base_unit", "initial_balance", "goal", "max_loss", "username", "already_checked"}};
inline constexpr pyx::Signature<7> kSearch{
    .function = "Zelvane_Optimal_Base_Unit",
    .names = {"casino", "table", "currency", "initial_balance", "goal", "max_loss", "username"}};

PyObject* Zelvane_Simulator(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames);
PyObject* Zelvane_Percentage(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames);
PyObject* Zelvane_Optimal_Base_Unit(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames);

}  // namespace zelvane
