// Attribute lookups that provably run no code of the interpreter, so that a
// native loop may make them while it holds the generator's state.
//
// A dictionary whose keys are all exact strings compares a string key by
// text only; any other key (a string subclass included) may run `__eq__`,
// which can change or free anything, the dictionary itself too.
#pragma once

#include "common/interpreter_internals.hpp"
#include "common/ref.hpp"

namespace zelvane {

// True when looking up a string in `dict` cannot run code. The answer is
// remembered for a few dictionaries, watched for changes of their keys,
// while watch_text_keys() is in force (text_keys.cpp).
bool only_text_keys(PyObject* dict);
// The same, found by walking the keys, remembering nothing: for a
// dictionary asked about once.
bool only_text_keys_now(PyObject* dict);

// From the module's execution to its end; without a watcher to be had
// (the interpreter has a few only) every question walks the keys.
void watch_text_keys();
void stop_watching_text_keys();

// True when looking a string up on `type`, through the dictionaries of its
// method resolution order, cannot run code: they all hold strings only. Any
// of them can be given another key (through the dictionary behind a class's
// mapping proxy), whose `__eq__` such a lookup would run.
inline bool type_lookup_runs_no_code(PyTypeObject* type) {
  PyObject* mro = type->tp_mro;  // borrowed
  if (mro == nullptr || !PyTuple_Check(mro)) return false;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro); ++i) {
    PyObject* base = PyTuple_GET_ITEM(mro, i);
    if (!PyType_Check(base)) return false;
    // PyType_GetDict: the interpreter keeps builtin types' dictionaries
    // elsewhere than tp_dict.
    pyx::Ref dict = pyx::Ref::steal(PyType_GetDict(reinterpret_cast<PyTypeObject*>(base)));
    if (!dict || !only_text_keys(dict.get())) return false;
  }
  return true;
}

// The dictionary in which attribute access on `obj` finds `name` without
// running code: a module's, or the object's own on an object with generic
// attribute access, a dictionary of its own (not one made on demand) and no
// class attribute of that name (which could be a descriptor). Null when
// there is none.
inline PyObject* plain_dict(PyObject* obj, PyObject* name) {
  if (PyModule_CheckExact(obj)) return PyModule_GetDict(obj);
  PyTypeObject* type = Py_TYPE(obj);
  if (type->tp_getattro != PyObject_GenericGetAttr || type->tp_dictoffset <= 0 ||
      PyType_HasFeature(type, Py_TPFLAGS_MANAGED_DICT) || !type_lookup_runs_no_code(type) ||
      pyx::internals::type_lookup(type, name) != nullptr)
    return nullptr;
  PyObject** dict = pyx::internals::dict_slot(obj);
  return dict ? *dict : nullptr;
}

// obj.<name> when attribute access reaches it as a plain dictionary entry
// and finding it ran no code: 1 with `found` set, 0 when not so (`found`
// null), -1 with an error set.
inline int plain_attribute(PyObject* obj, PyObject* name, pyx::Ref& found) {
  found = pyx::Ref();
  if (name == nullptr) return -1;
  PyObject* dict = plain_dict(obj, name);
  if (dict == nullptr || !only_text_keys(dict)) return 0;
  found = pyx::Ref::borrow(PyDict_GetItemWithError(dict, name));
  if (found) return 1;
  return PyErr_Occurred() ? -1 : 0;
}

}  // namespace zelvane
