// The host's page files as the interpreter's text files see them: read whole
// as a list of lines, rewritten whole without ever being left half-written.
#pragma once

#include "common/ref.hpp"

namespace installer {

// open(file_path, "r").readlines(), the file closed again; null with an
// exception set on failure.
pyx::Ref read_lines(PyObject* file_path);

// Writes the elements of `lines` one after the other as the new content of
// `file_path` (open(..., "w") semantics: default encoding, platform line
// separators). The text goes to a temporary file beside the real one, made
// exclusively under a name of its own, which then replaces it: an error
// leaves the old content in place, and of rewrites running at once each is
// whole, the last one winning. Owner, group (where the process may) and
// permission bits are kept and a symbolic link stays a link to the
// rewritten file. A file of several names (hard links) is written over in
// place from the finished temporary file instead, so that every name sees
// the new page; a failure there puts the old bytes back.
// `module` supplies `os`, looked up now. False with an exception set on
// failure; the temporary file is gone by then.
bool rewrite(PyObject* module, PyObject* file_path, PyObject* lines);

}  // namespace installer
