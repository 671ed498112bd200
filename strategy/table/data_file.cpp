// The strategy data file written by the host's form: parsing and the two
// settings it carries.
#include "common/call.hpp"
#include "common/files.hpp"
#include "strategy/entry_points.hpp"

namespace zelvane {
namespace {

using pyx::Ref;

Ref read_json(PyObject* module, PyObject* file_path) {
  Ref status = pyx::call_bound<"os", "stat">(module, file_path);
  Ref size = status ? pyx::getattr<"st_size">(status.get()) : Ref();
  Ref zero = size ? Ref::steal(PyLong_FromLong(0)) : Ref();
  if (!zero) return zero;
  int empty = PyObject_RichCompareBool(size.get(), zero.get(), Py_EQ);
  if (empty < 0) return Ref();
  // A file of size 0 gives None without being opened, as the JSON parser would raise an error on
  // empty text.
  if (empty) return Ref::none();

  Ref data;
  const bool read = pyx::with_file(file_path, "r", [&](PyObject* file) {
    data = pyx::call_bound<"json", "load">(module, file);
    return static_cast<bool>(data);
  });
  // The parsed data is passed on only if the whole file operation succeeded.
  return read ? std::move(data) : Ref();
}

// Looks both settings up with `get`, so a key missing from a dict gives None in its place of the
// tuple rather than a KeyError. The None that read_json returns for an empty file has no `get`,
// and fails here with an AttributeError.
Ref settings_pair(PyObject* data) {
  Ref corners = pyx::call_method<"get">(data, pyx::name<"starting_corners_nb">());
  Ref coverage = corners ? pyx::call_method<"get">(data, pyx::name<"ending_splits_nb">()) : Ref();
  if (!coverage) return coverage;
  return Ref::steal(PyTuple_Pack(2, corners.get(), coverage.get()));
}

}  // namespace

PyObject* read_data_from_file(PyObject* module, PyObject* file_path) {
  return read_json(module, file_path).release();
}

PyObject* process_data(PyObject*, PyObject* data) { return settings_pair(data).release(); }

}  // namespace zelvane
