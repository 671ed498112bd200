// Calls into the interpreter: attributes by name at call time, builtins,
// `print` and `round`.
#pragma once

#include <array>
#include <initializer_list>

#include "common/names.hpp"
#include "common/ref.hpp"

namespace pyx {

inline Ref getattr(PyObject* obj, PyObject* attr_name) {
  if (attr_name == nullptr) return Ref();
  return Ref::steal(PyObject_GetAttr(obj, attr_name));
}

template <Lit L>
Ref getattr(PyObject* obj) {
  return getattr(obj, name<L>());
}

// Calls `callable(*args)`; every argument is borrowed.
template <typename... A>
Ref call(PyObject* callable, A... args) {
  std::array<PyObject*, sizeof...(A) + 1> argv{nullptr, args...};
  return Ref::steal(PyObject_Vectorcall(callable, argv.data() + 1,
                                        sizeof...(A) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// Calls `obj.<method>(*args)`, the attribute looked up now.
template <Lit M, typename... A>
Ref call_method(PyObject* obj, A... args) {
  PyObject* method = name<M>();
  if (method == nullptr) return Ref();
  std::array<PyObject*, sizeof...(A) + 1> argv{obj, args...};
  return Ref::steal(PyObject_VectorcallMethod(
      method, argv.data(), (sizeof...(A) + 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// Calls `module.<owner>.<method>(*args)`: both looked up at the time of the
// call, so replacing `module.<owner>` from outside changes what runs.
template <Lit Owner, Lit M, typename... A>
Ref call_bound(PyObject* module, A... args) {
  Ref owner = getattr<Owner>(module);
  if (!owner) return Ref();
  return call_method<M>(owner.get(), args...);
}

// The interpreter's builtin of that name, looked up now.
template <Lit L>
Ref builtin() {
  // Owned for the lookup, whose comparisons may run code.
  Ref builtins = Ref::borrow(PyEval_GetBuiltins());
  PyObject* key = name<L>();
  if (!builtins || key == nullptr) return Ref();
  Ref found = Ref::borrow(PyDict_GetItemWithError(builtins.get(), key));
  if (!found && !PyErr_Occurred()) PyErr_SetObject(PyExc_NameError, key);
  return found;
}

// print(*args) through the interpreter's own print.
template <typename... A>
bool print(A... args) {
  Ref fn = builtin<"print">();
  return fn && call(fn.get(), args...);
}

// print(text) for a fixed UTF-8 text.
inline bool print_text(const char* text) {
  Ref s = Ref::steal(PyUnicode_FromString(text));
  return s && print(s.get());
}

// The interpreter's round(x, 2).
inline Ref round2(PyObject* x) {
  Ref fn = builtin<"round">();
  if (!fn) return Ref();
  Ref two = Ref::steal(PyLong_FromLong(2));
  if (!two) return Ref();
  return call(fn.get(), x, two.get());
}

// str(prefix) + str(value), as an f-string "{prefix}{value}" would build it.
inline Ref concat_str(const char* prefix, PyObject* value) {
  Ref head = Ref::steal(PyUnicode_FromString(prefix));
  if (!head) return Ref();
  Ref tail = Ref::steal(PyObject_Str(value));
  if (!tail) return Ref();
  return Ref::steal(PyUnicode_Concat(head.get(), tail.get()));
}

// Builds a new list of small integers.
inline Ref int_list(std::initializer_list<long> values) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(values.size())));
  if (!list) return Ref();
  Py_ssize_t i = 0;
  for (long v : values) {
    PyObject* item = PyLong_FromLong(v);
    if (item == nullptr) return Ref();
    PyList_SET_ITEM(list.get(), i++, item);
  }
  return list;
}

}  // namespace pyx
