// The installer module's exported functions. `module` is the module object,
// through which its bindings (`os`) are reached by name at call time.
#pragma once

#include "common/args.hpp"
#include "common/ref.hpp"

namespace installer {

// Anchored insertion.
inline constexpr pyx::Signature<3> kAfterLine{.function = "add_code_after_line",
                                              .names = {"file_path", "code_to_add", "target_line"}};
inline constexpr pyx::Signature<3> kAfterTwoLines{
    .function = "add_code_after_two_lines", .names = {"file_path", "code_to_add", "target_line"}};
inline constexpr pyx::Signature<3> kAfterThreeLines{
    .function = "add_code_after_three_lines", .names = {"file_path", "code_to_add", "target_line"}};

PyObject* add_code_after_line(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames);
PyObject* add_code_after_two_lines(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames);
PyObject* add_code_after_three_lines(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames);

// Marked block removal.
inline constexpr pyx::Signature<2> kDeleteHtml{.function = "delete_blocks_from_html_file",
                                               .names = {"file_path", "start_markers"}};
inline constexpr pyx::Signature<2> kDeleteJs{.function = "delete_blocks_from_js_file",
                                             .names = {"file_path", "start_markers"}};
// What their __doc__ says.
inline constexpr const char kDeleteHtmlDoc[] =
    "\n"
    "    Removes all blocks of code in an HTML file starting with any marker in start_markers\n"
    "    until the corresponding closing tag.\n"
    "    \n"
    "    :param file_path: Path to the HTML file.\n"
    "    :param start_markers: List of start markers that signify the beginning of a block to "
    "remove.\n"
    "    ";
inline constexpr const char kDeleteJsDoc[] =
    "\n"
    "    Removes all blocks of code in a file starting with any marker in start_markers until "
    "the next closing brace.\n"
    "    \n"
    "    :param file_path: Path to the JavaScript file.\n"
    "    :param start_markers: List of start markers that signify the beginning of a block to "
    "remove.\n"
    "    ";

PyObject* delete_blocks_from_html_file(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames);
PyObject* delete_blocks_from_js_file(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames);

}  // namespace installer
