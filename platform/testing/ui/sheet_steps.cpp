/*
 * Plays a user's steps in a property sheet's modal loop and reads tabs, pages and item trees back
 * from its windows through messages. A script registered by SheetSteps is called with the dialog's
 * window; it runs the next step if the window is a sheet and leaves other dialogs alone. The free
 * functions at the end build such steps. They do nothing until the script runs them, and they
 * report failure as test expectations.
 */
#include "sheet_steps.h"

#include <gtest/gtest.h>

#include "vplat/machine.h"

namespace vplat::testing {
namespace {

std::u16string tab_text(HWND tab, int i) {
  // The text starts out empty, so a failed request reads as an empty title.
  char16_t text[128] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 128;
  SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  return text;
}

HTREEITEM next(HWND tree, UINT relation, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// Walks siblings in the loop and children by recursion, so each branch comes directly before its
// items. A null item ends both; an item at depth 2 gets four blanks. choose_tree_item() depends on
// this order and indent.
void add_lines(HWND tree, HTREEITEM item, int depth, std::vector<std::string>& out) {
  for (; item; item = next(tree, TVGN_NEXT, item)) {
    char16_t text[256] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = text;
    it.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + to_utf8(text));
    add_lines(tree, next(tree, TVGN_CHILD, item), depth + 1, out);
  }
}

}  // namespace

SheetSteps::SheetSteps(std::vector<Step> steps, std::filesystem::path first_box)
    : steps_(std::move(steps)), first_box_(std::move(first_box)) {
  // The script captures `this`, so the object must stay where it is while registered. As the last
  // member, `script_` is destroyed first, before the steps it uses.
  script_ = std::make_unique<ui::ScopedModalScript>([this](HWND frame) {
    // A window without the tab control is taken to be some other dialog, such as a message box,
    // and does not use up a step.
    if (!GetDlgItem(frame, IDC_PROPSHEET_TAB)) {
      if (!first_box_.empty()) {
        std::filesystem::create_directories(first_box_.parent_path());
        std::string error;
        EXPECT_TRUE(ui::save_png(frame, first_box_, &error)) << error;
        // Emptying the path makes this the only picture taken.
        first_box_.clear();
      }
      return false;
    }
    if (next_ >= steps_.size()) return false;
    // The index moves on before the step runs, so if the step itself leads to another wait on a
    // sheet, the following step is taken instead of the same one again.
    steps_[next_++](frame);
    return true;
  });
}

SheetSteps::~SheetSteps() = default;

std::u16string window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  // One character more leaves room for the null; the resize then trims the string to the count
  // actually copied.
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

HWND current_page(HWND frame) {
  return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
}

std::u16string chosen_tab(HWND frame) {
  HWND tab = GetDlgItem(frame, IDC_PROPSHEET_TAB);
  return tab_text(tab, static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)));
}

std::vector<std::u16string> tab_titles(HWND frame) {
  HWND tab = GetDlgItem(frame, IDC_PROPSHEET_TAB);
  std::vector<std::u16string> out;
  const int n = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) out.push_back(tab_text(tab, i));
  return out;
}

HWND tree_view(HWND page) { return ui::find(page, {std::nullopt, WC_TREEVIEWW, std::nullopt}); }

std::vector<std::string> tree_lines(HWND page) {
  std::vector<std::string> out;
  if (HWND tree = tree_view(page)) add_lines(tree, next(tree, TVGN_ROOT, nullptr), 0, out);
  return out;
}

// Works from the lines of tree_lines(): finds the first one whose text begins with `start`,
// collects its ancestors, opens them from the top and then chooses the item by its full text.
bool choose_tree_item(HWND page, const std::string& start) {
  HWND tree = tree_view(page);
  const std::vector<std::string> lines = tree_lines(page);
  // A line's text and its depth (two blanks a level).
  auto text_and_depth = [](const std::string& line) {
    const std::size_t indent = line.find_first_not_of(' ');
    return std::pair{line.substr(indent), indent / 2};
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto [text, depth] = text_and_depth(lines[i]);
    if (text.rfind(start, 0) != 0) continue;
    // Its branches, from the top down.
    std::vector<std::string> above;
    std::size_t want = depth;
    // Going backwards, the nearest line one level higher is the parent. For "C" at depth 2 below
    // "B" at 1 and "A" at 0, the search finds B, then A, and `above` becomes A, B.
    for (std::size_t j = i; j-- > 0 && want > 0;) {
      const auto [branch, level] = text_and_depth(lines[j]);
      if (level + 1 == want) {
        above.insert(above.begin(), branch);
        --want;
      }
    }
    for (const std::string& branch : above) {
      if (!ui::choose(tree, from_utf8(branch))) return false;
      // The right arrow key expands the branch just chosen, so that its children can be chosen
      // next.
      ui::press(VK_RIGHT);
    }
    return ui::choose(tree, from_utf8(text));
  }
  return false;
}

// The step keeps the pointer, not a copy of the text, so the string must live until the step runs,
// as a literal does. This also holds for click_button() and type_into().
SheetSteps::Step choose_tab(const char16_t* title) {
  return [title](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(frame, IDC_PROPSHEET_TAB), title)); };
}

SheetSteps::Step click_button(const char16_t* text) {
  return [text](HWND frame) {
    HWND b = ui::find(frame, {std::nullopt, u"Button", std::u16string(text)});
    EXPECT_TRUE(b && ui::click(b)) << "no button " << to_utf8(text) << " to click";
  };
}

SheetSteps::Step type_into(int id, const char16_t* text) {
  // The page is looked up when the step runs, so the control is sought on whatever page earlier
  // steps have brought up.
  return [id, text](HWND frame) { EXPECT_TRUE(ui::type(GetDlgItem(current_page(frame), id), text)); };
}

SheetSteps::Step click_control(int id) {
  return [id](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), id))); };
}

}  // namespace vplat::testing
