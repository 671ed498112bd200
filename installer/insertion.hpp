// Inserting a ready-made block after the first line that holds an anchor.
#pragma once

#include "common/ref.hpp"

namespace installer {

// Where the block goes relative to the anchor line.
enum class Placement {
  kAfterLine,        // right after the anchor line, which gives up its line feed
  kAfterTwoLines,    // after the anchor line and the one below it
  kAfterThreeLines,  // after the anchor line and the three below it
};

enum class Repeat {
  kAlways,            // a second call inserts a second copy
  kOnlyWhereMissing,  // nothing happens where the block already stands
};

// Inserts `code` into `file_path` after the first line containing `target`.
// Problems of the Exception class are reported as one printed line; the
// result is None then too. Null only for errors outside that class.
pyx::Ref insert_block(PyObject* module, Placement placement, PyObject* file_path, PyObject* code,
                      PyObject* target, Repeat repeat);

}  // namespace installer
