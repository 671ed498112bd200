// Files through the interpreter's own `open`, so that encoding and newline
// handling are the interpreter's on every platform.
#pragma once

#include "common/call.hpp"

namespace pyx {

// open(path, mode)
inline Ref open_file(PyObject* path, const char* mode) {
  Ref open = builtin<"open">();
  Ref mode_text = open ? Ref::steal(PyUnicode_FromString(mode)) : Ref();
  if (!mode_text) return mode_text;
  return call(open.get(), path, mode_text.get());
}

// Closes `file` as leaving a with-block would; an error already pending wins
// over one raised by closing. False when either happened.
inline bool close_file(PyObject* file) {
  PyObject* pending = PyErr_GetRaisedException();
  Ref closed = call_method<"close">(file);
  if (pending == nullptr) return static_cast<bool>(closed);
  PyErr_Clear();
  PyErr_SetRaisedException(pending);
  return false;
}

}  // namespace pyx
