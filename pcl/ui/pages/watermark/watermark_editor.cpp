// The watermark editor: the dialog that makes a new watermark (New) or
// changes one (Edit) over the document's watermark settings, and stores it
// in the user's stamps with OK.
#include "pages/watermark/watermark_editor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/feature_slots.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "core/utilities/ui_text.h"
#include "pages/shared/page_hooks.h"
#include "pages/watermark/stamp_settings.h"
#include "pages/watermark/watermark_preview.h"
#include "pclcommon/base/colour_adjust.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/stamps/stamps_store.h"
#include "vplat/user/commdlg.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::StringId;

// Lets the user edit the document's watermark settings directly and copies them to the stamp store
// on OK. The New and Edit dialogs share one control table, and the hooks tell them apart by the
// event's page index. InitWatermarkEditor prepares the settings, and for New it remembers the
// starting name in the sheet state, where WatermarkTextHook later looks for it. Hooks that write
// further settings add the ids to the event's changed items. SaveWatermarkOnOk settles name
// conflicts before it builds the record and writes it.
constexpr std::int32_t kNameEdit = 1369;
constexpr std::int32_t kResetButton = 1406;
constexpr std::int32_t kPositionLabels[] = {1385, 1367, 1386, 1387, 1365};

std::uint16_t Id(DDMID id) { return vorl::to_u16(id); }

// Writes made through this view go to the settings the dialog is editing, so each successful one
// needs its id reported as well.
SettingsView EventView(const ControlEvent* event) {
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  EventGetSettings(event, &settings, &priv);
  return SettingsView::OfBlock(settings, priv);
}

void AppendId(ControlEvent* event, DDMID id) {
  const std::uint16_t ids[] = {Id(id)};
  (void)EventAppendChangedItems(event, ids, 1);
}

// The font settings of the watermark written from the face's font.
void WriteWatermarkFont(ControlEvent* event) {
  // The annotation dialog makes the same call on the same font table with 2 where this one passes
  // 1.
  const SheetState* sheet = GetSheetState(EventGetPage(event));
  if (!sheet) return;
  std::vector<std::uint16_t> written;
  if (WriteFontSettings(event, sheet->watermark_fonts, sheet->watermark_font_count, nullptr, 1, written))
    (void)EventAppendChangedItems(event, written.data(), static_cast<std::int32_t>(written.size()));
}

// At the opening: a new watermark starts as the default one, and a face the
// list does not offer brings its font.
void InitWatermarkEditor(ControlEvent* event) {
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  if (!sheet || !EventGetSettings(event, &settings, &priv)) return;
  const SettingsView view = SettingsView::OfBlock(settings, priv);
  // Only New replaces the settings with the built-in default. Edit keeps the document's watermark
  // as it stands.
  if (EventGetPageIndex(event) == kNewWatermarkIndex) {
    SetWindowTextW(page, LoadResourceText(vorlres::id(StringId::kNewWatermarkTitle)).c_str());
    (void)ApplyStampToSettings(nullptr, page, kStampBuiltin, EventGetModel(event), settings, priv);
    // Read after the default stamp is loaded, so that the remembered name is the one the dialog
    // opens with and not that of the document's former watermark.
    const auto name = view.Text(DDMID::WatermarkName);
    // The sheet state owns this array and may still hold one from an earlier New dialog.
    delete[] sheet->new_watermark_name;
    // The braces zero the array, and the extra place keeps the copied name terminated even at
    // kStampNameChars characters. If the allocation fails the pointer is null, and the name simply
    // does not follow the text.
    sheet->new_watermark_name = new (std::nothrow) WCHAR[kStampNameChars + 1]{};
    if (name && sheet->new_watermark_name)
      std::memcpy(sheet->new_watermark_name, name->data(), std::min(name->size(), kStampNameChars) * sizeof(WCHAR));
  }
  const auto face = view.Text(DDMID::WatermarkFontFace);
  const OptionList* faces = FindValueList(event, DDMID::WatermarkFontFace);
  if (!face || !faces) return;
  // An exact match ends the function and leaves the font settings alone. Without a match the font
  // is written from the face. For a new watermark the face is already that of the default stamp.
  for (std::int32_t i = 0; i < GetOptionListCount(faces); ++i) {
    const OptionEntry* entry = GetOptionEntry(faces, i);
    if (entry && entry->text && *face == entry->text) return;
  }
  WriteWatermarkFont(event);
}

