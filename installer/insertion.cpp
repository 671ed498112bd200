// Anchored insertion: the block goes in once, after the first line holding
// the anchor, and every problem is told as one printed line.
#include "installer/insertion.hpp"

#include <initializer_list>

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

// The new lines of one pass, the index among them at which the block
// stands (-1: no line holds the anchor), and the anchor line's index among
// the lines read.
struct Pass {
  Ref new_lines;
  Py_ssize_t block_at = -1;
  Py_ssize_t anchor_at = -1;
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
    pass.anchor_at = i;
  }
  return true;
}

// The text of `lines[0:end]`, in characters; -1 when a line is no text.
Py_ssize_t length_of(PyObject* lines, Py_ssize_t end) {
  Py_ssize_t length = 0;
  for (Py_ssize_t k = 0; k < end && k < PyList_GET_SIZE(lines); ++k) {
    PyObject* line = PyList_GET_ITEM(lines, k);
    if (!PyUnicode_Check(line)) return -1;
    length += PyUnicode_GET_LENGTH(line);
  }
  return length;
}

// `text` cut into lines as a text file reads it (each keeps its line feed).
Ref lines_of(PyObject* text) {
  Ref lines = Ref::steal(PyList_New(0));
  const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
  for (Py_ssize_t start = 0; lines && start < length;) {
    const Py_ssize_t feed = PyUnicode_FindChar(text, '\n', start, length, 1);
    if (feed == -2) return Ref();
    const Py_ssize_t end = feed < 0 ? length : feed + 1;
    Ref line = Ref::steal(PyUnicode_Substring(text, start, end));
    if (!line || !append(lines.get(), line.get())) return Ref();
    start = end;
  }
  return lines;
}

// The texts one after the other.
Ref joined(std::initializer_list<PyObject*> pieces) {
  Ref all = Ref::steal(PyUnicode_New(0, 0));
  for (PyObject* piece : pieces) {
    if (!all) return all;
    all = Ref::steal(PyUnicode_Concat(all.get(), piece));
  }
  return all;
}

Ref slice(PyObject* text, Py_ssize_t start, Py_ssize_t end) {
  return Ref::steal(PyUnicode_Substring(text, start, end));
}

// 1 when inserting `code` into the file `before` gives `text` exactly, 0
// when not, -1 with an error set.
int inserting_gives(Rule rule, PyObject* before, PyObject* code, PyObject* target, PyObject* text) {
  Ref lines = lines_of(before);
  Pass pass;
  if (!lines || !build(rule, lines.get(), code, target, pass)) return -1;
  if (pass.block_at < 0) return 0;
  Ref empty = Ref::steal(PyUnicode_New(0, 0));
  Ref after = empty ? Ref::steal(PyUnicode_Join(empty.get(), pass.new_lines.get())) : Ref();
  if (!after) return -1;
  return PyUnicode_Compare(after.get(), text) == 0 ? 1 : (PyErr_Occurred() ? -1 : 0);
}

// 1 when `text` is what inserting `code` with the block starting at `at`
// makes of some file: the file as it was is rebuilt around that place (the
// block taken out with the repeated following lines, or the anchor's line
// feed given back) and inserted into again. 0 when not, -1 with an error.
int inserted_at(Rule rule, PyObject* text, Py_ssize_t anchor_start, Py_ssize_t at, PyObject* code,
                PyObject* target) {
  const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
  const Py_ssize_t after_code = at + PyUnicode_GET_LENGTH(code);
  Ref head = slice(text, 0, at);
  Ref tail = head ? slice(text, after_code, length) : Ref();
  if (!tail) return -1;
  if (rule.joins_anchor) {
    // The anchor line gave up its line feed, unless it had none.
    Ref line_feed = Ref::steal(PyUnicode_FromString("\n"));
    Ref with_feed = line_feed ? joined({head.get(), line_feed.get(), tail.get()}) : Ref();
    const int gives = with_feed ? inserting_gives(rule, with_feed.get(), code, target, text) : -1;
    if (gives != 0) return gives;
    Ref without = joined({head.get(), tail.get()});
    return without ? inserting_gives(rule, without.get(), code, target, text) : -1;
  }
  // The lines copied before the block follow the anchor's line, and stand
  // again after the block.
  const Py_ssize_t feed = PyUnicode_FindChar(text, '\n', anchor_start, at, 1);
  if (feed == -2) return -1;
  const Py_ssize_t copied_from = feed < 0 ? at : feed + 1;
  Ref copied = slice(text, copied_from, at);
  if (!copied) return -1;
  const Py_ssize_t copied_length = PyUnicode_GET_LENGTH(copied.get());
  const Py_ssize_t repeated =
      PyUnicode_Tailmatch(text, copied.get(), after_code, after_code + copied_length, -1);
  if (repeated <= 0) return repeated < 0 ? -1 : 0;
  Ref rest = slice(text, after_code + copied_length, length);
  Ref before = rest ? joined({head.get(), rest.get()}) : Ref();
  return before ? inserting_gives(rule, before.get(), code, target, text) : -1;
}

// 1 when the text read already holds `code` where an insertion put it, 0
// when not, -1 with an error set. It stands either at the place this pass
// put it, or where a pass on the file before would have: the anchor's
// line and the lines after it were then cut differently when one of them
// was the file's last, without a line feed, and the block took its place.
int already_stands(Rule rule, PyObject* lines, const Pass& pass, PyObject* code, PyObject* target) {
  if (!PyList_Check(lines) || !PyUnicode_Check(code)) return 0;
  Ref empty = Ref::steal(PyUnicode_New(0, 0));
  Ref text = empty ? Ref::steal(PyUnicode_Join(empty.get(), lines)) : Ref();
  if (!text) return -1;
  const Py_ssize_t planned = length_of(pass.new_lines.get(), pass.block_at);
  const Py_ssize_t anchor_start = length_of(lines, pass.anchor_at);
  const Py_ssize_t window_end = length_of(lines, pass.anchor_at + 1 + rule.following);
  if (planned < 0 || anchor_start < 0 || window_end < 0) return 0;
  const Py_ssize_t here = PyUnicode_Tailmatch(text.get(), code, planned, PY_SSIZE_T_MAX, -1);
  if (here != 0) return static_cast<int>(here);
  // An earlier insertion starts within the anchor's line or the lines it
  // copied, as they are cut now.
  const Py_ssize_t length = PyUnicode_GET_LENGTH(text.get());
  for (Py_ssize_t from = anchor_start; from < window_end;) {
    const Py_ssize_t at = PyUnicode_Find(text.get(), code, from, length, 1);
    if (at < -1) return -1;
    if (at < 0 || at >= window_end) return 0;
    const int found = inserted_at(rule, text.get(), anchor_start, at, code, target);
    if (found != 0) return found;
    from = at + 1;
  }
  return 0;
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
    const int stands =
        already_stands(kRules[static_cast<int>(placement)], lines.get(), pass, code, target);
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
