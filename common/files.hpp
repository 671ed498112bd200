// Files through the interpreter's own `open`, so that encoding and newline
// handling are the interpreter's on every platform.
#pragma once

#include "common/call.hpp"
#include "common/pending_error.hpp"

namespace pyx {

// open(path, mode)
inline Ref open_file(PyObject* path, const char* mode) {
  Ref open = builtin<"open">();
  Ref mode_text = open ? Ref::steal(PyUnicode_FromString(mode)) : Ref();
  if (!mode_text) return mode_text;
  return call(open.get(), path, mode_text.get());
}

// Closes `file`. False when closing failed or an error was already pending;
// a pending error wins and an error of closing is then dropped. A with-block
// would raise the error of close() instead, the first one as its context;
// here the first failure is what the caller hears of, so that a reader's
// error (a JSON document cut short) reaches it as it is.
inline bool close_file(PyObject* file) {
  if (!PyErr_Occurred()) return static_cast<bool>(call_method<"close">(file));
  KeepPendingError keep;
  Ref closed = call_method<"close">(file);
  return false;
}

// open(path, mode), hands the file to `use` (true when it succeeded, false
// with an error set) and closes it again on every exit, as close_file does.
// False with an error set when opening, using or closing failed.
template <typename Use>
bool with_file(PyObject* path, const char* mode, Use&& use) {
  Ref file = open_file(path, mode);
  if (!file) return false;
  const bool used = use(file.get());
  return close_file(file.get()) && used;
}

}  // namespace pyx