INT_PTR WatermarkEditorHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem*,
                            const void*) {
  HWND page = EventGetPage(event);
  if (message == WM_INITDIALOG) {
    InitWatermarkEditor(event);
  } else if (IsNotify(message, lParam, PSN_SETACTIVE)) {
    (void)SetSampleFonts(page, 1435, 1436);
  } else if (IsNotify(message, lParam, PSN_KILLACTIVE) || IsNotify(message, lParam, PSN_APPLY) ||
             IsNotify(message, lParam, PSN_RESET)) {
    DropSampleFonts(page);
  }
  return 0;
}

// The model gives the name and text no list the setting change could
// check them against (texts have no rules), so what is typed is kept here,
// cut to what the setting holds.
void KeepTypedText(ControlEvent* event, WPARAM wParam, const ControlItem* item) {
  // Only EN_CHANGE counts, and the row must have an option, since options[0] names the setting to
  // write.
  if (HIWORD(wParam) != EN_CHANGE || !item || item->option_count < 1) return;
  const DDMID id = item->options[0].id;
  // A setting that has a value list is left to the edit procedure.
  if (FindValueList(event, id)) return;
  HWND control = GetDlgItem(EventGetPage(event), item->control_id);
  const int length = GetWindowTextLengthW(control);
  // GetWindowTextW needs room for the closing zero, and the second resize removes it again: for
  // "Draft" the buffer has 6 characters, 5 are returned and the string ends at 5. An empty box
  // gives an empty string.
  std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
  const SettingsView view = EventView(event);
  // An EN_CHANGE that leaves the setting's text as it was, for instance when the dialog fills the
  // box itself, reports no change.
  if (view.Text(id).value_or(u"") == text || view.SetTextCut(id, text) != SettingStatus::Ok) return;
  AppendId(event, id);
  EventSetChange(event, 1, event->changed_ids, item);
}

INT_PTR WatermarkNameHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  // The edit procedure goes first and its result is what the hook returns. Keeping the typed text
  // adds a change to the event but never alters that result.
  const INT_PTR result = EditControlProc(event, message, wParam, lParam, item, extra);
  if (message == WM_COMMAND) KeepTypedText(event, wParam, item);
  return result;
}

// While the name is the one the New dialog opened with, it follows the
// text, cut to what a name holds.
INT_PTR WatermarkTextHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  // A refresh that does not concern the text is dropped before it reaches the box.
  if (message == kMsgRefresh && !EventItemChanged(event, DDMID::WatermarkText)) return 0;
  const INT_PTR result = EditControlProc(event, message, wParam, lParam, item, extra);
  if (message == WM_COMMAND) KeepTypedText(event, wParam, item);
  HWND page = EventGetPage(event);
  // The name follows only when the text box loses the focus inside a dialog that stays open.
  // Moving to the reset button is left out, because that button puts its own values in and keeps
  // the name.
  const SheetState* sheet = GetSheetState(page);
  // The box stores its text at every keystroke, so leaving it reports no
  // change of its own: the name is compared at every leaving instead.
  if (message != WM_COMMAND || HIWORD(wParam) != EN_KILLFOCUS || IsPageLeaving(page) ||
      GetFocus() == GetDlgItem(page, kResetButton) || !EventGetModel(event) || !sheet || !sheet->new_watermark_name)
    return result;
  const SettingsView view = EventView(event);
  // The comparison is with the name the dialog opened with, which is not updated here. Once the
  // text "Draft" has made the name "Draft", the two differ, so a later text "Final" leaves the
  // name alone, just as a name typed by hand is left alone.
  const auto name = view.Text(DDMID::WatermarkName);
  const auto text = view.Text(DDMID::WatermarkText);
  std::u16string followed;
  if (!name || !text || *name != std::u16string_view(sheet->new_watermark_name) ||
      !NameFromText(*text, kStampNameChars, followed))
    return result;
  // A text that gives the name already set is not reported as a change.
  if (followed != *name && view.SetTextCut(DDMID::WatermarkName, followed) == SettingStatus::Ok) {
    AppendId(event, DDMID::WatermarkName);
    EventSetChange(event, 1, event->changed_ids, item);
  }
  return result;
}

