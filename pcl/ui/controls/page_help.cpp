// The row handlers of help, item heights, the first paint's pending
// messages.
#include <algorithm>
#include <string>

#include "controls/control_event.h"
#include "controls/feature_slots.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"

namespace vorlui {
namespace {

// Answers help requests, sets owner-drawn item heights and shows a sheet's pending warnings for
// the pages. Help picks its viewer from the help file's extension, then takes the page's own help
// id or looks the control up in the slot's pairs. The first erase and the pending-message handler
// work as a pair through the sheet's messages_shown flag: one sets it and posts, the other shows
// the texts and clears it. That second handler also checks whether a page whose making began was
// ever built.
enum class HelpKind { kNone, kHtml, kWinHelp };

// The kind of the help file by its extension, compared exactly: a path
// whose extension is written otherwise shows no help.
HelpKind KindOf(const WCHAR* file) {
  if (!file) return HelpKind::kNone;
  const std::u16string_view path(file);
  // The last dot counts even inside a folder name: "C:\a.b\help" yields ".b\help", which matches
  // neither kind.
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return HelpKind::kNone;
  const std::u16string_view extension = path.substr(dot);
  if (extension == u".chm") return HelpKind::kHtml;
  if (extension == u".hlp") return HelpKind::kWinHelp;
  return HelpKind::kNone;
}

// The help id of the slot's pair whose control is `control`; 0 when none.
std::uint32_t PairHelpId(HWND page, const FeatureSlot& slot, HWND control) {
  if (!slot.help_pairs || !control) return 0;
  // The table is a flat run of control id, help id, ended by a control id of 0. A control missing
  // from the page gives null, which cannot match since `control` is not null here.
  for (const std::uint32_t* p = slot.help_pairs; p[0] != 0; p += 2)
    if (GetDlgItem(page, static_cast<int>(p[0])) == control) return p[1];
  return 0;
}

// The owner-drawn lists that show pictures in their rows.
constexpr std::int32_t kPictureLists[] = {1012, 1351, 1007, 1615, 1476, 1018, 1019, 1020, 1079, 1225};
constexpr int kPictureRowHeight = 26;
constexpr int kRowHeight = 15;
constexpr int kDesignDpi = 96;

constexpr int kPendingMessageChars = 128;

}  // namespace

INT_PTR OnPageHelp(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext*) {
  const FeatureSlot* slot = GetFeatureSlot(page, index);
  const SheetState* sheet = GetSheetState(page);
  if (!slot || !sheet) return 1;
  const WCHAR* file = sheet->help_file;
  const HelpKind kind = KindOf(file);
  if (kind == HelpKind::kNone) return 1;
  const std::uint32_t* pairs = slot->help_pairs;
  if (message == WM_NOTIFY) {  // PSN_HELP
    // An id of 0 means the page has no help of its own.
    if (slot->page_help_id == 0) return 1;
    if (kind == HelpKind::kHtml)
      HtmlHelpW(nullptr, file, HH_HELP_CONTEXT, slot->page_help_id);
    else
      WinHelpW(page, file, HELP_CONTEXT, slot->page_help_id);
    return 1;
  }
  HWND control = nullptr;
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    control = info ? static_cast<HWND>(info->hItemHandle) : nullptr;
  } else {  // WM_CONTEXTMENU
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The message carries screen coordinates, while the child lookup needs the page's own. A point
    // on no child gives the page itself, which matches no pair.
    ScreenToClient(page, &at);
    control = ChildWindowFromPoint(page, at);
  }
  const std::uint32_t help_id = PairHelpId(page, *slot, control);
  if (help_id == 0 || !pairs) return 1;
  if (kind == HelpKind::kHtml) {
    HtmlHelpW(nullptr, file, HH_HELP_CONTEXT, help_id);
  } else if (message == WM_HELP) {
    // WinHelp gets the whole pair table and looks the control up itself; help_id only decided that
    // there is something to show.
    WinHelpW(control, file, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(pairs));
  } else {
    WinHelpW(reinterpret_cast<HWND>(wParam), file, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pairs));
  }
  return 1;
}

int GetItemHeight(HWND page, std::int32_t control_id) {
  const bool picture =
      std::find(std::begin(kPictureLists), std::end(kPictureLists), control_id) != std::end(kPictureLists);
  const int height = picture ? kPictureRowHeight : kRowHeight;
  HDC dc = GetDC(page);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : kDesignDpi;
  if (dc) ReleaseDC(page, dc);
  // Multiplying first keeps the precision, and the division rounds down: at 120 dpi a picture row
  // is 26 * 120 / 96 = 32, another row 18.
  return height * dpi / kDesignDpi;
}

INT_PTR OnPageMeasureItem(HWND page, UINT, WPARAM wParam, LPARAM lParam, PageIndex, RouteContext*) {
  auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  if (!measure) return 1;
  measure->itemHeight = static_cast<UINT>(GetItemHeight(page, static_cast<std::int32_t>(wParam)));
  return 0;
}

INT_PTR OnPageFirstErase(HWND page, UINT, WPARAM, LPARAM, PageIndex, RouteContext*) {
  SheetState* sheet = GetSheetState(page);
  if (!sheet) return 1;
  if (!sheet->messages_shown) {
    // Set before posting, so that further erases, on any page of the sheet, post nothing more.
    sheet->messages_shown = 1;
    if (!sheet->pending[0].empty()) PostMessageW(page, kMsgShowPending, 0, 0);
  }
  return 0;
}

INT_PTR OnShowPendingMessages(HWND page, UINT, WPARAM, LPARAM lParam, PageIndex, RouteContext* route) {
  if (lParam) {
    PageData* data = GetPageData(page);
    // BuildPage clears `making`, so the same pointer still there means the page was never built.
    // It is only compared, not read through.
    if (data && data->making == reinterpret_cast<const PROPSHEETPAGEW*>(lParam)) {
      const DWORD error = GetLastError();
      GiveUpPage(page, route->page_type, data, error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
    }
    return 0;
  }
  SheetState* sheet = GetSheetState(page);
  if (!sheet) return 0;
  const std::u16string caption =
      LoadResourceText(vorlres::id(vorlres::StringId::kMessageCaption), kPendingMessageChars);
  for (std::u16string& text : sheet->pending) {
    if (!text.empty()) MessageBoxW(page, text.c_str(), caption.c_str(), MB_ICONWARNING);
    std::u16string().swap(text);
  }
  // Cleared only after the last box: MessageBoxW dispatches messages while it is open, and an
  // erase arriving then must not post again.
  sheet->messages_shown = 0;
  return 0;
}

}  // namespace vorlui
