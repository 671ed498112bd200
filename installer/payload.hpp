// What the installer adds to the host's page: the four blocks and the anchor
// lines they go after.
#pragma once

#include "common/ref.hpp"
#include "installer/anchors.hpp"

namespace installer {

// Binds `code1` to `code4` as attributes of `module`, in that order.
bool bind_payload(PyObject* module);

// The anchor text, as a new string; null with an error set.
pyx::Ref anchor_text(Anchor anchor);

}  // namespace installer