INT_PTR WatermarkFaceHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  if (message == kMsgRefresh && !EventItemChanged(event, DDMID::WatermarkFontFace)) return 0;
  // The combo box has to store the chosen face before the font can be written from it.
  const INT_PTR result = ComboControlProc(event, message, wParam, lParam, item, extra);
  if (EventGetChangeFlag(event) && message == WM_COMMAND && EventView(event).Text(DDMID::WatermarkFontFace))
    WriteWatermarkFont(event);
  return result;
}

// A colour code chosen: the colour follows, the custom one for code 8.
INT_PTR WatermarkColourCodeHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlItem* item, const void* extra) {
  const INT_PTR result = ComboControlProc(event, message, wParam, lParam, item, extra);
  if (!EventGetChangeFlag(event) || message != WM_COMMAND) return result;
  const SettingsView view = EventView(event);
  const auto code = view.Int(DDMID::WatermarkColorCode);
  if (!code) return result;
  COLORREF colour = 0;
  // Code 8 has no swatch to look up; it stands for the colour last picked in the colour dialog, or
  // 0 when that cannot be read. For any other code without a swatch the colour stays as it was.
  if (*code == 8) {
    colour = view.Unsigned(DDMID::WatermarkCustomColor).value_or(0);
  } else if (!GetColorSwatch(static_cast<std::int16_t>(*code), &colour, -1)) {
    return result;
  }
  // Only the id is added here: the combo box has already set the event's change flag, as tested
  // above.
  if (view.SetTyped(DDMID::WatermarkColor, vorl::to_u16(vorl::SettingValueType::ULong), colour) == SettingStatus::Ok)
    AppendId(event, DDMID::WatermarkColor);
  return result;
}

// The colour dialog, after the dialog's other boxes took what was typed.
INT_PTR ChooseWatermarkColourHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlItem* item, const void* extra) {
  if (message != WM_COMMAND) return PushButtonControlProc(event, message, wParam, lParam, item, extra);
  HWND page = EventGetPage(event);
  const ControlItem* items = nullptr;
  std::int32_t count = 0;
  GetSlotItemsAndCount(page, EventGetPageIndex(event), &items, &count);
  // Every row gets kMsgSubDialogOk, so that half-typed entries are checked and stored before the
  // colour dialog covers the page. The row of the OK button gets it too, but SaveWatermarkOnOk
  // does nothing unless the event's mode is that of OK.
  const INT_PTR refused = RunItemHandlers(event, kMsgSubDialogOk, 0, 0, items, count, 0);
  if (EventGetChangeFlag(event)) {
    // What the boxes stored is shown now and then cleared from the event, so that the change
    // reported at the end belongs to the colour alone.
    EventSetChangeFlag(event, 0);
    if (const std::uint16_t* ids = EventGetChangedItems(event)) {
      RefreshPage(event, ids);
      EventSetChange(event, 0, nullptr, nullptr);
    }
  }
  // An entry was refused, so the colour dialog does not open.
  if (refused) return 0;
  const SettingsView view = EventView(event);
  const COLORREF start = view.Unsigned(DDMID::WatermarkCustomColor).value_or(0);
  COLORREF custom[16];
  custom[0] = start;
  // The first custom square shows the present custom colour and the other fifteen are white. The
  // array is local, so squares the user fills are gone when the hook returns.
  for (std::size_t i = 1; i < 16; ++i) custom[i] = 0xFFFFFF;
  CHOOSECOLORW choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = page;
  choose.rgbResult = start;
  choose.lpCustColors = custom;
  // CC_RGBINIT is what makes the dialog start at rgbResult; without it that value would be
  // ignored.
  choose.Flags = CC_RGBINIT | CC_FULLOPEN;
  // Zero means cancelled or failed, and no colour setting has been written by then.
  if (!ChooseColorW(&choose)) return 0;
  const std::uint16_t ulong = vorl::to_u16(vorl::SettingValueType::ULong);
  // The choice is stored twice: as the colour in use, and as the custom colour that
  // WatermarkColourCodeHook brings back when code 8 is chosen later.
  if (view.SetTyped(DDMID::WatermarkCustomColor, ulong, choose.rgbResult) != SettingStatus::Ok ||
      view.SetTyped(DDMID::WatermarkColor, ulong, choose.rgbResult) != SettingStatus::Ok)
    return 0;
  AppendId(event, DDMID::WatermarkColor);
  EventSetChange(event, 1, event->changed_ids, item);
  return 0;
}

