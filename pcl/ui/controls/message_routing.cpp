// The page message table and the dispatch of a page's messages.
#include "controls/message_routing.h"

#include <memory>
#include <new>

#include "controls/control_event.h"
#include "controls/feature_slots.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"

namespace vorlui {
namespace {

// Notification codes are negative numbers, so they are compared by their low 16 bits: -200 for
// PSN_SETACTIVE becomes 0xFF38.
constexpr std::uint16_t Code(UINT code) { return static_cast<std::uint16_t>(code & 0xFFFF); }

// TCN_SELCHANGE: a page hears it from a tab control of its own; no row
// handles it.
constexpr UINT kTabSelectionChanged = static_cast<UINT>(-551);

// The handlers by row, one array per page type; they differ only in row 1.
using RowArray = std::array<RowHandler, 26>;

// The place in the array is the row number the message table gives, so both must be changed
// together. A null handler makes DispatchPageMessage answer 0 without building an event.
constexpr RowArray MakeRows(RowHandler init_dialog) {
  return RowArray{OnPageControlMessage,   // 0 WM_COMMAND
                  init_dialog,            // 1 WM_INITDIALOG
                  OnPageSetActive,        // 2 PSN_SETACTIVE
                  OnPageKillActive,       // 3 PSN_KILLACTIVE
                  OnPageReset,            // 4 PSN_RESET
                  OnPageApply,            // 5 PSN_APPLY
                  OnPageHelp,             // 6 PSN_HELP
                  nullptr,                // 7 TCN_SELCHANGE
                  OnPageControlMessage,   // 8 WM_VSCROLL
                  OnPageControlMessage,   // 9 WM_HSCROLL
                  OnPageHelp,             // 10 WM_HELP
                  OnPageHelp,             // 11 WM_CONTEXTMENU
                  OnPageMeasureItem,      // 12 WM_MEASUREITEM
                  OnPageControlMessage,   // 13 WM_DRAWITEM
                  OnPageFirstErase,       // 14 WM_ERASEBKGND
                  OnPageControlMessage,   // 15 WM_VKEYTOITEM
                  OnPagePaint,            // 16 WM_QUERYNEWPALETTE
                  OnPagePaint,            // 17 WM_PALETTECHANGED
                  OnPagePaint,            // 18 WM_PAINT
                  nullptr,                // 19 WM_MOUSEMOVE
                  nullptr,                // 20 WM_DESTROY
                  OnAskPageIndex,         // 21 2529
                  OnPageControlMessage,   // 22 2530
                  OnPageControlMessage,   // 23 2531
                  OnShowPendingMessages,  // 24 2528
                  nullptr};
}

constexpr RowArray kSheetPageRows = MakeRows(OnPropertyPageInitDialog);
constexpr RowArray kNestedPageRows = MakeRows(OnNestedPageInitDialog);
constexpr RowArray kDialogRows = MakeRows(OnDialogInitDialog);

// The arrays are constants that live as long as the module, so the pointer may be kept.
const RowArray* RowsOf(std::int16_t page_type) {
  switch (page_type) {
    case kSheetPage:
      return &kSheetPageRows;
    case kNestedPage:
      return &kNestedPageRows;
    case kModalDialog:
      return &kDialogRows;
    default:
      return nullptr;
  }
}

}  // namespace

// The third number of an entry is its index into the handler arrays. The notification code counts
// only for WM_NOTIFY, which has several entries; the entry with message 0 ends the search.
const std::array<PageMessageRow, kPageMessageRows + 1> kPageMessageTable = {{
    {WM_COMMAND, 0, 0},
    {WM_INITDIALOG, 0, 1},
    {WM_NOTIFY, Code(PSN_SETACTIVE), 2},
    {WM_NOTIFY, Code(PSN_KILLACTIVE), 3},
    {WM_NOTIFY, Code(PSN_RESET), 4},
    {WM_NOTIFY, Code(PSN_APPLY), 5},
    {WM_NOTIFY, Code(PSN_HELP), 6},
    {WM_NOTIFY, Code(kTabSelectionChanged), 7},
    {WM_VSCROLL, 0, 8},
    {WM_HSCROLL, 0, 9},
    {WM_HELP, 0, 10},
    {WM_CONTEXTMENU, 0, 11},
    {WM_MEASUREITEM, 0, 12},
    {WM_DRAWITEM, 0, 13},
    {WM_ERASEBKGND, 0, 14},
    {WM_VKEYTOITEM, 0, 15},
    {WM_QUERYNEWPALETTE, 0, 16},
    {WM_PALETTECHANGED, 0, 17},
    {WM_PAINT, 0, 18},
    {WM_MOUSEMOVE, 0, 19},
    {WM_DESTROY, 0, 20},
    {kMsgAskPageIndex, 0, 21},
    {kMsgToControl, 0, 22},
    {kMsgToControl2, 0, 23},
    {kMsgShowPending, 0, 24},
    {0, 0, 0},
}};
// The same size as RowArray, so a message added here without a change there stops the build.
static_assert(kPageMessageTable.size() == 26);

// Looks the message up in the table and takes the handler from the array of the page's type. An
// answer of 1 means the message has a row, not that it has a handler: WM_MOUSEMOVE gives row 19
// and null. On 0 the outputs are left unchanged.
int FindPageMessageHandler(UINT message, WPARAM, LPARAM lParam, std::int16_t page_type, RowHandler* handler, int* row) {
  const RowArray* rows = RowsOf(page_type);
  if (!rows || !handler || !row) return 0;
  // The code is read through lParam only for WM_NOTIFY, as other messages carry something else
  // there.
  const std::uint16_t code =
      message == WM_NOTIFY && lParam ? Code(reinterpret_cast<const NMHDR*>(lParam)->code) : std::uint16_t{0};
  if (message == WM_NOTIFY && !lParam) return 0;
  for (const PageMessageRow& r : kPageMessageTable) {
    if (r.message == 0) break;
    if (r.message != message || (message == WM_NOTIFY && r.notify_code != code)) continue;
    *row = r.row;
    *handler = (*rows)[r.row];
    return 1;
  }
  return 0;
}

// Meant to follow FindPageMessageHandler, with the row and handler it found. With `replaced_row`
// 5, a found row 5 gets the page's own handler in place of OnPageApply, and another row keeps its
// own. Both cases answer 1.
int OverridePageRowHandler(RowHandler own, int replaced_row, RowHandler* handler, int found_row) {
  if (replaced_row > kLastRow || found_row > kLastRow || !handler) return 0;
  if (found_row == replaced_row) *handler = own;
  return 1;
}

// Builds the event and the route for one message, calls the handler and returns its result. Both
// exist only for the duration of the call, so a handler must not keep pointers to them.
INT_PTR DispatchPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                            std::int16_t page_type, RowHandler handler) {
  if (!handler) return 0;
  // The nothrow form makes a lack of memory end as an unhandled message and not as an exception.
  std::unique_ptr<ControlEvent> event(new (std::nothrow) ControlEvent);
  if (!event) return 0;
  const PageData* data = GetPageData(page);
  // A sheet's page is a direct child of the sheet. Other page types take the sheet's window from
  // their page data, and get null while there is none.
  const HWND sheet_window = page_type == kSheetPage ? GetParent(page) : data ? data->sheet_window : nullptr;
  InitControlEvent(event.get(), page, sheet_window, index, message, page_type);
  event->source = MessageControl(message, lParam);
  // The items start as null with a count of 0, then the slot lookup is given their addresses.
  RouteContext route{event.get(), nullptr, 0, page_type};
  GetSlotItemsAndCount(page, index, &route.items, &route.count);
  const INT_PTR result = handler(page, message, wParam, lParam, index, &route);
  // The event owns this block when the handler returns. A handler must therefore allocate it with
  // GlobalAlloc, and must clear the field if it frees the block itself.
  if (event->changed_ids) GlobalFree(event->changed_ids);
  return result;
}

}  // namespace vorlui
