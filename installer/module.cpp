// The installer module's definition; its behaviour arrives with the
// insertion and removal operations and the installer run.
#include "common/ref.hpp"

namespace installer {
namespace {

PyModuleDef_Slot kSlots[] = {{0, nullptr}};

PyModuleDef kDefinition = {
    PyModuleDef_HEAD_INIT,
    "Add_strategy_Zelvane",
    nullptr,
    0,
    nullptr,
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace installer

PyMODINIT_FUNC PyInit_Add_strategy_Zelvane() { return PyModuleDef_Init(&installer::kDefinition); }
