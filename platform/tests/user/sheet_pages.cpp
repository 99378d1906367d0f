// The test property sheet pages.
#include "sheet_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "vplat/launch_services.h"

namespace usertest {
namespace {

// The position in this list is the page's index throughout: it is added to 200 for the template
// and picks the page's entry in the arrays of SheetPages, so reordering the names means changing
// those too.
constexpr const char* kNames[3] = {"Paper", "Finishing", "Quality"};
constexpr int kCopies = 2011;

// Reads what WM_INITDIALOG stored; until then the slot is 0, which would count as "Paper".
int index_of(HWND page) { return static_cast<int>(GetWindowLongPtrW(page, DWLP_USER)); }

void add(HWND page, const std::string& what) { sheet_pages().lines.push_back(std::string(kNames[index_of(page)]) + " " + what); }

// The copies field holds a number from 1 to 99.
bool copies_valid(HWND page) {
  char16_t text[16] = {};
  GetDlgItemTextW(page, kCopies, text, 16);
  int n = 0;
  for (const char16_t* c = text; *c; ++c) {
    if (*c < u'0' || *c > u'9') return false;
    n = n * 10 + (*c - u'0');
    // Checked after each digit, so n never passes 999 and cannot overflow: "100" fails at its
    // third digit, while "07" passes as 7.
    if (n > 99) return false;
  }
  // An empty field skips the loop and is refused here like "0", since n is still 0.
  return n >= 1;
}

// A dialog procedure's return value only says that the message was handled; the sheet reads the
// real answer from DWLP_MSGRESULT. Hence TRUE even when `result` is 0.
INT_PTR answer(HWND page, LRESULT result) {
  SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
  return TRUE;
}

INT_PTR notified(HWND page, const PSHNOTIFY& n) {
  // Every notification comes from the sheet's frame, the page's parent.
  EXPECT_EQ(n.hdr.hwndFrom, GetParent(page));
  SheetPages& pages = sheet_pages();
  switch (n.hdr.code) {
    case PSN_SETACTIVE: add(page, "PSN_SETACTIVE"); return answer(page, 0);
    case PSN_KILLACTIVE: {
      // The index is tested first, so the other pages are never asked for a copies field.
      const bool keep = index_of(page) == 1 && !copies_valid(page);
      add(page, keep ? "PSN_KILLACTIVE refused" : "PSN_KILLACTIVE");
      return answer(page, keep ? TRUE : FALSE);
    }
    case PSN_APPLY:
      // lParam is nonzero when the sheet closes with OK and zero for the Apply button.
      add(page, n.lParam ? "PSN_APPLY ok" : "PSN_APPLY apply");
      return answer(page, pages.apply[index_of(page)]);
    case PSN_RESET: add(page, "PSN_RESET"); return answer(page, 0);
    case PSN_QUERYCANCEL: add(page, "PSN_QUERYCANCEL"); return answer(page, pages.query_cancel);
    case PSN_HELP: add(page, "PSN_HELP"); return answer(page, 0);
  }
  return FALSE;
}

}  // namespace

SheetPages& sheet_pages() {
  static SheetPages p;
  return p;
}

PROPSHEETPAGEW SheetPages::page(HMODULE module, int i) {
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof p;
  p.dwFlags = i == 1 ? PSP_HASHELP : PSP_DEFAULT;
  p.hInstance = module;
  p.pszTemplate = MAKEINTRESOURCEW(200 + i);
  p.pfnDlgProc = &SheetPages::proc;
  p.lParam = i;
  return p;
}

INT_PTR CALLBACK SheetPages::proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      const int i = static_cast<int>(record->lParam);
      // Must precede add(), which looks the page's name up through this slot; otherwise "Quality"
      // would be logged as "Paper".
      SetWindowLongPtrW(page, DWLP_USER, i);
      // Only the pointer is kept, so it is good for no longer than the record it points to.
      sheet_pages().init_record[i] = record;
      sheet_pages().init_contexts[i] = vplat::active_contexts();
      add(page, "WM_INITDIALOG");
      return TRUE;
    }
    case WM_NOTIFY:
      return notified(page, *reinterpret_cast<const PSHNOTIFY*>(lParam));
    case WM_COMMAND:
      // Any change of a control is a change of the sheet.
      if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == EN_CHANGE) {
        // Logged before the send, which returns only once the sheet has handled it, so lines the
        // sheet causes come after this one.
        add(page, "changed");
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      }
      return FALSE;
    case WM_DESTROY:
      add(page, "WM_DESTROY");
      return FALSE;
    case PSM_QUERYSIBLINGS:
      add(page, "PSM_QUERYSIBLINGS " + std::to_string(wParam));
      // A nonzero answer ends the sheet's round of the pages; 0 lets it ask the next one.
      return answer(page, sheet_pages().siblings[index_of(page)]);
  }
  return FALSE;
}

std::vector<vplat::testing::SheetSteps::Step> through_finishing_to(const char16_t* next) {
  using namespace vplat::testing;
  // The same tab is chosen twice: with "0" Finishing refuses to let go, which the check between
  // confirms, and with "3" it lets go.
  return {
      choose_tab(u"Finishing"),
      type_into(kCopies, u"0"),
      choose_tab(next),
      [](HWND frame) { EXPECT_EQ(u"Finishing", chosen_tab(frame)); },
      type_into(kCopies, u"3"),
      choose_tab(next),
  };
}

std::vector<std::string> through_finishing_lines() {
  // Each "Finishing changed" stands for one of the two type_into steps.
  return {
      "Paper WM_INITDIALOG",
      "Paper PSN_SETACTIVE",
      // The user chooses Finishing: made when first shown.
      "Paper PSN_KILLACTIVE",
      "Finishing WM_INITDIALOG",
      "Finishing PSN_SETACTIVE",
      "Finishing changed",
      // Leaving with no copies is refused; the tab stays.
      "Finishing PSN_KILLACTIVE refused",
      "Finishing changed",
      "Finishing PSN_KILLACTIVE",
  };
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace usertest