// The labels around the position buttons take the buttons' state.
INT_PTR PositionButtonsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra) {
  const INT_PTR result = ValueButtonsControlProc(event, message, wParam, lParam, item, extra);
  // Only the first of the nine position rows has this hook, which is enough because the buttons
  // share one setting. The labels follow only when the page may be edited and the buttons' state
  // is known.
  if (IsShowMessage(message, lParam) && EventGetEditPermission(event) == 1) {
    HWND page = EventGetPage(event);
    std::int16_t state = 0;
    if (ApplyControlState(page, item, &state))
      for (std::int32_t id : kPositionLabels) SetControlState(GetDlgItem(page, id), state);
  }
  return result;
}

// Back to the default watermark (New) or the built-in one of the name
// (Edit), keeping the name.
INT_PTR ResetWatermarkAttributesHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                     const ControlItem* item, const void* extra) {
  if (message != WM_COMMAND) return PushButtonControlProc(event, message, wParam, lParam, item, extra);
  HWND page = EventGetPage(event);
  // WatermarkTextHook looks for the focus on this button and then leaves the name alone, so the
  // focus has to be here before the name is read and the stamp is loaded.
  SetFocus(GetDlgItem(page, kResetButton));
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  EventGetSettings(event, &settings, &priv);
  const SettingsView view = SettingsView::OfBlock(settings, priv);
  const auto read = view.Text(DDMID::WatermarkName);
  // A copy is needed because loading the stamp overwrites the name setting. It is cut to
  // kStampNameChars characters, and a name that cannot be read becomes empty.
  const std::u16string name = read ? std::u16string(read->substr(0, kStampNameChars)) : std::u16string();
  const bool is_new = EventGetPageIndex(event) == kNewWatermarkIndex;
  // If the stamp cannot be applied, no change is reported and the name is not written back.
  if (ApplyStampToSettings(is_new ? nullptr : name.c_str(), page, kStampBuiltin, EventGetModel(event), settings,
                           priv) != kStampApplied)
    return 0;
  (void)view.SetTextCut(DDMID::WatermarkName, name);
  (void)EventAppendChangedItems(event, kWatermarkChangeIds.data(), static_cast<std::int32_t>(kWatermarkChangeIds.size()));
  // The whole list of watermark ids is reported, since a loaded stamp can change any of them.
  EventSetChange(event, 1, event->changed_ids, item);
  return 0;
}

// The stored watermark whose name differs from `name` only in case: the
// registry keeps one value for both, so the watermark the user agreed to
// replace goes first. False when it cannot be removed.
bool RemoveCaseOnlyNamesake(SheetState* sheet, const std::u16string& name) {
  // A stamp stored under exactly this spelling needs no removal, since writing the new one
  // replaces it.
  if (StampExists(sheet->printer, name.c_str(), sheet->model) == kStampOk) return true;
  std::uint32_t count = 0, size = 0;
  (void)ListStampNames(sheet->printer, nullptr, &count, &size, sheet->model);
  // The first call only asks for the size in bytes. The additional zero element ends the walk
  // below even if the list is empty: a size of 0 still gives one zero.
  std::vector<WCHAR> names(size / sizeof(WCHAR) + 1, 0);
  if (ListStampNames(sheet->printer, names.data(), &count, &size, sheet->model) != kStampOk) return false;
  // Folds only a to z, by subtracting 32 ('a' is 97, 'A' is 65). Names that differ in the case of
  // an accented letter are not taken as the same.
  const auto folded = [](std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return out;
  };
  // The names lie one after another, each closed by a zero, and an empty one ends the list. From
  // "Draft" the step is 5 + 1 characters.
  for (const WCHAR* p = names.data(); *p; p += std::char_traits<char16_t>::length(p) + 1) {
    // For the name "draft", a stored "Draft" passes both tests and is deleted. The search stops at
    // that first match, and the caller learns whether the deletion worked.
    if (std::u16string_view(p) == name || folded(p) != folded(name)) continue;
    return DeleteStamp(sheet->printer, p, sheet->model) == kStampOk;
  }
  return true;
}

