// Whole-file reading and the all-or-nothing rewrite of the host's page files.
#include "installer/text_file.hpp"

#include "common/call.hpp"
#include "common/files.hpp"
#include "common/pending_error.hpp"

namespace installer {
namespace {

using pyx::KeepPendingError;
using pyx::Ref;
using pyx::with_file;

// Removes a temporary file after a failure, keeping the failure's error.
void discard(PyObject* os, PyObject* path) {
  KeepPendingError keep;
  Ref removed = pyx::call_method<"remove">(os, path);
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

// A new file beside `target`, created exclusively under a name of its own
// (tempfile.mkstemp): rewrites running at once each write their own file,
// and a link planted beside the target is never followed. Its descriptor
// and name.
bool create_temporary(PyObject* os, PyObject* target, Ref& fd, Ref& name) {
  Ref os_path = pyx::getattr<"path">(os);
  Ref folder = os_path ? pyx::call_method<"dirname">(os_path.get(), target) : Ref();
  Ref base = folder ? pyx::call_method<"basename">(os_path.get(), target) : Ref();
  Ref dotted = base ? Ref::steal(PyUnicode_FromFormat("%S.", base.get())) : Ref();
  Ref suffix = dotted ? Ref::steal(PyUnicode_FromString(".tmp")) : Ref();
  Ref tempfile = suffix ? Ref::steal(PyImport_ImportModule("tempfile")) : Ref();
  Ref made = tempfile ? pyx::call_method<"mkstemp">(tempfile.get(), suffix.get(), dotted.get(),
                                                    folder.get())
                      : Ref();
  if (!made) return false;
  if (!PyTuple_Check(made.get()) || PyTuple_GET_SIZE(made.get()) != 2) {
    PyErr_SetString(PyExc_TypeError, "mkstemp() must return a descriptor and a name");
    return false;
  }
  fd = Ref::borrow(PyTuple_GET_ITEM(made.get(), 0));
  name = Ref::borrow(PyTuple_GET_ITEM(made.get(), 1));
  return true;
}

// Closes a descriptor that no file object took over, keeping the error
// that stopped it.
void close_descriptor(PyObject* os, PyObject* fd) {
  KeepPendingError keep;
  Ref closed = pyx::call_method<"close">(os, fd);
}

// Gives the temporary file the target's permission bits, through its
// descriptor where the platform can (so that no name is followed), else by
// its name.
bool keep_bits(PyObject* os, PyObject* fd, PyObject* name, PyObject* bits) {
  Ref chmod = pyx::getattr<"chmod">(os);
  Ref by_descriptor = chmod ? pyx::getattr<"supports_fd">(os) : Ref();
  const int can = by_descriptor ? PySequence_Contains(by_descriptor.get(), chmod.get()) : -1;
  if (can < 0) return false;
  return static_cast<bool>(pyx::call(chmod.get(), can ? fd : name, bits));
}

}  // namespace

Ref read_lines(PyObject* file_path) {
  Ref lines;
  const bool read = with_file(file_path, "r", [&](PyObject* file) {
    lines = pyx::call_method<"readlines">(file);
    return static_cast<bool>(lines);
  });
  return read ? std::move(lines) : Ref();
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
  Ref fd, temporary;
  if (!create_temporary(os.get(), target.get(), fd, temporary)) return false;

  // The file object takes the descriptor over once it is opened.
  bool opened = false;
  bool ok = keep_bits(os.get(), fd.get(), temporary.get(), bits.get()) &&
            with_file(fd.get(), "w", [&](PyObject* file) {
              opened = true;
              return static_cast<bool>(pyx::call_method<"writelines">(file, lines));
            });
  if (!opened) close_descriptor(os.get(), fd.get());
  ok = ok && pyx::call_method<"replace">(os.get(), temporary.get(), target.get());
  if (!ok) discard(os.get(), temporary.get());
  return ok;
}

}  // namespace installer
