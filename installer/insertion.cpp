// Anchored insertion: the block goes in once, after the first line holding
// the anchor, and every problem is told as one printed line.
#include "installer/insertion.hpp"

#include "common/args.hpp"
#include "common/call.hpp"
#include "common/guard.hpp"
#include "installer/operations.hpp"
#include "installer/text_file.hpp"

namespace installer {
namespace {

using pyx::Ref;

struct Rule {
  Py_ssize_t following;  // lines below the anchor line copied before the block
  bool joins_anchor;     // the anchor line gives up its line feed to the block
};

constexpr Rule kRules[] = {
    /* kAfterLine */ {0, true},
    /* kAfterTwoLines */ {1, false},
    /* kAfterThreeLines */ {3, false},
};

// The new lines of one pass, and the index among them at which the block
// stands (-1: no line holds the anchor).
struct Pass {
  Ref new_lines;
  Py_ssize_t block_at = -1;
};

bool append(PyObject* list, PyObject* item) { return PyList_Append(list, item) == 0; }

// line.rstrip("\n") when the line ends with a line feed, else the line.
Ref without_line_feed(PyObject* line) {
  Ref line_feed = Ref::steal(PyUnicode_FromString("\n"));
  Ref ends = line_feed ? pyx::call_method<"endswith">(line, line_feed.get()) : Ref();
  const int has_line_feed = ends ? PyObject_IsTrue(ends.get()) : -1;
  if (has_line_feed < 0) return Ref();
  if (has_line_feed == 0) return Ref::borrow(line);
  return pyx::call_method<"rstrip">(line, line_feed.get());
}

bool place_block(Rule rule, PyObject* lines, Py_ssize_t i, PyObject* line, PyObject* code,
                 PyObject* new_lines) {
  if (rule.joins_anchor) {
    Ref joined = without_line_feed(line);
    // new_lines[-1] = joined, its length taken after the code that may have run.
    if (!joined || PyList_SetItem(new_lines, PyList_GET_SIZE(new_lines) - 1, joined.release()) != 0)
      return false;
  } else if (i + 1 < PySequence_Fast_GET_SIZE(lines)) {
    // Only the first following line is looked for: a shorter tail fails on
    // the list's own index error, before anything is written.
    for (Py_ssize_t k = 1; k <= rule.following; ++k) {
      Ref next = Ref::steal(PySequence_GetItem(lines, i + k));
      if (!next || !append(new_lines, next.get())) return false;
    }
  }
  return append(new_lines, code);
}

bool build(Rule rule, PyObject* lines, PyObject* code, PyObject* target, Pass& pass) {
  Ref items = Ref::steal(PySequence_Fast(lines, "readlines() must return a sequence"));
  pass.new_lines = items ? Ref::steal(PyList_New(0)) : Ref();
  if (!pass.new_lines) return false;
  PyObject* new_lines = pass.new_lines.get();
  // The test for the anchor may run code that changes the list read: its
  // length is taken afresh and each line is owned while it is used.
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(items.get()); ++i) {
    Ref line = Ref::borrow(PySequence_Fast_GET_ITEM(items.get(), i));
    if (!append(new_lines, line.get())) return false;
    if (pass.block_at >= 0) continue;
    const int holds_anchor = PySequence_Contains(line.get(), target);
    if (holds_anchor < 0) return false;
    if (holds_anchor == 0) continue;
    if (!place_block(rule, items.get(), i, line.get(), code, new_lines)) return false;
    pass.block_at = PyList_GET_SIZE(new_lines) - 1;
  }
  return true;
}

// 1 when the text read already holds `code` at the place the pass put it,
// 0 when not, -1 with an error set.
int already_stands(PyObject* lines, const Pass& pass, PyObject* code) {
  Ref empty = Ref::steal(PyUnicode_New(0, 0));
  Ref text = empty ? Ref::steal(PyUnicode_Join(empty.get(), lines)) : Ref();
  if (!text) return -1;
  // Everything before the block is the text read, up to the place of the block.
  Py_ssize_t at = 0;
  for (Py_ssize_t k = 0; k < pass.block_at; ++k) {
    PyObject* line = PyList_GET_ITEM(pass.new_lines.get(), k);
    if (!PyUnicode_Check(line)) return 0;
    at += PyUnicode_GET_LENGTH(line);
  }
  return static_cast<int>(PyUnicode_Tailmatch(text.get(), code, at, PY_SSIZE_T_MAX, -1));
}

bool report_missing(PyObject* target) {
  Ref shown = Ref::steal(PyObject_Format(target, nullptr));
  Ref line = shown ? Ref::steal(PyUnicode_FromFormat(
                         "Target line '%U' not found in file. Code not added.", shown.get()))
                   : Ref();
  return line && pyx::print(line.get());
}

bool attempt(PyObject* module, Placement placement, PyObject* file_path, PyObject* code,
             PyObject* target, Repeat repeat) {
  Ref lines = read_lines(file_path);
  Pass pass;
  if (!lines || !build(kRules[static_cast<int>(placement)], lines.get(), code, target, pass))
    return false;
  if (pass.block_at < 0) return report_missing(target);
  if (repeat == Repeat::kOnlyWhereMissing) {
    const int stands = already_stands(lines.get(), pass, code);
    if (stands != 0) return stands > 0;
  }
  return rewrite(module, file_path, pass.new_lines.get());
}

// print(f"An error occurred: {error}"); an error while reporting carries the
// reported one as its context, as it would inside an except clause.
bool report_error(Ref error) {
  Ref shown = Ref::steal(PyObject_Format(error.get(), nullptr));
  Ref line = shown ? Ref::steal(PyUnicode_FromFormat("An error occurred: %U", shown.get())) : Ref();
  if (line && pyx::print(line.get())) return true;
  PyObject* raised = PyErr_GetRaisedException();
  PyException_SetContext(raised, error.release());
  PyErr_SetRaisedException(raised);
  return false;
}

const pyx::Signature<3> kAfterLine{"add_code_after_line",
                                   {"file_path", "code_to_add", "target_line"}};
const pyx::Signature<3> kAfterTwoLines{"add_code_after_two_lines",
                                       {"file_path", "code_to_add", "target_line"}};
const pyx::Signature<3> kAfterThreeLines{"add_code_after_three_lines",
                                         {"file_path", "code_to_add", "target_line"}};

PyObject* exported(const pyx::Signature<3>& signature, Placement placement, PyObject* module,
                   PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  pyx::Signature<3>::Bound a;
  if (!signature.parse(args, nargs, kwnames, a)) return nullptr;
  return insert_block(module, placement, a[0], a[1], a[2], Repeat::kAlways).release();
}

}  // namespace

Ref insert_block(PyObject* module, Placement placement, PyObject* file_path, PyObject* code,
                 PyObject* target, Repeat repeat) {
  PyObject* done = pyx::guarded([&]() -> PyObject* {
    return attempt(module, placement, file_path, code, target, repeat) ? Py_NewRef(Py_None)
                                                                       : nullptr;
  });
  if (done != nullptr) return Ref::steal(done);
  if (!PyErr_ExceptionMatches(PyExc_Exception)) return Ref();
  if (!report_error(Ref::steal(PyErr_GetRaisedException()))) return Ref();
  return Ref::none();
}

PyObject* add_code_after_line(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
  return exported(kAfterLine, Placement::kAfterLine, module, args, nargs, kwnames);
}

PyObject* add_code_after_two_lines(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
  return exported(kAfterTwoLines, Placement::kAfterTwoLines, module, args, nargs, kwnames);
}

PyObject* add_code_after_three_lines(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
  return exported(kAfterThreeLines, Placement::kAfterThreeLines, module, args, nargs, kwnames);
}

}  // namespace installer
