// Marked block removal: a block starts at any line holding a start marker and
// ends where the count of its opening and closing texts comes back to zero.
#include "common/args.hpp"
#include "common/call.hpp"
#include "common/guard.hpp"
#include "installer/operations.hpp"
#include "installer/text_file.hpp"

namespace installer {
namespace {

using pyx::Ref;

struct Delimiters {
  const char* opening;
  const char* closing;
};

constexpr Delimiters kHtml{"<div", "</div>"};
constexpr Delimiters kScript{"{", "}"};

// line.count(sub), without overlap.
Py_ssize_t count(PyObject* line, PyObject* sub) {
  if (PyUnicode_Check(line)) return PyUnicode_Count(line, sub, 0, PY_SSIZE_T_MAX);
  Ref n = pyx::call_method<"count">(line, sub);
  return n ? PyLong_AsSsize_t(n.get()) : -1;
}

// 1 when some marker occurs in the line (walked in order, stopping at the
// first), 0 when none does, -1 with an error set.
int holds_marker(PyObject* line, PyObject* start_markers) {
  Ref markers = Ref::steal(PyObject_GetIter(start_markers));
  if (!markers) return -1;
  while (Ref marker = Ref::steal(PyIter_Next(markers.get()))) {
    const int found = PySequence_Contains(line, marker.get());
    if (found != 0) return found;
  }
  return PyErr_Occurred() ? -1 : 0;
}

// The lines that stay once every marked block is gone; null with an error set.
Ref surviving_lines(PyObject* lines, PyObject* start_markers, Delimiters delimiters) {
  Ref opening = Ref::steal(PyUnicode_FromString(delimiters.opening));
  Ref closing = opening ? Ref::steal(PyUnicode_FromString(delimiters.closing)) : Ref();
  Ref items =
      closing ? Ref::steal(PySequence_Fast(lines, "readlines() must return a sequence")) : Ref();
  Ref kept = items ? Ref::steal(PyList_New(0)) : Ref();
  if (!kept) return Ref();
  bool in_block = false;
  Py_ssize_t depth = 0;  // signed: a block may close more than it opened
  // Walking the markers and counting run code that may change the list
  // read: its length is taken afresh and each line is owned while it is used.
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(items.get()); ++i) {
    Ref owned = Ref::borrow(PySequence_Fast_GET_ITEM(items.get(), i));
    PyObject* line = owned.get();
    const int starts = holds_marker(line, start_markers);
    if (starts < 0) return Ref();
    if (starts) {
      in_block = true;
      depth = 0;
    }
    if (!in_block) {
      if (PyList_Append(kept.get(), line) != 0) return Ref();
      continue;
    }
    const Py_ssize_t opened = count(line, opening.get());
    const Py_ssize_t closed = opened < 0 ? -1 : count(line, closing.get());
    if (closed < 0) return Ref();
    depth += opened - closed;
    if (depth <= 0) in_block = false;
  }
  return kept;
}

PyObject* remove_blocks(PyObject* module, PyObject* file_path, PyObject* start_markers,
                        Delimiters delimiters) {
  return pyx::guarded([&]() -> PyObject* {
    Ref lines = read_lines(file_path);
    Ref kept = lines ? surviving_lines(lines.get(), start_markers, delimiters) : Ref();
    if (!kept || !rewrite(module, file_path, kept.get())) return nullptr;
    return Py_NewRef(Py_None);
  });
}

}  // namespace

PyObject* delete_blocks_from_html_file(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames) {
  decltype(kDeleteHtml)::Bound a;
  if (!kDeleteHtml.parse(args, nargs, kwnames, a)) return nullptr;
  return remove_blocks(module, a[0], a[1], kHtml);
}

PyObject* delete_blocks_from_js_file(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
  decltype(kDeleteJs)::Bound a;
  if (!kDeleteJs.parse(args, nargs, kwnames, a)) return nullptr;
  return remove_blocks(module, a[0], a[1], kScript);
}

}  // namespace installer
