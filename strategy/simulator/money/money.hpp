// The simulator's money settings by name, borrowed from the call's arguments.
#pragma once

#include "common/ref.hpp"

namespace zelvane {

struct Money {
  PyObject* base_unit;
  PyObject* initial_balance;
  PyObject* goal;
  PyObject* max_loss;
};

}  // namespace zelvane
