// The rules of the strategy's modules as the host's tools read them: tables
// and stop tests, exported by zelvane_odds beside its model.
#pragma once

#include "common/ref.hpp"

namespace zelvane::odds {

// Adds the rule tables to the module as attributes; false with an error set.
bool add_rule_tables(PyObject* module);

// The stop rules on the interpreter's numbers, as the live run tests them.
extern PyMethodDef kRuleFunctions[];

}  // namespace zelvane::odds
