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
// as text, and its os.stat.
bool describe_target(PyObject* os, PyObject* file_path, Ref& target, Ref& status) {
  Ref os_path = pyx::getattr<"path">(os);
  Ref real = os_path ? pyx::call_method<"realpath">(os_path.get(), file_path) : Ref();
  target = real ? pyx::call_method<"fsdecode">(os, real.get()) : Ref();
  status = target ? pyx::call_method<"stat">(os, target.get()) : Ref();
  return static_cast<bool>(status);
}

// The permission bits of an os.stat.
Ref permission_bits(PyObject* status) {
  Ref mode = pyx::getattr<"st_mode">(status);
  Ref stat = mode ? Ref::steal(PyImport_ImportModule("stat")) : Ref();
  return stat ? pyx::call_method<"S_IMODE">(stat.get(), mode.get()) : Ref();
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

// os.<fn> used through the descriptor where the platform can (so that no
// name is followed), else by the name.
Ref file_or_name(PyObject* os, PyObject* fn, PyObject* fd, PyObject* name) {
  Ref by_descriptor = pyx::getattr<"supports_fd">(os);
  const int can = by_descriptor ? PySequence_Contains(by_descriptor.get(), fn) : -1;
  if (can < 0) return Ref();
  return Ref::borrow(can ? fd : name);
}

// Gives the temporary file the target's owner and group where the process
// may: a superuser's rewrite must not hand a user's page to the superuser.
// Where it may not (or the platform has no owners), the file stays the
// process's own, as any file it makes. Before the bits: a change of owner
// clears set-id bits.
bool keep_owner(PyObject* os, PyObject* fd, PyObject* name, PyObject* status) {
  if (PyObject_HasAttrString(os, "chown") != 1) return !PyErr_Occurred();
  Ref chown = pyx::getattr<"chown">(os);
  Ref file = chown ? file_or_name(os, chown.get(), fd, name) : Ref();
  Ref uid = file ? pyx::getattr<"st_uid">(status) : Ref();
  Ref gid = uid ? pyx::getattr<"st_gid">(status) : Ref();
  if (!gid) return false;
  if (pyx::call(chown.get(), file.get(), uid.get(), gid.get())) return true;
  if (!PyErr_ExceptionMatches(PyExc_PermissionError)) return false;
  PyErr_Clear();
  return true;
}

// Gives the temporary file the target's permission bits, through its
// descriptor where the platform can (so that no name is followed), else by
// its name.
bool keep_bits(PyObject* os, PyObject* fd, PyObject* name, PyObject* status) {
  Ref bits = permission_bits(status);
  Ref chmod = bits ? pyx::getattr<"chmod">(os) : Ref();
  Ref file = chmod ? file_or_name(os, chmod.get(), fd, name) : Ref();
  return file && pyx::call(chmod.get(), file.get(), bits.get());
}

// Whether the file has names besides this one (hard links), which a
// rename would leave holding the old page. -1 with an error set.
int has_other_names(PyObject* status) {
  Ref links = pyx::getattr<"st_nlink">(status);
  if (!links) return -1;
  const long n = PyLong_AsLong(links.get());
  if (n == -1 && PyErr_Occurred()) return -1;
  return n > 1;
}

// file.seek(0); file.write(data); file.truncate(); file.flush()
bool overwrite(PyObject* file, PyObject* data) {
  Ref start = Ref::steal(PyLong_FromLong(0));
  return start && pyx::call_method<"seek">(file, start.get()) &&
         pyx::call_method<"write">(file, data) && pyx::call_method<"truncate">(file) &&
         pyx::call_method<"flush">(file);
}

// Copies the finished temporary file into the target itself, so that every
// name of it sees the new page. Should that copy fail part way, the old
// bytes go back, and the first error is what the caller hears of.
bool copy_in_place(PyObject* temporary, PyObject* target) {
  Ref page;
  if (!pyx::with_file(temporary, "rb", [&](PyObject* file) {
        page = pyx::call_method<"read">(file);
        return static_cast<bool>(page);
      })) {
    return false;
  }
  return pyx::with_file(target, "r+b", [&](PyObject* file) {
    Ref old = pyx::call_method<"read">(file);
    if (!old) return false;
    if (overwrite(file, page.get())) return true;
    KeepPendingError keep;
    overwrite(file, old.get());
    return false;
  });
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
  Ref target, status;
  if (!describe_target(os.get(), file_path, target, status)) return false;
  const int linked = has_other_names(status.get());
  if (linked < 0) return false;
  Ref fd, temporary;
  if (!create_temporary(os.get(), target.get(), fd, temporary)) return false;

  // The file object takes the descriptor over once it is opened.
  bool opened = false;
  bool ok = keep_owner(os.get(), fd.get(), temporary.get(), status.get()) &&
            keep_bits(os.get(), fd.get(), temporary.get(), status.get()) &&
            with_file(fd.get(), "w", [&](PyObject* file) {
              opened = true;
              return static_cast<bool>(pyx::call_method<"writelines">(file, lines));
            });
  if (!opened) close_descriptor(os.get(), fd.get());
  if (linked) {
    // The page is whole in the temporary file before the target is touched.
    ok = ok && copy_in_place(temporary.get(), target.get());
    discard(os.get(), temporary.get());
    return ok;
  }
  ok = ok && pyx::call_method<"replace">(os.get(), temporary.get(), target.get());
  if (!ok) discard(os.get(), temporary.get());
  return ok;
}

}  // namespace installer
