// The blocks are kept as tables of lines (indentation, text, trailing spaces)
// so that every space in them can be seen and checked.
#include "installer/payload.hpp"

#include <span>
#include <string>

namespace installer {
namespace {

using pyx::Ref;

// The strategy's entry in the host's strategy menu.
constexpr Row kCode1[] = {
    {0, "", 0},
    {44, R"(<option value="Zelvane">Zelvane</option>)", 0},
};

// The two settings, hidden until the strategy is chosen. The second
// container is closed by the host's own closing line repeated after it.
constexpr Row kCode2[] = {
    {25, "", 0},
    {36, R"(<div id="starting_corners_nb_container" class="hidden">)", 0},
    {40,
     R"(<input type="number" id="starting_corners_nb" name="starting_corners_nb" placeholder="Starting Corner Count" min="1" max="3">)",
     0},
    {36, "</div>", 0},
    {0, "", 0},
    {36, R"(<div id="ending_splits_nb_container" class="hidden">)", 0},
    {40, R"(<div class="input-row">)", 0},
    {42,
     R"(<input type="number" id="ending_splits_nb" name="ending_splits_nb" placeholder="Number Coverage at End" min="26" max="30" step="2">)",
     0},
    {40, "</div>", 0},
    {40, "", 0},
    {0, "", 0},
};

// The call of the toggle function, beside the host's own toggle calls.
constexpr Row kCode3[] = {
    {0, "", 0},
    {0, "toggleZelvaneOptions();", 0},
};

// The toggle function up to its last statement; the host's three closing
// lines, repeated after it, close the else branch, the listener and the
// function.
constexpr Row kCode4[] = {
    {0, "", 0},
    {0, "function toggleZelvaneOptions() {", 0},
    {4, "var strategyDropdown = document.getElementById('option_menu_strategy');", 0},
    {4, "var startingOptions = document.getElementById('starting_corners_nb_container');", 1},
    {4, "var startingMenu = document.getElementById('starting_corners_nb');", 1},
    {4, "var endingOptions = document.getElementById('ending_splits_nb_container');", 1},
    {4, "var endingMenu = document.getElementById('ending_splits_nb');", 1},
    {0, "", 0},
    {4, "// Event listener for strategy selection", 0},
    {4, "strategyDropdown.addEventListener('change', function () {", 0},
    {8, "if (this.value === 'Zelvane') {", 0},
    {12, "startingOptions.classList.remove('hidden');", 1},
    {12, "startingMenu.setAttribute('required', 'required');", 0},
    {12, "endingOptions.classList.remove('hidden');", 1},
    {12, "endingMenu.setAttribute('required', 'required');", 0},
    {8, "} else {", 0},
    {12, "startingOptions.classList.add('hidden');", 1},
    {12, "startingMenu.removeAttribute('required');", 1},
    {12, R"(startingMenu.value = "";)", 1},
    {12, "endingOptions.classList.add('hidden');", 1},
    {12, "endingMenu.removeAttribute('required');", 1},
    {12, R"(endingMenu.value = "";)", 0},
};

struct Block {
  const char* attribute;
  std::span<const Row> rows;
};

constexpr Block kBlocks[] = {
    {"code1", kCode1},
    {"code2", kCode2},
    {"code3", kCode3},
    {"code4", kCode4},
};

Ref to_str(const std::string& text) {
  return Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

}  // namespace

bool bind_payload(PyObject* module) {
  for (const Block& block : kBlocks) {
    std::string text;
    for (const Row& row : block.rows) {
      render(row, text);
      text.push_back('\n');
    }
    Ref value = to_str(text);
    if (!value || PyObject_SetAttrString(module, block.attribute, value.get()) != 0) return false;
  }
  return true;
}

Ref anchor_text(Anchor anchor) { return to_str(anchor_line(anchor)); }

}  // namespace installer
