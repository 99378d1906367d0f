// The controls that show rather than choose: push buttons and availability
// marks (whose state follows their feature), static texts, description
// labels and icons.
#include <algorithm>
#include <string>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/feature_slots.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/defaults/option_lists.h"

namespace vorlui {
namespace {

// Each handler here checks its item and sheet state, then on PSN_SETACTIVE or the refresh after a
// change reads the selected option again and updates its control. Push buttons and availability
// marks evaluate their feature's state at that moment, while texts, labels and icons use the
// current entry of the option's list. A push button also runs its action on WM_COMMAND. Icon
// controls keep more between messages: a saved window procedure is put in a keyed table on
// PSN_SETACTIVE, used while painting, and taken out again on PSN_APPLY or PSN_RESET.
constexpr int kStaticChars = 256;

// The state of the item's selected feature as a whole, evaluated when it is
// shown: a button or mark has no choices whose states the page keeps. On a
// sheet the user may not edit a restricted feature shows disabled.
void ShowFeatureState(ControlEvent* event, const ControlItem* item) {
  std::int16_t state = 0;
  // When the state cannot be evaluated, the control keeps the look it had.
  if (!EvaluateSelectedItemState(event, item, &state)) return;
  // kHidden is left alone because kRefused would bring a hidden control back as a disabled one.
  if (!event->may_edit && state != conflict_kind::kNone && state != conflict_kind::kHidden)
    state = conflict_kind::kRefused;
  SetControlState(EventItemControl(event, item), state);
}

// The current value's entry of the selected option's list.
const OptionEntry* CurrentEntry(HWND page, const ControlItem* item) {
  // The entry belongs to the list, so callers must not free it, and they check it for null before
  // use.
  return GetOptionEntry(GetCurrentOptionList(page, item), GetSelectedValueIndex(page, item));
}

// What a description label shows of a value's text: what follows its last
// carriage return (a list shows what stands before it).
std::u16string_view AfterLastReturn(std::u16string_view text) {
  // "Short\rLong text" gives "Long text"; a text without a return, or ending in one, gives an
  // empty view. The view points into the caller's text and must not outlive it.
  const std::size_t cr = text.rfind(u'\r');
  return cr == std::u16string_view::npos ? std::u16string_view() : text.substr(cr + 1);
}

// The saved window procedure of an icon control, kept in keyed table 2.
struct SavedIconProc {
  // The procedure the control had before IconWindowProc took over; other messages are forwarded to
  // it, and it is put back at the end.
  WNDPROC proc = nullptr;
  HWND page = nullptr;
  std::int32_t control_id = 0;
};

LRESULT CALLBACK IconWindowProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND page = GetParent(control);
  const std::int32_t id = GetDlgCtrlID(control);
  auto* saved = static_cast<SavedIconProc*>(FindPageTableEntry(kIconTable, page, id, page));
  // Without a table entry there is no earlier procedure to forward to, so the system default
  // answers.
  if (!saved) return DefWindowProcW(control, message, wParam, lParam);
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(control, &paint);
    FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    // The index stays kNoPage if the page does not answer the query.
    std::int32_t index = kNoPage;
    SendMessageW(page, kMsgAskPageIndex, 0, reinterpret_cast<LPARAM>(&index));
    const ControlItem* item = FindControlItemById(page, index, id);
    const OptionEntry* entry = item ? CurrentEntry(page, item) : nullptr;
    if (entry && entry->icon) DrawIcon(dc, 0, 0, entry->icon);
    // EndPaint must run even when no icon was drawn, so nothing between it and BeginPaint may
    // return early.
    EndPaint(control, &paint);
    return 0;
  }
  if (message == WM_SHOWWINDOW) {
    DefWindowProcW(control, message, wParam, lParam);
    return 0;
  }
  // CallWindowProcW is required because the value GetWindowLongPtrW gave may be a handle rather
  // than a callable address.
  return CallWindowProcW(saved->proc, control, message, wParam, lParam);
}

void RealizeEntryPalette(HWND control, const OptionEntry* entry) {
  if (!entry || !entry->palette) return;
  HDC dc = GetDC(control);
  if (!dc) return;
  // The palette is selected only long enough to realize it; the old one goes back before the DC is
  // released, so the entry's palette does not stay selected in it.
  HPALETTE old = SelectPalette(dc, entry->palette, FALSE);
  RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(control, dc);
}

}  // namespace

