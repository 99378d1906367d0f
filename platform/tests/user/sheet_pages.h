// Three test property sheet pages from the test dialogs' templates (200
// "Paper", 201 "Finishing", 202 "Quality") whose dialog procedure writes
// what each page hears from its sheet into a log.
//
// The pages behave as a driver's pages do: a change of one of their
// controls tells the sheet (PSM_CHANGED); "Finishing" keeps the user while
// its copies are not a number from 1 to 99 (PSN_KILLACTIVE answers TRUE).
#pragma once

#include <string>
#include <vector>

#include "sheet_steps.h"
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
  // Answers to PSM_QUERYSIBLINGS per page ("<page> PSM_QUERYSIBLINGS <wParam>").
  LRESULT siblings[3] = {0, 0, 0};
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

// A user's way from the start page "Paper" to `next`: to "Finishing",
// where no copies keep the user from leaving, then copies given and on to
// `next` (a page already made, or not). What the pages hear on the way, up
// to Finishing letting go; `next` then hears its own.
std::vector<vplat::testing::SheetSteps::Step> through_finishing_to(const char16_t* next);
std::vector<std::string> through_finishing_lines();
// Lines joined in order.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts);

// The sheet-driving steps of the test helpers.
using vplat::testing::chosen_tab;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::click_control;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;
using vplat::testing::type_into;

}  // namespace usertest