// Keeps the dialog open with the focus on the name.
INT_PTR RefuseSave(HWND page) {
  // The returned 1 is what keeps the dialog open, so each refused save has to end with this call
  // and not with 0.
  FocusRefusedEntry(GetDlgItem(page, kNameEdit));
  return 1;
}

// OK stores the watermark under its name: a new name at once, a taken one
// after asking (unless an edited watermark keeps its own name); a full
// store refuses.
INT_PTR SaveWatermarkOnOk(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  if (message != kMsgSubDialogOk) return PushButtonControlProc(event, message, wParam, lParam, item, extra);
  // ChooseWatermarkColourHook sends this same message to all rows just to have entries checked.
  // The mode tells that apart from OK; without the test, opening the colour dialog would store the
  // watermark.
  if (EventGetMode(event) != static_cast<std::int32_t>(ButtonActionCode::kSubDialogOk)) return 0;
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  EventGetSettings(event, &settings, &priv);
  const auto read = SettingsView::OfBlock(settings, priv).Text(DDMID::WatermarkName);
  if (!sheet || !read) return 0;
  const std::u16string name(*read);
  const UINT caption = vorlres::id(StringId::kMessageCaption);
  switch (CanAddStamp(sheet->printer, name.c_str(), sheet->model)) {
    case kStampOk:
      break;
    case kStampNameTaken: {
      std::uint8_t* initial = nullptr;
      std::uint8_t* initial_priv = nullptr;
      // The initial settings hold the name the Edit dialog began with. Editing "Draft" and keeping
      // that name overwrites it without a question, but renaming it to a stored "Copy" asks first.
      // In the New dialog a taken name is always asked about.
      const bool own_name =
          EventGetPageIndex(event) == kEditWatermarkIndex && GetPageInitialSettings(page, &initial, &initial_priv) &&
          SettingsView::OfBlock(initial, initial_priv).Text(DDMID::WatermarkName).value_or(u"") == name;
      if (own_name) break;
      WCHAR text[512] = {};
      const ULONG_PTR args[] = {reinterpret_cast<ULONG_PTR>(name.c_str())};
      if (!FormatResourceString(text, static_cast<int>(std::size(text)), vorlres::id(StringId::kWatermarkNameTaken),
                                args))
        return 0;
      // Anything but OK returns to the dialog with nothing removed or stored, so the user can type
      // another name.
      if (ShowResourceMessageBox(page, static_cast<int>(caption), nullptr, MB_ICONWARNING | MB_OKCANCEL, kGivenText,
                                 text) != IDOK)
        return RefuseSave(page);
      // Runs only after the user has agreed, because it may delete a stored watermark. If the
      // deletion fails, nothing is written.
      if (!RemoveCaseOnlyNamesake(sheet, name)) return RefuseSave(page);
      break;
    }
    case kStampStoreFull:
      (void)ShowResourceMessageBox(page, static_cast<int>(caption), nullptr, MB_ICONWARNING,
                                   vorlres::id(StringId::kStampLimit), nullptr);
      return RefuseSave(page);
    default:
      return 0;
  }
  // A watermark that cannot be stored keeps the dialog open rather than
  // closing as if it had been.
  StampRecord record{};
  // The record is built last, from the settings as they stand now, and its result decides whether
  // the dialog may close.
  if (!BuildStampFromSettings(page, sheet->model, settings, priv, &record) ||
      WriteStamp(sheet->printer, &record, sheet->model) != kStampOk)
    return RefuseSave(page);
  return 0;
}