INT_PTR PushButtonControlProc(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem* item,
                              const void* extra) {
  const HWND page = event ? event->page : nullptr;
  if (!item || !GetSheetState(page)) return 0;
  // The dialog manager sends a dialog IDCANCEL for Escape and the close box
  // whether or not its template has a button 2.
  const bool dialog_cancel = message == WM_COMMAND && item->control_id == IDCANCEL && event->page_type == kModalDialog;
  // A cancel command is let through without a control. It is always WM_COMMAND, so the show branch
  // below never runs with a missing control.
  if (!EventItemControl(event, item) && !dialog_cancel) return 0;
  if (IsShowMessage(message, lParam)) {
    ShowFeatureState(event, item);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  return RunButtonAction(event, item, static_cast<const ButtonAction*>(extra));
}

INT_PTR AvailabilityControlProc(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem* item,
                                const void*) {
  const HWND page = event ? event->page : nullptr;
  if (!item || !GetSheetState(page) || !EventItemControl(event, item)) return 0;
  if (IsShowMessage(message, lParam)) ShowFeatureState(event, item);
  return 0;
}

INT_PTR StaticTextControlProc(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem* item,
                              const void* extra) {
  const auto* descriptor = static_cast<const StaticDescriptor*>(extra);
  const HWND page = event ? event->page : nullptr;
  if (!descriptor || !item || !GetSheetState(page) || !EventItemControl(event, item)) return 0;
  if (!IsShowMessage(message, lParam)) return 0;
  if (descriptor->kind == kStaticValueText) {
    const OptionEntry* entry = CurrentEntry(page, item);
    // An entry without a text leaves the control's present text in place.
    if (entry && entry->text) SetDlgItemTextW(page, item->control_id, entry->text);
  } else if (descriptor->kind == kStaticString && static_cast<std::int64_t>(descriptor->string_id) > 0) {
    // The id was tested as signed, so 0 and values with the top bit set never get here and the
    // text stays.
    const std::u16string text = LoadResourceText(static_cast<UINT>(descriptor->string_id), kStaticChars);
    SetDlgItemTextW(page, item->control_id, text.c_str());
  }
  // Every descriptor kind reaches this step; for kStaticStateOnly it is the only one.
  ApplyControlState(page, item, nullptr);
  return 0;
}

INT_PTR DescriptionLabelControlProc(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem* item,
                                    const void* extra) {
  const HWND page = event ? event->page : nullptr;
  if (!item || !GetSheetState(page) || !EventItemControl(event, item)) return 0;
  if (!IsShowMessage(message, lParam)) return 0;
  const auto* follows = static_cast<const std::int32_t*>(extra);
  // When the item to follow is given but no option matches it, the label keeps both its text and
  // its state.
  if (follows && *follows != kNone &&
      !SelectOptionMatchingItem(page, event, item, event->page_index, *follows))
    return 0;
  // Read after the matching above, so that the list is that of the option selected by then.
  const OptionList* list = GetCurrentOptionList(page, item);
  // A typed list has its description in entry 0, whatever value is current.
  const OptionEntry* entry =
      list && list->kind == kOptionListTyped ? GetOptionEntry(list, 0) : CurrentEntry(page, item);
  // The copy gives a terminated string even for an empty view; a missing entry or text therefore
  // clears the label.
  const std::u16string text(entry && entry->text ? AfterLastReturn(entry->text) : std::u16string_view());
  SetDlgItemTextW(page, item->control_id, text.c_str());
  ApplyControlState(page, item, nullptr);
  return 0;
}

INT_PTR IconControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void* extra) {
  const auto* descriptor = static_cast<const IconDescriptor*>(extra);
  const HWND page = event ? event->page : nullptr;
  const HWND control = page && item ? EventItemControl(event, item) : nullptr;
  if (!item || !control || !GetSheetState(page)) return 0;
  // Answered before the descriptor check, so the sender gets the item's extra pointer even when it
  // is null.
  if (message == kMsgToControl) {
    if (lParam) *reinterpret_cast<const void**>(lParam) = extra;
    return 0;
  }
  if (!descriptor) return 0;
  // The table lookup keeps this to one run per activation cycle. A second run would save
  // IconWindowProc as its own predecessor, and forwarding would then never end.
  if (IsNotify(message, lParam, PSN_SETACTIVE) && !FindPageTableEntry(kIconTable, page, item->control_id, page)) {
    // The control's client area becomes one icon.
    RECT window{}, client{};
    GetWindowRect(control, &window);
    GetClientRect(control, &client);
    // Window size minus client size is the border: a window 24 wide with a client area of 20 and a
    // 32-pixel icon becomes 32 + 24 - 20 = 36.
    const int width = GetSystemMetrics(SM_CXICON) + (window.right - window.left) - client.right;
    const int height = GetSystemMetrics(SM_CYICON) + (window.bottom - window.top) - client.bottom;
    SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    auto* saved = new SavedIconProc{reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC)), page,
                                    item->control_id};
    // The entry must be stored before the procedure is replaced, since IconWindowProc looks it up
    // for each message. If storing fails, the control keeps its own procedure.
    if (AddPageTableEntry(kIconTable, page, item->control_id, page, saved) != 0) {
      delete saved;
    } else if (descriptor->paint_mode == 1) {
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IconWindowProc));
    }
  }
  if (IsShowMessage(message, lParam)) {
    RealizeEntryPalette(control, CurrentEntry(page, item));
    if ((descriptor->refresh_flags & 1) && !(descriptor->state_flags & 1)) ApplyControlState(page, item, nullptr);
    InvalidateRect(control, nullptr, TRUE);
    return 0;
  }
  // A WM_PALETTECHANGED that names this control is skipped, as realizing again in answer to its
  // own change could loop.
  if (message == WM_QUERYNEWPALETTE ||
      (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) != control)) {
    RealizeEntryPalette(control, CurrentEntry(page, item));
    InvalidateRect(control, nullptr, TRUE);
    return 0;
  }
  if (IsNotify(message, lParam, PSN_APPLY) || IsNotify(message, lParam, PSN_RESET)) {
    auto* saved = static_cast<SavedIconProc*>(FindPageTableEntry(kIconTable, page, item->control_id, page));
    if (saved) {
      // The window gets its old procedure back before the record is removed and freed; the reverse
      // order would leave IconWindowProc installed without its entry.
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved->proc));
      RemovePageTableEntry(kIconTable, page, item->control_id, page);
      delete saved;
    }
  }
  return 0;
}

int CopyExtraDescriptorWithId(const StaticDescriptor* descriptor, std::uint64_t id, StaticDescriptor** out) {
  // On a refusal *out is not written, so the caller must go by the result before using or deleting
  // it.
  if (!descriptor || !out || descriptor->kind != kStaticString) return 0;
  *out = new StaticDescriptor{descriptor->kind, id};
  return 1;
}

}  // namespace vorlui
