// What the installer adds to the host's page: the four blocks and the anchor
// lines they go after.
#pragma once

#include "common/ref.hpp"
#include "rules/page_anchors.hpp"

namespace installer {

// The anchors are a rule the host's tools read too; the payload's own rows
// share their form.
using zelvane::rules::Anchor;
using zelvane::rules::anchor_line;
using zelvane::rules::render;
using zelvane::rules::Row;

// Binds `code1` to `code4` as attributes of `module`, in that order.
bool bind_payload(PyObject* module);

// The anchor text, as a new string; null with an error set.
pyx::Ref anchor_text(Anchor anchor);

}  // namespace installer
