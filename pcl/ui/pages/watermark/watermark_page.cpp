// The watermark page: the list of the user's watermarks (choosing one loads
// it into the document), deleting a stored one, the switch that prints it
// and the preview.
#include "pages/watermark/watermark_page.h"

#include <array>
#include <algorithm>
#include <new>
#include <vector>
#include <string>

#include "controls/control_event.h"
#include "controls/button_actions.h"
#include "controls/control_types.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "core/utilities/font_lists.h"
#include "core/utilities/ui_text.h"
#include "pages/shared/page_hooks.h"
#include "pages/watermark/annotation_dialog.h"
#include "pages/watermark/stamp_settings.h"
#include "pages/watermark/watermark_editor.h"
#include "pages/watermark/watermark_preview.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/stamps/stamps_store.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::StringId;

// Runs the watermark page from a table of controls, whose hooks handle the buttons, the name list
// and the preview, and from a few message rows that stand in for the standard ones.
// WatermarkPageProc looks up the row for a message, swaps in this page's handler where there is
// one and dispatches it. The hooks write a chosen or cleared stamp into the settings block of the
// event and report the changed ids back through that event. Hooks and rows share the SheetState:
// its printer and model locate the stored stamps, and its font table exists from activation until
// the page is left, applied or reset.
constexpr std::int32_t kNameList = 1361;
constexpr std::int32_t kEditButton = 1359;
constexpr std::int32_t kHiddenButton = 1547;

// Adds to the ids the event already carries, so the caller sets the change flag first, or relies
// on the list control having set it.
void AppendWatermarkChangeIds(ControlEvent* event) {
  (void)EventAppendChangedItems(event, kWatermarkChangeIds.data(), static_cast<std::int32_t>(kWatermarkChangeIds.size()));
}

// The list of names made again after the store changed.
void RebuildWatermarkList(HWND page, ControlEvent* event, const ControlItem* item) {
  // Any result but 1 leaves the event untouched, so no change is reported for a list that was not
  // rebuilt.
  if (RebuildSettingValueList(page, kWatermarkPageIndex, DDMID::WatermarkNameList) != 1) return;
  EventSetChange(event, 1, nullptr, item);
  // The name goes along with its list, because the list is made again after the chosen name itself
  // may have changed or been cleared.
  const std::uint16_t ids[] = {vorl::to_u16(DDMID::WatermarkName), vorl::to_u16(DDMID::WatermarkNameList)};
  (void)EventAppendChangedItems(event, ids, 2);
}

// Choosing a name loads its stored watermark; a double click edits it.
INT_PTR WatermarkListHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  HWND page = EventGetPage(event);
  // The click on Edit is posted, not sent, so the list box finishes its own double click before
  // the modal editor opens. With the Edit button disabled the double click does nothing, as a
  // click on the button would.
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK) {
    if (IsWindowEnabled(GetDlgItem(page, kEditButton))) PostMessageW(page, WM_COMMAND, kEditButton, 0);
    return 0;
  }
  // The standard handling has to run first: the code below depends on the change flag and on the
  // chosen name that are in the event and its settings afterwards.
  const INT_PTR result = ListControlProc(event, message, wParam, lParam, item, extra);
  // Both ways of choosing count, the list's notification and a key press; without a change flag
  // the stamp is not loaded again.
  if (EventGetChangeFlag(event) && (message == WM_COMMAND || message == WM_VKEYTOITEM)) {
    std::uint8_t* settings = nullptr;
    std::uint8_t* priv = nullptr;
    EventGetSettings(event, &settings, &priv);
    const auto name = SettingsView::OfBlock(settings, priv).Text(DDMID::WatermarkName);
    if (name) {
      // Copied because ApplyStampToSettings gets the same settings block to write to that the name
      // was read from.
      const std::u16string chosen(*name);
      (void)ApplyStampToSettings(chosen.c_str(), page, ChosenStampMode(chosen.c_str()), EventGetModel(event),
                                 settings, priv);
      AppendWatermarkChangeIds(event);
    }
  }
  return result;
}

