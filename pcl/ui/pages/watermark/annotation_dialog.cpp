// The annotation dialog: which texts are printed on every page, where, and
// in which font; its controls locked for users who are not administrators
// when the printer's settings ask for it.
#include "pages/watermark/annotation_dialog.h"

#include <array>
#include <string>
#include <vector>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/feature_slots.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/handover/settings_handover.h"
#include "pages/shared/page_hooks.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/stamps/stamp_editor_services.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// Drives a dialog in which one list chooses among the printed texts, and a check box and the
// position buttons act on the chosen one. kAnnotationItems ties each control to its settings and
// its hook, and the dialog procedure routes messages for kAnnotationIndex. Most hooks let the
// control type's own procedure work first and then apply the lock, so the lock has the last word
// on the control's state. The chosen row's index is what joins the list, the check box and the
// buttons, so their option arrays must keep the same order. Font changes go through
// WriteAnnotationFont, which reports the settings it wrote.
constexpr std::int32_t kItemList = 1578;
constexpr std::int32_t kPositionLabels[] = {1609, 1610, 1611, 1612, 1613};

// Only the answer 1 changes the control. With 0 or -1 it keeps the state it already has, so this
// never unlocks anything, and it has to run after the code that sets the control's normal state.
void ApplyAnnotationLock(HWND page, std::int32_t control_id) {
  if (GetAnnotationLock(page) == 1) SetControlState(GetDlgItem(page, control_id), 1);
}

// Shares the sheet's watermark_fonts table with the watermark editor, which makes the same call
// with 1 where this one passes 2. The written ids are reported only when the call succeeds.
void WriteAnnotationFont(ControlEvent* event) {
  const SheetState* sheet = GetSheetState(EventGetPage(event));
  if (!sheet) return;
  std::vector<std::uint16_t> written;
  if (WriteFontSettings(event, sheet->watermark_fonts, sheet->watermark_font_count, nullptr, 2, written))
    (void)EventAppendChangedItems(event, written.data(), static_cast<std::int32_t>(written.size()));
}

// A row with a hook does not get its type's procedure for free here, so the hook looks it up by
// control_type and calls it. That lets one function serve combo boxes, check boxes and push
// buttons alike. A type without a handler gives 0.
INT_PTR LockedControlHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  const ItemHandler handler = GetControlTypeHandler(item->control_type);
  const INT_PTR result = handler ? handler(event, message, wParam, lParam, item, extra) : 0;
  if (IsShowMessage(message, lParam)) ApplyAnnotationLock(EventGetPage(event), item->control_id);
  return result;
}

// The font of a face the list does not offer, and the two sample fonts.
INT_PTR AnnotationPageHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem*,
                           const void*) {
  HWND page = EventGetPage(event);
  if (message == WM_INITDIALOG) {
    const auto face = EventSettingsView(event).Text(DDMID::AnnotationFontFace);
    const OptionList* faces = FindValueList(event, DDMID::AnnotationFontFace);
    bool offered = false;
    // The face counts as offered when an entry's text begins with it: "Arial" is met by "Arial"
    // and by "Arial Black". An unreadable face skips both the search and the write, while a
    // missing list leaves `offered` false, so the font is written.
    for (std::int32_t i = 0; face && faces && i < GetOptionListCount(faces) && !offered; ++i) {
      const OptionEntry* entry = GetOptionEntry(faces, i);
      offered = entry && entry->text && std::u16string_view(entry->text).starts_with(*face);
    }
    if (face && !offered) WriteAnnotationFont(event);
  } else if (IsNotify(message, lParam, PSN_SETACTIVE)) {
    (void)SetSampleFonts(page, 1584, 1585);
  } else if (IsNotify(message, lParam, PSN_KILLACTIVE) || IsNotify(message, lParam, PSN_APPLY) ||
             IsNotify(message, lParam, PSN_RESET)) {
    // The sample fonts live only while the page is active: whichever of the three notices ends
    // that, they are dropped, and the next PSN_SETACTIVE sets them again.
    DropSampleFonts(page);
  }
  return 0;
}

// A locked list does not step its items with a double click.
INT_PTR AnnotationItemListHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra) {
  // Only the double click is held back. Selection changes still reach ListControlProc, and the
  // list itself is not locked, so a locked user can still look through the texts.
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK && GetAnnotationLock(EventGetPage(event)) == 1) return 0;
  return ListControlProc(event, message, wParam, lParam, item, extra);
}

