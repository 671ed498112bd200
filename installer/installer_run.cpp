// Importing the installer patches the host's page so that its strategy menu
// offers Zelvane with its two settings.
#include "installer/installer_run.hpp"

#include "common/call.hpp"
#include "installer/insertion.hpp"
#include "installer/payload.hpp"

namespace installer {
namespace {

using pyx::Ref;

struct Step {
  Placement placement;
  const char* file_attribute;
  const char* code_attribute;
  Anchor anchor;
};

// Each step goes on whatever the previous one left in the file.
constexpr Step kSteps[] = {
    {Placement::kAfterLine, "file_path_html", "code1", Anchor::kMenu},
    {Placement::kAfterTwoLines, "file_path_html", "code2", Anchor::kSettings},
    {Placement::kAfterLine, "file_path_js", "code3", Anchor::kCall},
    {Placement::kAfterThreeLines, "file_path_js", "code4", Anchor::kFunction},
};

bool bind_module(PyObject* module, const char* name) {
  Ref imported = Ref::steal(PyImport_ImportModule(name));
  return imported && PyObject_SetAttrString(module, name, imported.get()) == 0;
}

// getattr(sys, "_MEIPASS", fallback): only a missing attribute falls back.
Ref bundle_folder_or(PyObject* sys, Ref fallback) {
  Ref folder = pyx::getattr<"_MEIPASS">(sys);
  if (folder || !PyErr_ExceptionMatches(PyExc_AttributeError)) return folder;
  PyErr_Clear();
  return fallback;
}

bool bind_joined(PyObject* module, PyObject* os_path, PyObject* base, const char* attribute,
                 const char* file_name) {
  Ref name = Ref::steal(PyUnicode_FromString(file_name));
  Ref joined = name ? pyx::call_method<"join">(os_path, base, name.get()) : Ref();
  return joined && PyObject_SetAttrString(module, attribute, joined.get()) == 0;
}

}  // namespace

bool bind_imports(PyObject* module) {
  return bind_module(module, "os") && bind_module(module, "sys");
}

bool bind_paths(PyObject* module) {
  Ref os = pyx::getattr<"os">(module);
  Ref os_path = os ? pyx::getattr<"path">(os.get()) : Ref();
  // The module's own folder is worked out even when a bundle folder exists.
  Ref file = os_path ? pyx::getattr<"__file__">(module) : Ref();
  Ref absolute = file ? pyx::call_method<"abspath">(os_path.get(), file.get()) : Ref();
  Ref own_folder = absolute ? pyx::call_method<"dirname">(os_path.get(), absolute.get()) : Ref();
  Ref sys = own_folder ? pyx::getattr<"sys">(module) : Ref();
  Ref base = sys ? bundle_folder_or(sys.get(), std::move(own_folder)) : Ref();
  if (!base || PyObject_SetAttrString(module, "base_path", base.get()) != 0) return false;
  return bind_joined(module, os_path.get(), base.get(), "file_path_html", "index.html") &&
         bind_joined(module, os_path.get(), base.get(), "file_path_js", "scripts.js");
}

bool apply_insertions(PyObject* module) {
  for (const Step& step : kSteps) {
    Ref file = Ref::steal(PyObject_GetAttrString(module, step.file_attribute));
    Ref code = file ? Ref::steal(PyObject_GetAttrString(module, step.code_attribute)) : Ref();
    Ref anchor = code ? anchor_text(step.anchor) : Ref();
    // A fresh process must not add a second copy of what an earlier run
    // inserted: every start of the host imports the installer.
    Ref done = anchor ? insert_block(module, step.placement, file.get(), code.get(), anchor.get(),
                                     Repeat::kOnlyWhereMissing)
                      : Ref();
    if (!done) return false;
  }
  return true;
}

}  // namespace installer