// Deletes the chosen stored watermark after asking; built-in ones stay.
INT_PTR DeleteWatermarkHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra) {
  // Only the click is special; every other message keeps the behaviour of a plain push button.
  if (message != WM_COMMAND) return PushButtonControlProc(event, message, wParam, lParam, item, extra);
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  EventGetSettings(event, &settings, &priv);
  const auto read = SettingsView::OfBlock(settings, priv).Text(DDMID::WatermarkName);
  if (!sheet || !read) return 0;
  const std::u16string name(*read);
  // Asked before the prompt, so the user is not questioned about a name that the store does not
  // report as present.
  if (StampExists(sheet->printer, name.c_str(), sheet->model) != kStampOk) return 0;
  WCHAR text[512] = {};
  const ULONG_PTR args[] = {reinterpret_cast<ULONG_PTR>(name.c_str())};
  if (!FormatResourceString(text, static_cast<int>(std::size(text)), vorlres::id(StringId::kDeleteWatermark), args))
    return 0;
  // Anything but OK ends here, which covers Cancel and also a box that could not be shown, since
  // that returns 0.
  if (ShowResourceMessageBox(page, vorlres::id(StringId::kMessageCaption), nullptr, MB_ICONWARNING | MB_OKCANCEL,
                             kGivenText, text) != IDOK)
    return 0;
  // The store comes first and the settings second: if the stamp cannot be deleted, the document
  // keeps its watermark. The null name with kStampCleared then takes the deleted stamp out of the
  // settings, and the list is rebuilt last so that it reads the store without it.
  if (DeleteStamp(sheet->printer, name.c_str(), sheet->model) != kStampOk) return 0;
  if (ApplyStampToSettings(nullptr, page, kStampCleared, EventGetModel(event), settings, priv) != kStampApplied)
    return 0;
  RebuildWatermarkList(page, event, item);
  SetFocus(GetDlgItem(page, kNameList));
  return 0;
}

// New and Edit open the editor; the list shows what it stored.
INT_PTR NewEditWatermarkHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra) {
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  // Set before the button's own handling, because that call runs the modal editor and returns only
  // after it has closed.
  if (message == WM_COMMAND) SetSheetEditedFlag(sheet, 1);
  const INT_PTR result = PushButtonControlProc(event, message, wParam, lParam, item, extra);
  if (message == WM_COMMAND) {
    // The sheet owns this name as an array. It is freed once the editor has closed and set to null
    // at once, so nothing can read or free it a second time.
    if (sheet) {
      delete[] sheet->new_watermark_name;
      sheet->new_watermark_name = nullptr;
    }
    // Runs after every click, whether the editor was confirmed or cancelled.
    RebuildWatermarkList(page, event, item);
  }
  return result;
}

INT_PTR AnnotationButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra) {
  // As with New and Edit, the flag is set before the modal dialog opens. No list is rebuilt
  // afterwards, since the hook leaves the stored watermarks alone.
  if (message == WM_COMMAND) SetSheetEditedFlag(GetSheetState(EventGetPage(event)), 1);
  return PushButtonControlProc(event, message, wParam, lParam, item, extra);
}

// Each of these arrays holds one entry, and the rows of kWatermarkItems repeat that length as
// their count of 1; an array that grows needs its row changed too.
constexpr ControlOption kFirstPageOnly[] = {{DDMID::WatermarkFirstPageOnly, kEvalAlways}};
constexpr ControlOption kNameListOption[] = {{DDMID::WatermarkNameList, kEvalAlways}};
constexpr ControlOption kDeleteOption[] = {{DDMID::StampCheck, 0}};
constexpr ControlOption kNewOption[] = {{DDMID::StampAdd, 0}};
constexpr ControlOption kEditOption[] = {{DDMID::StampChoose, 0}};

// New and Edit share one dialog template and differ in the dialog procedure and the page index,
// which keep the two uses apart.
constexpr SubPageDescriptor kNewDialog{vorlres::id(vorlres::DialogId::kWatermarkEditor), NewWatermarkDialogProc,
                                       kNewWatermarkIndex, kNone, DDMID::None};
constexpr SubPageDescriptor kEditDialog{vorlres::id(vorlres::DialogId::kWatermarkEditor), EditWatermarkDialogProc,
                                        kEditWatermarkIndex, kNone, DDMID::None};
constexpr SubDialogAction kOpenNew{&kNewDialog, 1, DDMID::StampAdd};
constexpr SubDialogAction kOpenEdit{&kEditDialog, 1, DDMID::StampChoose};
constexpr ButtonAction kNewAction{ButtonActionCode::kModalDialog, &kOpenNew};
constexpr ButtonAction kEditAction{ButtonActionCode::kModalDialog, &kOpenEdit};
constexpr SubPageDescriptor kAnnotationDialog{vorlres::id(vorlres::DialogId::kAnnotationDialog), AnnotationDialogProc,
                                              kAnnotationIndex, kNone, DDMID::None};
