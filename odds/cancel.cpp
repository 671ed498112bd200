// zelvane_odds.Cancel: set() once, and every call handed it stops.
#include "odds/cancel.hpp"

#include <new>

namespace zelvane::odds {
namespace {

PyObject* cancel_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  if (PyTuple_GET_SIZE(args) != 0 || (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0)) {
    PyErr_SetString(PyExc_TypeError, "Cancel() takes no arguments");
    return nullptr;
  }
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) return nullptr;
  new (&reinterpret_cast<CancelObject*>(self)->set) std::atomic<bool>(false);
  return self;
}

std::atomic<bool>& flag_of(PyObject* self) { return reinterpret_cast<CancelObject*>(self)->set; }

PyObject* cancel_set(PyObject* self, PyObject*) {
  flag_of(self).store(true, std::memory_order_relaxed);
  Py_RETURN_NONE;
}

PyObject* cancel_is_set(PyObject* self, PyObject*) {
  return PyBool_FromLong(flag_of(self).load(std::memory_order_relaxed));
}

PyMethodDef kMethods[] = {
    {"set", cancel_set, METH_NOARGS, "Stops every call handed this flag, at its next check."},
    {"is_set", cancel_is_set, METH_NOARGS, "Whether set() was called."},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot kSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(cancel_new)},
    {Py_tp_methods, kMethods},
    {Py_tp_doc, const_cast<char*>("A flag that stops live_runs calls on other threads.")},
    {0, nullptr},
};

PyType_Spec kSpec = {"zelvane_odds.Cancel", sizeof(CancelObject), 0,
                     Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, kSlots};

}  // namespace

bool add_cancel(PyObject* module, PyObject*& cancel_type, PyObject*& cancelled) {
  cancel_type = PyType_FromModuleAndSpec(module, &kSpec, nullptr);
  if (cancel_type == nullptr || PyModule_AddObjectRef(module, "Cancel", cancel_type) < 0) {
    return false;
  }
  cancelled = PyErr_NewException("zelvane_odds.Cancelled", PyExc_Exception, nullptr);
  return cancelled != nullptr && PyModule_AddObjectRef(module, "Cancelled", cancelled) == 0;
}

bool cancel_flag(PyObject* cancel, PyObject* cancel_type, const std::atomic<bool>*& flag) {
  flag = nullptr;
  if (cancel == Py_None) return true;
  if (!PyObject_TypeCheck(cancel, reinterpret_cast<PyTypeObject*>(cancel_type))) {
    PyErr_Format(PyExc_TypeError, "cancel must be a Cancel or None, not %.100s",
                 Py_TYPE(cancel)->tp_name);
    return false;
  }
  flag = &flag_of(cancel);
  return true;
}

}  // namespace zelvane::odds
