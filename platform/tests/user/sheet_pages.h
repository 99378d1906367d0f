// Three test property sheet pages from the test dialogs' templates (200
// "Paper", 201 "Finishing", 202 "Quality") whose dialog procedure writes
// what each page hears from its sheet into a log, and a script of user
// steps for a sheet's modal loop.
//
// The pages behave as a driver's pages do: a change of one of their
// controls tells the sheet (PSM_CHANGED); "Finishing" keeps the user while
// its copies are not a number from 1 to 99 (PSN_KILLACTIVE answers TRUE).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vplat/user/driver.h"
#include "vplat/windows.h"

namespace usertest {

struct SheetPages {
  // "<page> <what>" lines: WM_INITDIALOG, the PSN_ notifications (PSN_APPLY
  // with "ok" or "apply" for its flag, PSN_KILLACTIVE with "refused" when the
  // page keeps the user), WM_DESTROY, and "<page> changed" for PSM_CHANGED.
  std::vector<std::string> lines;
  // Answers the pages give: to PSN_QUERYCANCEL, and to PSN_APPLY per page.
  LRESULT query_cancel = FALSE;
  LRESULT apply[3] = {PSNRET_NOERROR, PSNRET_NOERROR, PSNRET_NOERROR};
  // The PROPSHEETPAGEW a page's WM_INITDIALOG carried, and the activation
  // contexts active then, per page.
  const PROPSHEETPAGEW* init_record[3] = {};
  std::vector<HANDLE> init_contexts[3];

  // Page `i`'s record: template 200 + i of `module`, PSP_HASHELP on
  // "Finishing", lParam = i.
  static PROPSHEETPAGEW page(HMODULE module, int i);
  static INT_PTR CALLBACK proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
};

// The pages of the running test report here; cleared by each test's set-up.
SheetPages& sheet_pages();

// A sheet's modal loop runs one step each time it waits for the user; the
// steps act on the sheet's frame. When they run out the user leaves the
// sheet alone (it is cancelled and recorded as unscripted).
class SheetSteps {
 public:
  using Step = std::function<void(HWND frame)>;
  explicit SheetSteps(std::vector<Step> steps);
  ~SheetSteps();
  SheetSteps(const SheetSteps&) = delete;
  SheetSteps& operator=(const SheetSteps&) = delete;
  std::size_t done() const { return next_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::unique_ptr<vplat::ui::ScopedModalScript> script_;
};

// Steps a user takes on a sheet.
SheetSteps::Step choose_tab(const char16_t* title);
SheetSteps::Step click_button(const char16_t* text);
// Types into control `id` of the current page.
SheetSteps::Step type_into(int id, const char16_t* text);
// Clicks control `id` of the current page.
SheetSteps::Step click_control(int id);

// The current page of a sheet, and the text of its chosen tab.
HWND current_page(HWND frame);
std::u16string chosen_tab(HWND frame);

}  // namespace usertest