constexpr SubDialogAction kOpenAnnotation{&kAnnotationDialog, 0, DDMID::AnnotationDialog};
constexpr ButtonAction kAnnotationAction{ButtonActionCode::kModalDialog, &kOpenAnnotation};
constexpr ControlOption kAnnotationOption[] = {{DDMID::AnnotationDialog, 0}};
constexpr ControlOption kTextOption[] = {{DDMID::WatermarkText, 0}};
constexpr ListDescriptor kNameListDescriptor{kListValues, 0, 0, 0, nullptr, nullptr, nullptr};

// The size is part of the type: a row removed without lowering the 9 would leave a zeroed item
// that the slot still counts. The row without a control id ties WatermarkText to the page although
// no control here shows it.
constexpr std::array<ControlItem, 9> kWatermarkItems = {{
    {kNameList, 1, kNameListOption, kTypeList, &WatermarkListHook, &kNameListDescriptor, kNone, kNone, nullptr},
    {1358, 1, kNewOption, kTypePushButton, &NewEditWatermarkHook, &kNewAction, kNone, kNone, nullptr},
    {kEditButton, 1, kEditOption, kTypePushButton, &NewEditWatermarkHook, &kEditAction, kNone, kNone, nullptr},
    {1360, 1, kDeleteOption, kTypePushButton, &DeleteWatermarkHook, nullptr, kNone, kNone, nullptr},
    {1362, 1, kFirstPageOnly, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
    {kNone, 1, kTextOption, kTypeNone, nullptr, nullptr, kNone, kNone, nullptr},
    {kPagePreview, 0, nullptr, kTypeNone, &WatermarkPreviewHook, nullptr, kNone, kNone, nullptr},
    {1091, 1, kAnnotationOption, kTypePushButton, &AnnotationButtonHook, &kAnnotationAction, kNone, kNone, nullptr},
    {kHiddenButton, 0, nullptr, kTypePushButton, nullptr, nullptr, kNone, kNone, nullptr},
}};
static_assert(kWatermarkItems.size() == 9);

// The page's own first steps: the hidden button, and the document's
// watermark checked against the store.
INT_PTR OnWatermarkPageInit(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                            RouteContext* route) {
  if (message != WM_INITDIALOG) return 1;
  // The standard initialisation comes first, as the steps after it work on the page it has set up.
  // Its result is what the row returns, whatever the check of the stored watermark finds.
  const INT_PTR result = OnPropertyPageInitDialog(page, message, wParam, lParam, index, route);
  SetControlState(GetDlgItem(page, kHiddenButton), 6);
  (void)CheckStoredWatermark(page);
  return result;
}


// The faces the watermark and annotation offer: the screen's TrueType
// families, then the printer's resident fonts of other names; names that
// begin with "@" (turned faces) are left out. The TrueType fonts become the
// sheet's font table.
int BuildWatermarkFontLists(HWND page) {
  SheetState* sheet = GetSheetState(page);
  if (!sheet) return 0;
  FontList* fonts = BuildFontList(sheet->model);
  if (!fonts) return 0;
  std::vector<LOGFONTW> table;
  // These pointers refer to strings inside the font list, so that list must not be freed before
  // both value lists have been made.
  std::vector<const WCHAR*> names;
  for (const FontListNode& node : fonts->fonts) {
    if (node.face.empty() || node.face[0] == u'@') continue;
    table.push_back(node.font);
    names.push_back(node.face.c_str());
  }
  // Marks where the TrueType names end. Device names are compared with that part only and exactly:
  // with Arial among the families, a resident Arial is dropped and a resident font of another name
  // is appended.
  const std::size_t truetype = names.size();
  for (const std::u16string& name : fonts->device_names) {
    if (name.empty() || name[0] == u'@') continue;
    bool listed = false;
    for (std::size_t i = 0; i < truetype && !listed; ++i) listed = name == names[i];
    if (!listed) names.push_back(name.c_str());
  }
  delete[] sheet->watermark_fonts;
  // One element more than needed, so the table is not null even with no TrueType font at all. A
  // non-null table is the sign that the lists exist, which activation and release both test.
  sheet->watermark_fonts = new (std::nothrow) LOGFONTW[table.size() + 1];
  sheet->watermark_font_count = sheet->watermark_fonts ? static_cast<std::int32_t>(table.size()) : 0;
  if (sheet->watermark_fonts) std::copy(table.begin(), table.end(), sheet->watermark_fonts);
  const auto count = static_cast<std::int16_t>(names.size());
  OptionList* list = nullptr;
  const bool made =
      sheet->watermark_fonts &&
      AcquireValueList(page, GetResourceInstance(), sheet->model, DDMID::WatermarkFontFace, count, names.data(), &list) ==
          0 &&
      AcquireValueList(page, GetResourceInstance(), sheet->model, DDMID::AnnotationFontFace, count, names.data(),
                       &list) == 0;
  // The names are no longer needed here, whether the lists were made or not.
  FreeFontList(fonts);
  // Back to the null table, so the next activation tries again instead of taking the lists as
  // made.
  if (!made) {
    delete[] sheet->watermark_fonts;
    sheet->watermark_fonts = nullptr;
    sheet->watermark_font_count = 0;
  }
  return made ? 1 : 0;
}

int ReleaseWatermarkFontLists(HWND page) {
  SheetState* sheet = GetSheetState(page);
  // A null table means there is nothing to release, so a second call, say on reset after the page
  // was already left, does no harm.
  if (!sheet || !sheet->watermark_fonts) return 0;
  for (DDMID id : {DDMID::WatermarkFontFace, DDMID::AnnotationFontFace}) {
    (void)ReleaseValueList(page, id);
    (void)FreeStateRecordById(page, id);
  }
  delete[] sheet->watermark_fonts;
  sheet->watermark_fonts = nullptr;
  sheet->watermark_font_count = 0;
  return 1;
}

INT_PTR OnWatermarkPageSetActive(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                                 RouteContext* route) {
  if (!IsNotify(message, lParam, PSN_SETACTIVE)) return 1;
  // A page activated again keeps the lists it made.
  const SheetState* sheet = GetSheetState(page);
  // Built before the standard activation, so the font faces are there when it runs. A failure is
  // not passed on and the page is activated all the same.
  if (sheet && !sheet->watermark_fonts) (void)BuildWatermarkFontLists(page);
  return OnPageSetActive(page, message, wParam, lParam, index, route);
}

// The standard row of `code`; the font lists go once the page is left.
template <UINT kCode, RowHandler kStandard>
INT_PTR ReleasingRow(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  if (!IsNotify(message, lParam, kCode)) return 1;
  const INT_PTR result = kStandard(page, message, wParam, lParam, index, route);
  // A result other than 0 keeps the lists, because a page that refuses to be left stays in use and
  // still needs them.
  if (result == 0) (void)ReleaseWatermarkFontLists(page);
  return result;
}

INT_PTR OnWatermarkPageReset(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                             RouteContext* route) {
  // Unlike ReleasingRow, this frees the lists whatever the standard row returns, since a cancelled
  // sheet cannot be held open.
  if (!IsNotify(message, lParam, PSN_RESET)) return 1;
  const INT_PTR result = OnPageReset(page, message, wParam, lParam, index, route);
  (void)ReleaseWatermarkFontLists(page);
  return result;
}

}  // namespace