// The check box and the position buttons follow the item chosen in the list.
INT_PTR AnnotationItemCheckHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlItem* item, const void* extra) {
  HWND page = EventGetPage(event);
  if (IsShowMessage(message, lParam))
    (void)SelectOptionMatchingItem(page, event, item, kAnnotationIndex, kItemList);
  // The option has to be matched to the list's row before this call, or the check box would show
  // the setting of the text chosen before.
  const INT_PTR result = CheckBoxControlProc(event, message, wParam, lParam, item, extra);
  ApplyAnnotationLock(page, item->control_id);
  return result;
}

INT_PTR AnnotationPositionHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra) {
  HWND page = EventGetPage(event);
  const bool show = IsShowMessage(message, lParam);
  if (show) {
    // The k-th item's place is the k-th option of the buttons.
    const ControlItem* items = nullptr;
    std::int32_t count = 0;
    GetSlotItemsAndCount(page, kAnnotationIndex, &items, &count);
    // Row k of the list stands for option k of kPlaces: with the third row chosen, k is 2 and the
    // buttons work on annotation_place(2). A negative k means no selection, and the buttons keep
    // the option they had.
    for (std::int32_t i = 0; i < count; ++i)
      if (items[i].control_id == kItemList) {
        const std::int32_t k = GetOptionSelectionIndex(page, &items[i]);
        if (k >= 0) SetOptionSelection(page, item, k);
      }
  }
  const INT_PTR result = ValueButtonsControlProc(event, message, wParam, lParam, item, extra);
  // The labels take the state found for the buttons, and the lock is then laid over it. When no
  // state is known they keep their own, but can still be locked.
  if (show && EventGetEditPermission(event) == 1) {
    std::int16_t state = 0;
    const bool known = ApplyControlState(page, item, &state) == 1;
    for (std::int32_t id : kPositionLabels) {
      if (known) SetControlState(GetDlgItem(page, id), state);
      ApplyAnnotationLock(page, id);
    }
  }
  ApplyAnnotationLock(page, item->control_id);
  return result;
}

INT_PTR AnnotationFontHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void* extra) {
  // A refresh that did not touch the face is dropped before the combo box sees it.
  if (message == kMsgRefresh && !EventItemChanged(event, DDMID::AnnotationFontFace)) return 0;
  const INT_PTR result = ComboControlProc(event, message, wParam, lParam, item, extra);
  // The combo box must have stored the new face first, because the font is written from it. The
  // change flag keeps commands that changed nothing from writing a font.
  if (message == WM_COMMAND && EventGetChangeFlag(event)) WriteAnnotationFont(event);
  if (IsShowMessage(message, lParam)) ApplyAnnotationLock(EventGetPage(event), item->control_id);
  return result;
}

// Unlike the face's hook, this one writes the font at every command without asking for the change
// flag.
INT_PTR AnnotationFontButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlItem* item, const void* extra) {
  const INT_PTR result = LockedControlHook(event, message, wParam, lParam, item, extra);
  if (message == WM_COMMAND) WriteAnnotationFont(event);
  return result;
}

// Option i is the print setting of text i, and kPlaces below holds that text's place at the same
// index. PlaceColumn and AnnotationPositionHook both rely on this pairing.
constexpr auto kItems = [] {
  std::array<ControlOption, vorl::kAnnotationItems> options{};
  for (unsigned i = 0; i < options.size(); ++i) options[i] = {vorl::annotation_item(i), kEvalAlways};
  return options;
}();
constexpr auto kPlaces = [] {
  std::array<ControlOption, vorl::kAnnotationItems> options{};
  for (unsigned i = 0; i < options.size(); ++i) options[i] = {vorl::annotation_place(i), kEvalAlways};
  return options;
}();
constexpr ControlOption kFontRecord[] = {{DDMID::AnnotationFont, 0}};
constexpr ControlOption kColour[] = {{DDMID::AnnotationColor, kEvalAlways}};
constexpr ControlOption kFace[] = {{DDMID::AnnotationFontFace, kEvalAlways}};
constexpr ControlOption kSize[] = {{DDMID::AnnotationFontHeight, kEvalAlways}};
constexpr ControlOption kBold[] = {{DDMID::AnnotationFontWeight, kEvalAlways}};
constexpr ControlOption kItalic[] = {{DDMID::AnnotationFontItalic, kEvalAlways}};

// A row per item: its name, whether it is printed and, when it is, where.
constexpr int kItemListTabStops[] = {135, 170};

// Row j shows a place only when its print setting reads 1. If j is 2, that is options[2] for the
// setting and annotation_place(2) for the text. An unreadable setting, another value or a missing
// text leaves the column empty.
std::u16string PlaceColumn(ControlEvent* event, const ControlItem* item, std::int32_t j) {
  const auto printed = EventSettingsView(event).Int(item->options[j].id);
  if (!printed || *printed != 1) return {};
  const WCHAR* place = nullptr;
  if (!GetItemValueText(event, vorl::annotation_place(static_cast<unsigned>(j)), &place) || !place) return {};
  return std::u16string(BeforeLastReturn(place));
}

