// Whether a dictionary's keys are all exact strings, remembered for a few
// dictionaries that the interpreter reports every change of.
#include <array>

#include "common/pending_error.hpp"
#include "strategy/simulator/draws/plain_lookup.hpp"

namespace zelvane {
namespace {

// A dictionary watched since its keys were found to be exact strings.
// `text_only` holds for as long as no change reported since could have
// brought in another key. Every dictionary watched is here until the
// interpreter reports its end, so `dict` never outlives the dictionary.
struct Watched {
  PyObject* dict = nullptr;  // identity only
  bool text_only = false;
};

// The simulator's own lookups use the module's, `random`'s and the
// generator's dictionaries, and those of the generator's classes
// (random.Random, _random.Random, object); a few more leave room for
// replacements.
std::array<Watched, 10> g_watched{};
int g_watcher = -1;  // none: every question walks the keys

Watched* watched(PyObject* dict) {
  for (Watched& w : g_watched) {
    if (w.dict == dict) return &w;
  }
  return nullptr;
}

// Called before each change of a watched dictionary; runs no code of the
// interpreter and never fails.
int on_change(PyDict_WatchEvent event, PyObject* dict, PyObject* key, PyObject*) {
  Watched* w = watched(dict);
  if (w == nullptr) return 0;
  switch (event) {
    case PyDict_EVENT_ADDED:
    case PyDict_EVENT_MODIFIED:
    case PyDict_EVENT_DELETED:
      if (!PyUnicode_CheckExact(key)) w->text_only = false;
      break;
    case PyDict_EVENT_DEALLOCATED:
      *w = Watched{};
      break;
    default:  // cloned or cleared: the keys replaced at once
      w->text_only = false;
      break;
  }
  return 0;
}

void unwatch(Watched& w) {
  pyx::KeepPendingError keep;
  PyDict_Unwatch(g_watcher, w.dict);
  w = Watched{};
}

// Starts watching `dict`, whose keys are exact strings, in a free place or
// in place of one whose keys were not; nothing when every place is taken.
void remember(PyObject* dict) {
  Watched* place = watched(nullptr);
  if (place == nullptr) {
    for (Watched& w : g_watched) {
      if (!w.text_only) {
        unwatch(w);
        place = &w;
        break;
      }
    }
  }
  if (place == nullptr) return;
  pyx::KeepPendingError keep;
  if (PyDict_Watch(g_watcher, dict) == 0) *place = Watched{dict, true};
}

}  // namespace

bool only_text_keys_now(PyObject* dict) {
  Py_ssize_t pos = 0;
  PyObject* key;
  PyObject* value;
  while (PyDict_Next(dict, &pos, &key, &value)) {
    if (!PyUnicode_CheckExact(key)) return false;
  }
  return true;
}

bool only_text_keys(PyObject* dict) {
  if (g_watcher < 0) return only_text_keys_now(dict);
  Watched* w = watched(dict);
  if (w != nullptr) {
    if (!w->text_only) w->text_only = only_text_keys_now(dict);
    return w->text_only;
  }
  if (!only_text_keys_now(dict)) return false;
  remember(dict);
  return true;
}

void watch_text_keys() {
  if (g_watcher >= 0) return;
  pyx::KeepPendingError keep;
  // Another extension may hold every watcher of the interpreter: then each
  // question walks the keys.
  const int id = PyDict_AddWatcher(on_change);
  if (id >= 0) g_watcher = id;
}

void stop_watching_text_keys() {
  if (g_watcher < 0) return;
  for (Watched& w : g_watched) {
    if (w.dict != nullptr) unwatch(w);
  }
  pyx::KeepPendingError keep;
  PyDict_ClearWatcher(g_watcher);
  g_watcher = -1;
}

}  // namespace zelvane
