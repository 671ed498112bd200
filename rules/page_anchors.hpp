// The lines of the host's page that the installer's blocks go after, one row
// each: indentation, text and trailing spaces, so that every space can be
// seen. The host's tools read the same rows (zelvane_odds).
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace zelvane::rules {

struct Row {
  int leading;
  const char* text;
  int trailing;
};

inline void render(const Row& row, std::string& out) {
  out.append(static_cast<std::size_t>(row.leading), ' ');
  out.append(row.text);
  out.append(static_cast<std::size_t>(row.trailing), ' ');
}

enum class Anchor { kMenu, kSettings, kCall, kFunction };

// Anchors are single lines without their line feed, in the order of the
// blocks code1 to code4.
inline constexpr std::array<Row, 4> kAnchors = {{
    /* kMenu */ {0, R"(<option value="Amberline">Amberline</option>)", 1},
    /* kSettings */
    {40,
     R"(<input type="number" id="trailNumber_center_input" name="trailNumber_center" placeholder="Your trail number" min="1" max="36">)",
     0},
    /* kCall */ {0, "toggleTilesOptions();", 0},
    /* kFunction */ {0, R"(trailNumberInput.value = "";)", 0},
}};

inline std::string anchor_line(Anchor anchor) {
  std::string text;
  render(kAnchors[static_cast<std::size_t>(anchor)], text);
  return text;
}

}  // namespace zelvane::rules
