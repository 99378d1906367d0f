/*
 * Finds drop-down list entries that are wider than their box by measuring pixels. For each visible
 * list among a window's direct children, it selects every entry in turn, widens the box for a
 * picture, finds the rightmost ink and compares it with the field's edge at the original width.
 * Size and selection are restored afterwards, so the sheet ends as it began.
 */
#include "closed_lists.h"

#include <algorithm>

#include "vplat/machine.h"
#include "vplat/user/driver.h"

namespace vplat::testing {
namespace {

bool is_closed_list(HWND c) {
  char16_t name[64] = {};
  GetClassNameW(c, name, 64);
  std::u16string kind = name;
  // Window class names ignore case, so the name is lowered before it is compared.
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; });
  // The low two bits hold the combo box kind as a number, not as separate flags, so both are
  // compared together.
  const auto style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
  return kind == u"combobox" && (style & 0x3) == CBS_DROPDOWNLIST && IsWindowVisible(c);
}

// The field ends left of the arrow button, inside the 3-D edge.
int field_right(int width) { return width - 3 - GetSystemMetrics(SM_CXVSCROLL); }

// The rightmost column of the box's field with ink on it, -1 for none.
int rightmost_ink(HWND combo) {
  HBITMAP shot = ui::snapshot(combo);
  BITMAP info{};
  GetObjectW(shot, sizeof info, &info);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  const int right = field_right(info.bmWidth);
  // The background is sampled at the right end of the field at mid-height. This relies on the text
  // ending before that point, which the widened box provides.
  const COLORREF back = GetPixel(dc, right - 2, info.bmHeight / 2);
  int ink = -1;
  // The margins of four pixels keep the box's edge from counting as ink.
  for (int y = 4; y < info.bmHeight - 4; ++y)
    for (int x = 4; x < right - 2; ++x)
      if (GetPixel(dc, x, y) != back) ink = std::max(ink, x);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  return ink;
}

}  // namespace

std::vector<std::string> cut_entries(HWND window, const ClosedListLook& look, std::span<const int> fitted) {
  std::vector<std::string> out;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!is_closed_list(c)) continue;
    const bool fits_itself = std::ranges::find(fitted, GetDlgCtrlID(c)) != fitted.end();
    RECT r{};
    GetWindowRect(c, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const LRESULT chosen = SendMessageW(c, CB_GETCURSEL, 0, 0);
    const LRESULT count = SendMessageW(c, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char16_t text[256] = {};
      const LRESULT length = SendMessageW(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
      // The buffer holds 255 characters and a null. A longer entry is not fetched and is reported
      // with empty text, but it is still selected and measured.
      if (length >= 0 && length < 256)
        SendMessageW(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      if (fits_itself) {
        look(c, text, false);
        continue;
      }
      SetWindowPos(c, nullptr, 0, 0, width + 400, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      const int ink = rightmost_ink(c);
      SetWindowPos(c, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      // With a width of 100 and a 17-pixel arrow the field ends at 80. Columns count from 0, so
      // ink at 79 fits, while ink at 80 is cut and needs 81 pixels.
      const bool cut = ink >= field_right(width);
      look(c, text, cut);
      if (!cut) continue;
      out.push_back("the closed list " + std::to_string(GetDlgCtrlID(c)) + " cuts \"" + to_utf8(text) +
                    "\": it needs " + std::to_string(ink + 1) + " pixels of its field, which gives " +
                    std::to_string(field_right(width)));
    }
    // If nothing was chosen before, `chosen` is -1, which clears the selection again.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  }
  return out;
}

}  // namespace vplat::testing