constexpr ControlOption kName[] = {{DDMID::WatermarkName, kEvalAlways}};
constexpr ControlOption kText[] = {{DDMID::WatermarkText, kEvalAlways}};
constexpr ControlOption kFace[] = {{DDMID::WatermarkFontFace, kEvalAlways}};
constexpr ControlOption kSize[] = {{DDMID::WatermarkFontHeight, kEvalAlways}};
constexpr ControlOption kBold[] = {{DDMID::WatermarkFontWeight, kEvalAlways}};
constexpr ControlOption kItalic[] = {{DDMID::WatermarkFontItalic, kEvalAlways}};
constexpr ControlOption kRepeat[] = {{DDMID::WatermarkRepeat, kEvalAlways}};
constexpr ControlOption kLightened[] = {{DDMID::WatermarkLightColor, kEvalAlways}};
constexpr ControlOption kColourCode[] = {{DDMID::WatermarkColorCode, kEvalAlways}};
constexpr ControlOption kColour[] = {{DDMID::WatermarkColor, kEvalAlways}};
constexpr ControlOption kFrame[] = {{DDMID::WatermarkFrame, kEvalAlways}};
constexpr ControlOption kAngle[] = {{DDMID::WatermarkAngle, kEvalAlways}};
constexpr ControlOption kPosition[] = {{DDMID::WatermarkPosition, kEvalAlways}};

constexpr std::uint8_t kAllChecks = kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset;
// The limits, 32 for the name here and 64 for the text below, are the edit boxes' own;
// KeepTypedText cuts separately to what the setting holds.
constexpr EditDescriptor kNameEditDescriptor{kEditLive | kEditDropZero, 32, nullptr, nullptr, kAllChecks};
// Rows of type kTypeEdit take the address of a pointer to the descriptor, not of the descriptor
// itself, which is why the name, text and angle boxes each have such a cell. The size box is
// reached through its list and needs none.
constexpr const EditDescriptor* kNameEditCell = &kNameEditDescriptor;
constexpr EditDescriptor kTextEditDescriptor{kEditLive | kEditDropZero, 64, nullptr, nullptr, kAllChecks};
constexpr const EditDescriptor* kTextEditCell = &kTextEditDescriptor;
constexpr NumberFormat kWholeNumber{0, 0};
constexpr EditDescriptor kSizeEdit{kEditNumeric | kEditSignRefused, 3, nullptr, &kWholeNumber, kAllChecks};
constexpr NumberFormat kDegrees{0, 1};
constexpr EditDescriptor kAngleEditDescriptor{kEditNumeric | kEditSignAccepted, 4, nullptr, &kDegrees, kAllChecks};
constexpr const EditDescriptor* kAngleEditCell = &kAngleEditDescriptor;
constexpr std::int32_t kConvert = 1;
constexpr TrackBarDescriptor kAngleTrack{15, 15, 1};

constexpr ListDescriptor kFaceList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
// Differs from the face list in being editable: a size can be typed as well as picked, and
// kSizeEdit sets the rules for typing.
constexpr ListDescriptor kSizeList{kListValues, 0, 0, kListStateIcons | kListEditable, &kSizeEdit, nullptr, nullptr};
// The swatch is the row's picture: a state icon in its place would leave
// every square black.
constexpr ListDescriptor kColourList{kListValues, 0, 0, kListColourSwatch, nullptr, nullptr, nullptr};

constexpr std::int32_t kFrameButtonControls[] = {1398, 1373, 1392};
// The counts in this descriptor and in kPositionButtons repeat the array lengths by hand and must
// change together with the arrays.
constexpr ValueButtons kFrameButtons{3, kFrameButtonControls};
constexpr std::int32_t kPositionButtonControls[] = {1437, 1438, 1439, 1440, 1441, 1442, 1443, 1444, 1445};
constexpr ValueButtons kPositionButtons{9, kPositionButtonControls};
// Carries the kSubDialogOk code that SaveWatermarkOnOk compares with the event's mode.
constexpr ButtonAction kSaveAction{ButtonActionCode::kSubDialogOk, nullptr};

