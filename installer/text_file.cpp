// Whole-file reading and the all-or-nothing rewrite of the host's page files.
#include "installer/text_file.hpp"

#include "common/call.hpp"
#include "common/files.hpp"

namespace installer {
namespace {

using pyx::close_file;
using pyx::open_file;
using pyx::Ref;

// Opens `path` in `mode`, hands the file to `use` and closes it again.
template <typename Use>
bool with_file(PyObject* path, const char* mode, Use&& use) {
  Ref file = open_file(path, mode);
  if (!file) return false;
  const bool used = use(file.get());
  return close_file(file.get()) && used;
}

// Removes a temporary file after a failure, keeping the failure's error.
void discard(PyObject* os, PyObject* path) {
  PyObject* pending = PyErr_GetRaisedException();
  Ref removed = pyx::call_method<"remove">(os, path);
  PyErr_Clear();
  PyErr_SetRaisedException(pending);
}

// The file that a write to `file_path` really changes (a link's target),
// as text, and its permission bits.
bool describe_target(PyObject* os, PyObject* file_path, Ref& target, Ref& bits) {
  Ref os_path = pyx::getattr<"path">(os);
  Ref real = os_path ? pyx::call_method<"realpath">(os_path.get(), file_path) : Ref();
  target = real ? pyx::call_method<"fsdecode">(os, real.get()) : Ref();
  Ref status = target ? pyx::call_method<"stat">(os, target.get()) : Ref();
  Ref mode = status ? pyx::getattr<"st_mode">(status.get()) : Ref();
  Ref stat = mode ? Ref::steal(PyImport_ImportModule("stat")) : Ref();
  bits = stat ? pyx::call_method<"S_IMODE">(stat.get(), mode.get()) : Ref();
  return static_cast<bool>(bits);
}

// A name beside `target` that no other process writing the same file uses.
Ref temporary_name(PyObject* os, PyObject* target) {
  Ref pid = pyx::call_method<"getpid">(os);
  return pid ? Ref::steal(PyUnicode_FromFormat("%U.%S.tmp", target, pid.get())) : Ref();
}

}  // namespace

Ref read_lines(PyObject* file_path) {
  Ref lines;
  with_file(file_path, "r", [&](PyObject* file) {
    lines = pyx::call_method<"readlines">(file);
    return static_cast<bool>(lines);
  });
  if (PyErr_Occurred()) return Ref();
  return lines;
}

bool rewrite(PyObject* module, PyObject* file_path, PyObject* lines) {
  Ref os = pyx::getattr<"os">(module);
  if (!os) return false;
  // Opening for appending changes nothing but fails, as opening for writing
  // would, on a file that may not be written; replacing it must not get
  // around that.
  if (!with_file(file_path, "a", [](PyObject*) { return true; })) return false;
  Ref target, bits;
  if (!describe_target(os.get(), file_path, target, bits)) return false;
  Ref temporary = temporary_name(os.get(), target.get());
  if (!temporary) return false;

  bool ok = with_file(temporary.get(), "w", [&](PyObject* file) {
    return static_cast<bool>(pyx::call_method<"writelines">(file, lines));
  });
  ok = ok && pyx::call_method<"chmod">(os.get(), temporary.get(), bits.get()) &&
       pyx::call_method<"replace">(os.get(), temporary.get(), target.get());
  if (!ok) discard(os.get(), temporary.get());
  return ok;
}

}  // namespace installer
