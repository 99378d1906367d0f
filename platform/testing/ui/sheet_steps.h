// Driving a property sheet from a test: the steps a user takes in a sheet's
// modal loop, one each time the loop waits for the user, and what a test
// reads off a sheet (a control's text, its current page and tab, a page's
// tree of items).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vplat/user/driver.h"
#include "vplat/windows.h"

namespace vplat::testing {

// Runs one step each time a sheet's modal loop waits for the user; the steps
// act on the sheet's frame. When they run out the user leaves the sheet
// alone (it is cancelled and recorded as unscripted). Other modal dialogs
// (message boxes) are left to their own answers; with `first_box` the first
// of them is kept there as a picture first.
class SheetSteps {
 public:
  using Step = std::function<void(HWND frame)>;
  explicit SheetSteps(std::vector<Step> steps, std::filesystem::path first_box = {});
  ~SheetSteps();
  SheetSteps(const SheetSteps&) = delete;
  SheetSteps& operator=(const SheetSteps&) = delete;
  std::size_t done() const { return next_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::filesystem::path first_box_;
  std::unique_ptr<ui::ScopedModalScript> script_;
};

// Steps a user takes: choosing a tab by its title, clicking a button of the
// frame by its text, typing into or clicking control `id` of the current
// page.
SheetSteps::Step choose_tab(const char16_t* title);
SheetSteps::Step click_button(const char16_t* text);
SheetSteps::Step type_into(int id, const char16_t* text);
SheetSteps::Step click_control(int id);

// A window's or control's whole text, however long.
std::u16string window_text(HWND window);

// The current page of a sheet, the title of its chosen tab and of all tabs.
HWND current_page(HWND frame);
std::u16string chosen_tab(HWND frame);
std::vector<std::u16string> tab_titles(HWND frame);

// The tree view of a page (null when it has none), and its items as UTF-8
// lines, two blanks of indent per level.
HWND tree_view(HWND page);
std::vector<std::string> tree_lines(HWND page);
// Chooses the item of a page's tree whose text begins with `start` ("Copies:
// " for the item and its current value), opening the branches above it
// first as a user does; false when the tree has no such item.
bool choose_tree_item(HWND page, const std::string& start);

}  // namespace vplat::testing