// Points into the constant table above, which lives as long as the program.
FeatureSlot kWatermarkPageSlot{kWatermarkItems.data(), kWatermarkItems.size(), 0, nullptr, nullptr, 0};

INT_PTR CALLBACK WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  RowHandler handler = nullptr;
  int row = 0;
  // FALSE tells the dialog manager that the message was not handled here.
  if (!FindPageMessageHandler(message, wParam, lParam, kSheetPage, &handler, &row)) return FALSE;
  // Each call gets the row that was found and the row it replaces; the handler that remains after
  // all five is the one dispatched. If one of them fails, the message is dropped instead of going
  // to a half-chosen handler.
  if (!OverridePageRowHandler(&OnWatermarkPageInit, kRowInitDialog, &handler, row) ||
      !OverridePageRowHandler(&OnWatermarkPageSetActive, kRowSetActive, &handler, row) ||
      !OverridePageRowHandler(&ReleasingRow<PSN_KILLACTIVE, &OnPageKillActive>, kRowKillActive, &handler, row) ||
      !OverridePageRowHandler(&OnWatermarkPageReset, kRowReset, &handler, row) ||
      !OverridePageRowHandler(&ReleasingRow<PSN_APPLY, &OnPageApply>, kRowApply, &handler, row))
    return 0;
  return DispatchPageMessage(page, message, wParam, lParam, kWatermarkPageIndex, kSheetPage, handler);
}

}  // namespace vorlui