// Reached through a cast to ListCallback, so the compiler will not notice when its parameters stop
// matching what the list code passes. Change them only together with that type.
int FillAnnotationItemList(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor,
                           bool combo) {
  return FillSettingRowsWith(event, item, descriptor, combo, kItemListTabStops, &PlaceColumn);
}

// A function pointer's cast is not a constant: made at start-up.
const ListDescriptor kItemListDescriptor{kListSettings, kColumnName | kColumnValue, kItemListTabStops[0],
                                         kListStateIcons | kListFillCallback, nullptr,
                                         reinterpret_cast<ListCallback>(&FillAnnotationItemList), nullptr};
constexpr ListDescriptor kChoiceList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
constexpr std::int32_t kPositionButtonControls[] = {1603, 1604, 1605, 1606, 1607, 1608};
// The 6 repeats the length of the array above by hand. Another button needs its id there, a new
// count here and a Position row in the table.
constexpr ValueButtons kPositionButtons{6, kPositionButtonControls};
constexpr auto kItemCount = static_cast<std::int32_t>(vorl::kAnnotationItems);

// Every button carries all the places as options, not just one: which of them is in use follows
// the list's selection.
constexpr ControlItem Position(std::int32_t id) {
  return ControlItem{id, kItemCount, kPlaces.data(), kTypeValueButtons, &AnnotationPositionHook, &kPositionButtons,
                     kNone, kNone, nullptr};
}

// These are the dialog's control rows, not vorl::kAnnotationItems, which is the number of printed
// texts. The first row has no control and carries the hook for the page as a whole.
constexpr std::array<ControlItem, 16> kAnnotationItems = {{
    {kNone, 0, nullptr, kTypeNone, &AnnotationPageHook, nullptr, kNone, kNone, nullptr},
    {1579, 1, kFontRecord, kTypeHookOnly, nullptr, nullptr, kNone, kNone, nullptr},
    {kItemList, kItemCount, kItems.data(), kTypeList, &AnnotationItemListHook, &kItemListDescriptor, kNone, kNone,
     nullptr},
    {1369, kItemCount, kItems.data(), kTypeCheckBox, &AnnotationItemCheckHook, nullptr, kNone, kNone, nullptr},
    Position(1603),
    Position(1604),
    Position(1605),
    Position(1606),
    Position(1607),
    Position(1608),
    {1587, 1, kColour, kTypeCombo, &LockedControlHook, &kChoiceList, kNone, kNone, nullptr},
    {1581, 1, kFace, kTypeCombo, &AnnotationFontHook, &kChoiceList, kNone, kNone, nullptr},
    {1583, 1, kSize, kTypeCombo, &LockedControlHook, &kChoiceList, kNone, kNone, nullptr},
    {1584, 1, kBold, kTypeCheckBox, &LockedControlHook, nullptr, kNone, kNone, nullptr},
    {1585, 1, kItalic, kTypeCheckBox, &LockedControlHook, nullptr, kNone, kNone, nullptr},
    {1614, 0, nullptr, kTypePushButton, &AnnotationFontButtonHook, nullptr, kNone, kNone, nullptr},
}};
static_assert(kAnnotationItems.size() == 16);

}  // namespace

// Callers test for 1 alone, so 0 and -1 both leave the controls usable. An administrator outside
// an application gets -1 before the printer's setting is read; inside an application the setting
// decides for administrators too.
int GetAnnotationLock(HWND page) {
  const SheetState* sheet = GetSheetState(page);
  if (!sheet || !(sheet->kind & kSheetKindDocumentBit)) return 0;
  // An administrator is never locked out, unless an application opened
  // the sheet. Whether the user is one is read from the user's token; no
  // value is written to the machine's registry to find out.
  const bool application =
      IdentifySheetHost(page, sheet->printer_name.c_str(), sheet->kind) == SheetHost::kApplication;
  if (!application && IsUserAdministrator()) return -1;
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  if (!GetPageSettings(page, &settings, &priv)) return -1;
  const auto lock = SettingsView::OfBlock(settings, priv).Int(DDMID::AnnotationLock);
  if (!lock) return -1;
  return *lock == 1 ? 1 : 0;
}

FeatureSlot kAnnotationSlot{kAnnotationItems.data(), kAnnotationItems.size(), 0, nullptr, nullptr, 0};

INT_PTR CALLBACK AnnotationDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kAnnotationIndex, kModalDialog>(page, message, wParam, lParam);
}

}  // namespace vorlui