// The hook is a parameter because only one of the nine rows should set the labels around the
// buttons.
constexpr ControlItem Position(std::int32_t id, ItemHandler hook) {
  return ControlItem{id, 1, kPosition, kTypeValueButtons, hook, &kPositionButtons, kNone, kNone, nullptr};
}

// Several rows may share a setting: the track bar, the spin control and the edit box all work on
// the angle, and three buttons on the frame. The first row has no control and carries the page's
// own hook. The descriptors are referred to by address, so they must have static storage.
constexpr std::array<ControlItem, 29> kEditorItems = {{
    {kNone, 0, nullptr, kTypeNone, &WatermarkEditorHook, nullptr, kNone, kNone, nullptr},
    {kNameEdit, 1, kName, kTypeEdit, &WatermarkNameHook, &kNameEditCell, kNone, kNone, nullptr},
    {1388, 1, kText, kTypeEdit, &WatermarkTextHook, &kTextEditCell, kNone, kNone, nullptr},
    {1371, 1, kFace, kTypeCombo, &WatermarkFaceHook, &kFaceList, kNone, kNone, nullptr},
    {1390, 1, kSize, kTypeCombo, nullptr, &kSizeList, kNone, kNone, nullptr},
    {1435, 1, kBold, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
    {1436, 1, kItalic, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
    {1405, 1, kRepeat, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
    {1368, 1, kLightened, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
    {1372, 1, kColourCode, kTypeCombo, &WatermarkColourCodeHook, &kColourList, kNone, kNone, nullptr},
    {1424, 1, kColour, kTypePushButton, &ChooseWatermarkColourHook, nullptr, kNone, kNone, nullptr},
    {1398, 1, kFrame, kTypeValueButtons, nullptr, &kFrameButtons, kNone, kNone, nullptr},
    {1373, 1, kFrame, kTypeValueButtons, nullptr, &kFrameButtons, kNone, kNone, nullptr},
    {1392, 1, kFrame, kTypeValueButtons, nullptr, &kFrameButtons, kNone, kNone, nullptr},
    {1383, 1, kAngle, kTypeTrackBar, nullptr, &kAngleTrack, kNone, kNone, nullptr},
    {1399, 1, kAngle, kTypeSpin, nullptr, &kConvert, kNone, kNone, nullptr},
    {1397, 1, kAngle, kTypeEdit, nullptr, &kAngleEditCell, kNone, kNone, nullptr},
    Position(1437, &PositionButtonsHook),
    Position(1438, nullptr),
    Position(1439, nullptr),
    Position(1440, nullptr),
    Position(1441, nullptr),
    Position(1442, nullptr),
    Position(1443, nullptr),
    Position(1444, nullptr),
    Position(1445, nullptr),
    {1408, 0, nullptr, kTypePushButton, &SaveWatermarkOnOk, &kSaveAction, kNone, kNone, nullptr},
    {kResetButton, 0, nullptr, kTypePushButton, &ResetWatermarkAttributesHook, nullptr, kNone, kNone, nullptr},
    {kEditorPreview, 0, nullptr, kTypeNone, &WatermarkPreviewHook, nullptr, kNone, kNone, nullptr},
}};
static_assert(kEditorItems.size() == 29);

}  // namespace

// One table serves both dialogs, so a row added here appears in New and in Edit; what differs
// between them is decided in the hooks.
FeatureSlot kWatermarkEditorSlot{kEditorItems.data(), kEditorItems.size(), 0, nullptr, nullptr, 0};

// This index is what makes InitWatermarkEditor load the default stamp and the reset button return
// to it.
INT_PTR CALLBACK NewWatermarkDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kNewWatermarkIndex, kModalDialog>(page, message, wParam, lParam);
}

// With this index the document's watermark is kept at the opening, reset goes to the built-in
// stamp of the current name, and saving under the unchanged name asks nothing.
INT_PTR CALLBACK EditWatermarkDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kEditWatermarkIndex, kModalDialog>(page, message, wParam, lParam);
}

}  // namespace vorlui
