// Argument parsing for the vectorcall convention, with the messages the
// modules are required to give for argument errors. They resemble the
// interpreter's own but are this module's wording, fixed here: they follow
// no change in the interpreter's.
//
// One `Signature` per function: its name, its parameter names in order, how
// many of them are required and the name further positional arguments are
// collected under, if any. Optional parameters default to None. The same
// table gives the function's text signature (`text_signature`), so that what
// help() and inspect.signature() show is what the parser accepts.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "common/ref.hpp"

namespace pyx {

template <std::size_t N>
struct Signature {
  const char* function;
  std::array<const char*, N> names;
  std::size_t required = N;
  const char* rest = nullptr;  // f(a, *rest): extra positionals are collected

  // Parsed arguments: borrowed references, valid for the call.
  struct Bound {
    std::array<PyObject*, N> values{};
    PyObject* const* rest = nullptr;
    Py_ssize_t rest_count = 0;
    PyObject* operator[](std::size_t i) const { return values[i] ? values[i] : Py_None; }
  };

  // False with a TypeError set when the call breaks the rules.
  bool parse(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, Bound& out) const {
    const auto max = static_cast<Py_ssize_t>(N);
    Py_ssize_t positional = nargs;
    if (rest != nullptr && nargs > max) {
      out.rest = args + max;
      out.rest_count = nargs - max;
      positional = max;
    } else if (nargs > max) {
      return count_error(nargs);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(positional); ++i) out.values[i] = args[i];

    const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    PyObject* const* kwvalues = args + nargs;
    Py_ssize_t used = 0;
    for (auto i = static_cast<std::size_t>(positional); i < N; ++i) {
      const Py_ssize_t at = nkw ? find_keyword(kwnames, names[i]) : -1;
      if (at >= 0) {
        out.values[i] = kwvalues[at];
        ++used;
      } else if (i < required) {
        return count_error(static_cast<Py_ssize_t>(i));
      }
    }
    return used == nkw || check_keywords(kwnames, positional);
  }

 private:
  bool count_error(Py_ssize_t given) const {
    const bool exact = required == N && rest == nullptr;
    const bool too_few = static_cast<std::size_t>(given) < required;
    const char* more_or_less = exact ? "exactly" : (too_few ? "at least" : "at most");
    const auto expected = static_cast<Py_ssize_t>(too_few ? required : N);
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
                 function, more_or_less, expected, expected == 1 ? "" : "s", given);
    return false;
  }

  // Index of the keyword named `name`, -1 when absent. Compared by text, so
  // no name object is made per call; a keyword that is not a string is
  // reported by check_keywords.
  static Py_ssize_t find_keyword(PyObject* kwnames, const char* name) {
    const Py_ssize_t n = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < n; ++k) {
      PyObject* candidate = PyTuple_GET_ITEM(kwnames, k);
      if (PyUnicode_Check(candidate) && PyUnicode_CompareWithASCIIString(candidate, name) == 0)
        return k;
    }
    return -1;
  }

  // Names the first keyword that is not a string, repeats a positional
  // argument, or names no parameter.
  bool check_keywords(PyObject* kwnames, Py_ssize_t positional) const {
    const Py_ssize_t n = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < n; ++k) {
      PyObject* key = PyTuple_GET_ITEM(kwnames, k);
      if (!PyUnicode_Check(key)) {
        PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", function);
        return false;
      }
      const Py_ssize_t index = parameter_index(key);
      if (index == -2) return false;
      if (index >= 0 && index < positional) {
        PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'",
                     function, key);
        return false;
      }
      if (index < 0) {
        PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function,
                     key);
        return false;
      }
    }
    return true;
  }

  Py_ssize_t parameter_index(PyObject* key) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (PyUnicode_CompareWithASCIIString(key, names[i]) == 0) return static_cast<Py_ssize_t>(i);
    }
    return PyErr_Occurred() ? -2 : -1;
  }
};

// The docstring the interpreter reads a text signature from, and nothing
// after it: "name($module, a, b=None, *rest)\n--\n\n" followed by `body`.
// `__doc__` is then `body`, or None for an empty one.
namespace text_signature_detail {

template <std::size_t N, typename Put>
constexpr void write(const Signature<N>& s, const char* body, Put put) {
  put(s.function);
  put("($module");
  for (std::size_t i = 0; i < N; ++i) {
    put(", ");
    put(s.names[i]);
    if (i >= s.required) put("=None");
  }
  if (s.rest != nullptr) {
    put(", *");
    put(s.rest);
  }
  put(")\n--\n\n");
  put(body);
}

template <const auto& S, const char* Body>
struct Text {
  static constexpr std::size_t size = [] {
    std::size_t n = 1;  // the terminating null
    write(S, Body, [&n](const char* part) { n += std::char_traits<char>::length(part); });
    return n;
  }();
  static constexpr std::array<char, size> text = [] {
    std::array<char, size> out{};
    std::size_t at = 0;
    write(S, Body, [&](const char* part) {
      while (*part != '\0') out[at++] = *part++;
    });
    return out;
  }();
};

inline constexpr char kNoBody[] = "";

}  // namespace text_signature_detail

template <const auto& S, const char* Body = text_signature_detail::kNoBody>
constexpr const char* text_signature() {
  return text_signature_detail::Text<S, Body>::text.data();
}

}  // namespace pyx
