// The paper margins page: its control table, its hooks and its apply.
#include "pages/margins/margin_page.h"

#include <cstring>
#include <memory>
#include <new>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/conflict_notices.h"
#include "controls/edit_boxes.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/button_actions.h"
#include "controls/margin_checks.h"
#include "controls/open_checks.h"
#include "core/handover/settings_handover.h"
#include "core/utilities/ui_text.h"
#include "drivershared/last_error.h"
#include "pages/shared/page_hooks.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/constraints/paper_size_checks.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/stores/paper_margins.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::StringId;

// Lets the user edit a copy of each paper's margins and writes the copy to a store on apply.
// MarginPageHook builds the copy at WM_INITDIALOG and hangs it on the sheet's margin_edit, where
// the other hooks find it through StateOf. The edit and spin hooks check a new value against the
// paper before it enters the copy, and the boxes are refilled from the copy by way of the margin
// settings. MarginPageApply has to write the copy before the ordinary apply runs, because
// MarginPageHook frees it on PSN_APPLY. Arrays here are in page order and are reordered at the
// calls that read or write the stores.
constexpr DDMID kLeft = DDMID::MarginLeft;
constexpr DDMID kRight = DDMID::MarginRight;
constexpr DDMID kTop = DDMID::MarginTop;
constexpr DDMID kBottom = DDMID::MarginBottom;
// Page order: left, top, right, bottom.
constexpr DDMID kEdgeSettings[4] = {kLeft, kTop, kRight, kBottom};

// The stores and the common library take the caller's order: top, bottom,
// right, left.
std::array<std::int32_t, 4> PageToCaller(const std::array<std::int32_t, 4>& page) {
  // Page order {10, 20, 30, 40}, which is left 10, top 20, right 30, bottom 40, becomes {20, 40,
  // 30, 10}. CallerToPage must stay the exact inverse, or margins change edges between loading and
  // saving.
  return {page[1], page[3], page[2], page[0]};
}
std::array<std::int32_t, 4> CallerToPage(const std::int32_t* caller) {
  // The way back: {20, 40, 30, 10} gives {10, 20, 30, 40} again.
  return {caller[3], caller[0], caller[2], caller[1]};
}

// The sheet's pointer to the record carries a plain function as its deleter; this is the function
// BuildMarginEditState hands over with it.
void DeleteMarginEditState(MarginEditState* state) { delete state; }

// Null for a null event, a page without a sheet, and a page whose record is not built yet or was
// already freed by an apply or a reset. Callers must test the result before use.
MarginEditState* StateOf(const ControlEvent* event) {
  SheetState* sheet = event ? GetSheetState(event->page) : nullptr;
  return sheet ? sheet->margin_edit.get() : nullptr;
}

// Does nothing when there is no sheet, and resetting an empty pointer is harmless, so it may be
// called before the first build and more than once.
void FreeMarginEditState(const ControlEvent* event) {
  if (SheetState* sheet = event ? GetSheetState(event->page) : nullptr) sheet->margin_edit.reset();
}

// The fallback is what the caller gets when the settings hold no number for the id, so each caller
// picks one that leads to its harmless case.
std::int32_t ReadNumber(const ControlEvent* event, DDMID id, std::int32_t fallback) {
  return EventSettingsView(event).Int(id).value_or(fallback);
}

// Exactly 1 counts as switched on. A missing setting reads as 0 and leaves the boxes read-only.
bool PerPaper(const ControlEvent* event) { return ReadNumber(event, DDMID::PaperMarginsInUse, 0) == 1; }

// The entry of the paper setting 1824 names, or null.
PaperMarginItem* CurrentEntry(std::vector<PaperMarginItem>& items, const ControlEvent* event) {
  // Without a paper setting the fallback -1 narrows to 65535, so the search finds nothing unless a
  // paper has that very id. The pointer returned points into the vector and is good until the
  // vector grows or is destroyed.
  const auto paper = static_cast<std::uint16_t>(ReadNumber(event, DDMID::MarginPaper, -1));
  for (PaperMarginItem& item : items)
    if (item.paper == paper) return &item;
  return nullptr;
}

// ---------------------------------------------------------------- building

bool LoadModelMargins(ModelContext* model, std::uint16_t paper, int orientation, PaperMarginItem& out) {
  // Leaves out untouched unless each step succeeds, so a false answer never comes with half a set
  // of margins.
  ModelRecordPtr record;
  if (FindModelRecord(false, model->model, model->base, ModelRecordKind::kPaper, paper, 0, record) != kPclOk)
    return false;
  ModelSize first{}, second{};  // {left, bottom}, {right, top}
  if (GetPaperRecordMargins(record.get(), first, second) != kPclOk) return false;
  // The two sizes flatten to left, bottom, right, top, which is neither page order nor the
  // caller's order. TransformMarginOrder turns them into the caller's order for the given
  // orientation, and CallerToPage then into page order.
  std::int32_t stored[4] = {first.width, first.height, second.width, second.height};
  std::int32_t caller[4] = {};
  if (TransformMarginOrder(kMarginToCaller, orientation, stored, caller) != kMarginOk) return false;
  out.paper = paper;
  out.margins = CallerToPage(caller);
  return true;
}

// Declared ahead because the control table needs the addresses of the hooks while the hooks need
// rows of the table; the definition follows the table. BuddyOf is declared early for the same
// reason.
const ControlItem* LeftEditItem();

// The record of the page: 1; 0 when anything is missing (the page then
// fails to build).
int BuildMarginEditState(ControlEvent* event) {
  SheetState* sheet = GetSheetState(event->page);
  if (!sheet) return 0;
  const int orientation = ReadNumber(event, DDMID::Orientation, 0);
  // The record stays in this local pointer until it is complete, so each early return 0 frees it
  // and leaves the sheet without one.
  std::unique_ptr<MarginEditState> state(new (std::nothrow) MarginEditState);
  if (!state) return 0;
  std::int32_t low = 0, high = 0;
  // One range, that of the left box, is used for the four edges. CheckMarginsAsTyped takes its
  // range from the left margin too, so the two must be changed together.
  if (!GetItemValueRange(event, LeftEditItem(), &low, &high)) return 0;
  state->lower.fill(low);
  state->upper.fill(high);
  std::int32_t defaults[4] = {};
  if (GetDefaultPaperMargins(defaults, orientation) != kMarginOk) return 0;
  state->defaults = CallerToPage(defaults);
  state->registry_path = sheet->registry_path;
  // The page shows the margins of the store its apply writes: the user's,
  // seeded with the administrator's machine-wide ones, in a user's sheet.
  // Read from the other store, the margins the job printed so far would be
  // overwritten by another store's, unseen.
  const int user_store = MarginsGoToUserStore(event, sheet) ? 1 : 0;
  const OptionList* papers = FindValueList(event->page, DDMID::MarginPaper);
  if (!papers || papers->count < 0) return 0;
  // Loaded once and passed to each lookup of the loop below. From here to FreePaperMarginArray
  // there must be no return, or the array would leak; a failed lookup therefore ends the loop
  // through ok.
  PaperMarginArray* array = LoadPaperMarginArray(sheet->printer);
  if (!array) return 0;
  bool ok = true;
  for (std::int32_t i = 0; ok && i < papers->count; ++i) {
    const std::uint16_t paper = OptionEntryCode(papers->entries[i]);
    std::int32_t caller[4] = {};
    ok = LookupPaperMargins(sheet->printer, paper, caller, state->registry_path.c_str(), array, user_store,
                            orientation) == kMarginOk;
    // Entries go in by list order, one per row, so edited[i] is the paper of list row i.
    // MarginPaperListHook uses that index as the row to select. An entry pushed after a failed
    // lookup does no harm, since the whole record is then dropped.
    state->edited.push_back({paper, CallerToPage(caller)});
    PaperMarginItem own;
    // A paper whose margins the model cannot give gets no entry here. That does not fail the page:
    // MarginEditHook then finds no entry and shows 0. The model list may thus be shorter than the
    // edited one and must be searched by paper, not by row.
    if (LoadModelMargins(sheet->model, paper, orientation, own)) state->model.push_back(own);
  }
  FreePaperMarginArray(array);
  if (!ok) return 0;
  // Ownership passes to the sheet as the last step, with the deleter that goes with the pointer.
  sheet->margin_edit = std::unique_ptr<MarginEditState, void (*)(MarginEditState*)>(state.release(),
                                                                                     &DeleteMarginEditState);
  return 1;
}

// The labels that name the unit beside the boxes; the 0 ends the list.
constexpr std::int32_t kUnitLabels[] = {1668, 1678, 1683, 1688, 0};

void WriteUnitLabels(const ControlEvent* event) {
  const SheetState* sheet = GetSheetState(event->page);
  SetUnitLabels(event->page, sheet ? sheet->display_unit : 0, kUnitLabels);
}

// ---------------------------------------------------------------- hooks

INT_PTR MarginPageHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem*, const void*) {
  // The old record goes first, so that a build that fails leaves no record of an earlier one
  // behind for the other hooks to work on.
  if (message == WM_INITDIALOG) {
    FreeMarginEditState(event);
    if (!BuildMarginEditState(event)) return 0;
    WriteUnitLabels(event);
    return 1;
  }
  // The display unit belongs to the sheet and not to this page, so the labels are written again
  // each time the page becomes active.
  if (IsNotify(message, lParam, PSN_SETACTIVE)) WriteUnitLabels(event);
  // From here on StateOf gives null, and the edit and spin hooks hand their messages straight to
  // the next handler.
  if (IsNotify(message, lParam, PSN_APPLY) || IsNotify(message, lParam, PSN_RESET)) FreeMarginEditState(event);
  return 0;
}

INT_PTR MarginPaperListHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra) {
  // The next handler runs first and its answer is returned in any case; the selection below is
  // made on the list as that handler leaves it.
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  MarginEditState* state = StateOf(event);
  if (!state || !IsNotify(message, lParam, PSN_SETACTIVE)) return result;
  const std::int32_t paper = ReadNumber(event, DDMID::PaperSize, -1);
  // Each time the page becomes active the list moves to the document's paper. If that paper is not
  // among the rows, the selection stays as it was.
  for (std::size_t row = 0; row < state->edited.size(); ++row) {
    if (state->edited[row].paper != paper) continue;
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the choice would not reach the settings by itself.
    // MarginPaper is written as well, because CurrentEntry looks up the edited margins by it.
    SendDlgItemMessageW(event->page, item->control_id, LB_SETCURSEL, row, 0);
    if (EventSettingsView(event).SetNumber(DDMID::MarginPaper, paper) == SettingStatus::Ok)
      SyncItemSelection(event, item);
    break;
  }
  return result;
}

// Writes a bound the way the boxes show it: the decimals and the value must both belong to the
// sheet's unit, so an inch sheet (unit 1) has its tenths of a millimetre converted before
// formatting. If no number of decimals is known, one is used.
std::u16string BoundText(const ControlEvent* event, DDMID id, std::int32_t value) {
  const SheetState* sheet = GetSheetState(event->page);
  const int unit = sheet ? sheet->display_unit : 0;
  int decimals = 1;
  if (!GetValueDecimals(id, unit, decimals)) decimals = 1;
  if (unit == 1) value = ConvertMetricToInchValue(value, id);
  return FormatFixedPointText(decimals, value < 0, kFixedPointText, value);
}

void ShowMarginRangeMessage(ControlEvent* event, DDMID id, std::int32_t low, std::int32_t high) {
  const SettingsContext context{event->model, EventSettingsView(event)};
  const std::u16string name = BuildConflictText(context, id, nullptr);
  const std::u16string lower = BoundText(event, id, low);
  const std::u16string upper = BoundText(event, id, high);
  // The array holds bare pointers into the three strings above, which must therefore stay alive
  // until the text is formatted.
  const ULONG_PTR args[3] = {reinterpret_cast<ULONG_PTR>(name.c_str()), reinterpret_cast<ULONG_PTR>(lower.c_str()),
                             reinterpret_cast<ULONG_PTR>(upper.c_str())};
  WCHAR text[512] = {};
  // If the text cannot be built, no box appears; the caller has already put the old value back by
  // then.
  if (FormatResourceString(text, 512, vorlres::id(StringId::kRangeWarning), args) != 1) return;
  (void)ShowResourceMessageBox(event->page, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                               MB_ICONWARNING, kGivenText, text);
}

void ShowDoesNotFitMessage(const ControlEvent* event) {
  (void)ShowResourceMessageBox(event->page, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                               MB_ICONWARNING, static_cast<int>(vorlres::id(StringId::kMarginsDoNotFit)), nullptr);
}

// Shows the box's setting from the record again.
void RefreshEntry(ControlEvent* event, const ControlItem* item) { SyncItemSelection(event, item); }

// Takes the box's value into the edited margins: 1 taken (or nothing to
// take), 0 refused (the box shows its old value and the user was told why).
int CommitMarginEdit(ControlEvent* event, const ControlItem* item) {
  // Works in the order read, convert, check, store. The entry changes after both checks have
  // passed, so a refused value never reaches the edited margins or the apply.
  MarginEditState* state = StateOf(event);
  HWND box = GetDlgItem(event->page, item->control_id);
  const EditDescriptor* descriptor = GetEditDescriptor(item);
  if (!state || !box || !descriptor) return 0;
  // A disabled box has nothing the user could have typed. Answering 1 keeps it from blocking the
  // way off the page.
  if (!IsWindowEnabled(box)) return 1;
  PaperMarginItem* entry = CurrentEntry(state->edited, event);
  const DDMID id = item->options[0].id;
  const int edge = MarginEdge(id);
  if (!entry || edge < 0) return 0;
  std::int32_t value = 0;
  std::u16string unused;
  if (ReadEditValue(event, item, &value, &unused, descriptor, true) == kEditError) return 0;
  // The text is in the unit on display, while the bounds and margins are tenths of a millimetre,
  // so the conversion has to come before the range check.
  if (descriptor->flags & kEditFollowsUnit) {
    EditFormat format{descriptor->flags, 0};
    ConvertEditValueUnits(event->page, kUnitsToStored, id, value, &value, &format);
  }
  // Both bounds are themselves allowed. The fit on the paper is checked for a value in range
  // alone, and that check gets the paper's other margins through the entry.
  const bool in_range = value >= state->lower[edge] && value <= state->upper[edge];
  int fits = 0;
  if (in_range) {
    fits = CheckMarginEntry(event, entry->margins.data(), entry->paper, edge, value, kMarginEdited);
    if (fits == kMarginsFit) {
      // The entry must hold the value before the refresh, because MarginEditHook copies the entry
      // into the setting whenever the box is shown again; an old entry would undo the edit.
      entry->margins[edge] = value;
      if (EventSettingsView(event).SetNumber(id, value) != SettingStatus::Ok) return 0;
      RefreshEntry(event, item);
      return 1;
    }
  }
  // The old value goes back before any message. A message box takes the focus, and if the edit box
  // still has it, EN_KILLFOCUS runs this method again; the box must then hold a value that passes,
  // or messages would pile up.
  WriteEditValue(event, item, descriptor);
  // A check that ends in anything but these two refusals, such as kMarginCheckFailed, puts the old
  // value back without a message.
  if (!in_range)
    ShowMarginRangeMessage(event, id, state->lower[edge], state->upper[edge]);
  else if (fits == kMarginsDoNotFit)
    ShowDoesNotFitMessage(event);
  RefreshEntry(event, item);
  FocusRefusedEntry(box);
  return 0;
}

INT_PTR MarginEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra) {
  MarginEditState* state = StateOf(event);
  if (!state || !item) return RunNextHandler(event, message, wParam, lParam, item, extra);
  const DDMID id = item->options[0].id;
  // Used as an index below without a test for -1. That holds because the table gives this hook to
  // rows of the four margin settings alone; a row with another setting would read outside the
  // array.
  const int edge = MarginEdge(id);
  const bool per_paper = PerPaper(event);
  if (IsShowMessage(message, lParam)) {
    // With margins per paper on, the edited margin is shown. With them off it is the model's own
    // margin, or 0 when FullPageArea is 1. For a model margin of 42 and an edited one of 60 the
    // box shows 60, 42 and 0 in these cases. A paper without an entry shows 0 too.
    std::int32_t shown = 0;
    if (per_paper) {
      if (const PaperMarginItem* entry = CurrentEntry(state->edited, event)) shown = entry->margins[edge];
    } else if (ReadNumber(event, DDMID::FullPageArea, 0) != 1) {
      if (const PaperMarginItem* entry = CurrentEntry(state->model, event)) shown = entry->margins[edge];
    }
    // The boxes show the paper's margins; the settings only carry them.
    (void)EventSettingsView(event).SetNumber(id, shown);
    // The setting is written first, then the control's selection follows it, and then the next
    // handler shows the box. In another order the box would show the margin of the paper chosen
    // before.
    SyncItemSelection(event, item);
    const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
    HWND box = GetDlgItem(event->page, item->control_id);
    // Read-only instead of disabled: the user can still select and copy the margins when they
    // cannot be edited. The state is set after the next handler so that it is the last one given.
    EnableWindow(box, TRUE);
    SendMessageW(box, EM_SETREADONLY, per_paper ? FALSE : TRUE, 0);
    return result;
  }
  const bool kill_focus = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS;
  const bool leaving = IsNotify(message, lParam, PSN_KILLACTIVE);
  if (kill_focus || leaving || message == kMsgSubDialogOk) {
    // Read-only boxes have nothing to take, so no check may hold the user here. Leaving the page
    // still drops the cached text.
    if (!per_paper) return leaving ? (DropEditCache(event, item), 0) : 0;
    const EditTextRecord* record = FindEditTextRecord(event->page, item->control_id);
    // While MarginSpinHook handles a step it sets stepping and does the check itself. A loss of
    // focus in that time must not check the text a second time.
    if (kill_focus && record && record->stepping) return 0;
    // A refused value answers 1. For PSN_KILLACTIVE that keeps the property sheet on this page, so
    // the user can correct the entry.
    const INT_PTR refused = CommitMarginEdit(event, item) == 1 ? 0 : 1;
    if (leaving) DropEditCache(event, item);
    return refused;
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

// The edit box an up-down control steps.
const ControlItem* BuddyOf(const ControlItem* spin);

INT_PTR MarginSpinHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra) {
  MarginEditState* state = StateOf(event);
  if (!state || !item) return RunNextHandler(event, message, wParam, lParam, item, extra);
  if (IsShowMessage(message, lParam)) {
    // Its edit box wrote the paper's margin into the setting just before.
    SyncItemSelection(event, item);
    const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
    // The arrows are disabled when the margins are not editable, where the edit box merely turns
    // read-only.
    EnableWindow(GetDlgItem(event->page, item->control_id), PerPaper(event) ? TRUE : FALSE);
    return result;
  }
  // Just the step itself is handled below. Messages other than this one and the show messages take
  // the ordinary way.
  if (message != WM_VSCROLL) return RunNextHandler(event, message, wParam, lParam, item, extra);
  const ControlItem* buddy = BuddyOf(item);
  EditTextRecord* record = buddy ? FindEditTextRecord(event->page, buddy->control_id) : nullptr;
  PaperMarginItem* entry = CurrentEntry(state->edited, event);
  const int edge = MarginEdge(item->options[0].id);
  if (!buddy || !entry || edge < 0) return 0;
  // Tells MarginEditHook to ignore a loss of focus during the step. Each path from here must reach
  // the line that clears it, so there is no early return below.
  if (record) record->stepping = 1;
  std::int32_t value = 0;
  INT_PTR result = 0;
  // Works out the value the step would lead to before the next handler acts on it, so that a
  // margin the paper has no room for can be stopped first.
  const int computed = ComputeSpinValue(event->page, event, wParam, item, false, &value);
  if (computed == kSpinNewValue) {
    const int fits = CheckMarginEntry(event, entry->margins.data(), entry->paper, edge, value, kMarginEdited);
    if (fits == kMarginsFit) {
      // The refresh after the change shows the edited margins: they must
      // hold the step first.
      entry->margins[edge] = value;
      result = RunNextHandler(event, message, wParam, lParam, item, extra);
    } else {
      // The up-down control has moved its own position already. It is set back to the margin still
      // in the entry, or the next step would start from the refused value.
      const std::int32_t old = entry->margins[edge];
      SendDlgItemMessageW(event->page, item->control_id, UDM_SETPOS32, 0, old);
      if (fits == kMarginsDoNotFit) ShowDoesNotFitMessage(event);
    }
  } else if (computed == kSpinSameValue) {
    // A step that does not change the value needs no check and leaves the entry alone. For any
    // other outcome the next handler is not called and the answer is 0.
    result = RunNextHandler(event, message, wParam, lParam, item, extra);
  }
  // Looked up anew and not through record: the handlers and the message box above may have changed
  // the page's records in the meantime.
  if (EditTextRecord* still = FindEditTextRecord(event->page, buddy->control_id)) still->stepping = 0;
  RefreshEntry(event, item);
  return result;
}

INT_PTR MarginUnitRadioHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra) {
  const INT_PTR result = UnitRadioPairHook(event, message, wParam, lParam, item, extra);
  // WriteUnitLabels reads the sheet's unit, so it has to follow the shared hook that handles the
  // click.
  if (message == WM_COMMAND) WriteUnitLabels(event);
  return result;
}

// The edge pictures beside the four boxes, for the page's orientation.
struct EdgePicture {
  std::int32_t control_id;
  vorlres::IconId portrait, landscape;
};
constexpr EdgePicture kEdgePictures[] = {
    {1661, vorlres::IconId::kMarginLeftPortrait, vorlres::IconId::kMarginLeftLandscape},
    {1662, vorlres::IconId::kMarginTopPortrait, vorlres::IconId::kMarginTopLandscape},
    {1663, vorlres::IconId::kMarginRightPortrait, vorlres::IconId::kMarginRightLandscape},
    {1664, vorlres::IconId::kMarginBottomPortrait, vorlres::IconId::kMarginBottomLandscape},
};

// Answers 0 with an icon id, or 1 for no picture. The portrait picture belongs to orientation 1
// and the landscape one to 2. Control 1662 with orientation 2 gives kMarginTopLandscape;
// orientation 0, which is also the fallback, gives none.
int EdgePictureFor(ControlEvent* event, const ControlItem* item, const void*, std::int32_t* icon_id) {
  // Only portrait and landscape have a picture.
  const OptionList* orientations = FindValueList(event, DDMID::Orientation);
  // A model that offers more than two orientations gets no edge pictures at all, even while
  // portrait or landscape is chosen.
  if (orientations && GetOptionListCount(orientations) > 2) return 1;
  const int orientation = ReadNumber(event, DDMID::Orientation, 0);
  for (const EdgePicture& edge : kEdgePictures)
    if (edge.control_id == item->control_id && (orientation == 1 || orientation == 2)) {
      *icon_id = vorlres::id(orientation == 1 ? edge.portrait : edge.landscape);
      return 0;
    }
  return 1;
}

INT_PTR MarginIconHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem* item,
                       const void*) {
  (void)ShowOptionIcon(event, message, lParam, item, nullptr, &EdgePictureFor);
  return 0;
}

INT_PTR MarginDefaultsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void* extra) {
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  MarginEditState* state = StateOf(event);
  if (message != WM_COMMAND || !state) return result;
  // Nothing is stored yet. The flag makes MarginPageApply remove the stored margins, and the
  // edited copy takes the defaults for each listed paper, not just the selected one. A reset of
  // the sheet drops both with the record.
  state->reset = 1;
  for (PaperMarginItem& entry : state->edited) entry.margins = state->defaults;
  // Announced after the entries are replaced, so that a refresh it leads to finds the defaults in
  // them.
  EventSetChange(event, 1, nullptr, item);
  return result;
}

// Stores the edited margins where the sheet keeps them, then applies the
// page as any other: 1 refuses the apply.
INT_PTR MarginPageApply(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  // Answers a refusal at the first step that fails and does not reach OnPageApply in that case, so
  // the edited record is still there for another try.
  ControlEvent* event = route->event;
  MarginEditState* state = StateOf(event);
  SheetState* sheet = GetSheetState(page);
  // A sheet the user may not change has nothing of its own to keep.
  if (state && sheet && sheet->may_edit) {
    // Decided by the same test as in BuildMarginEditState, so the margins go back to the store
    // they were read from.
    const bool user = MarginsGoToUserStore(event, sheet);
    const WCHAR* path = state->registry_path.c_str();
    // A margin that cannot be kept is told, and the OK refused: it must
    // not close as if the margins were kept.
    const auto refused = [page] {
      // Read before any other call can replace it. A failure that left no code is reported as
      // ERROR_GEN_FAILURE, so a refusal never carries the code for success.
      const DWORD error = GetLastError();
      return RefuseUnkeptApply(page, error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
    };
    // Clears a code left by earlier, unrelated calls, which refused would otherwise report as the
    // cause.
    SetLastError(ERROR_SUCCESS);
    // Has to come before the writes below, as it would remove the new margins otherwise. With
    // margins per paper off, this removal is the one thing done to the store.
    if (state->reset && ResetPaperMargins(sheet->printer, user ? 1 : 0, path) < 0) return refused();
    if (PerPaper(event)) {
      const int orientation = ReadNumber(event, DDMID::Orientation, 0);
      // The two stores are written differently. In the user's store each paper is written on its
      // own; for printer data the whole array is loaded, changed in memory and saved once.
      PaperMarginArray* array = user ? nullptr : LoadPaperMarginArray(sheet->printer);
      if (!user && !array) return refused();
      bool ok = true;
      for (const PaperMarginItem& entry : state->edited) {
        std::array<std::int32_t, 4> caller = PageToCaller(entry.margins);
        ok = user ? WritePaperMarginHkcu(sheet->printer, entry.paper, caller.data(), path, orientation) == kMarginOk
                  : SetPaperMarginInArray(sheet->printer, entry.paper, caller.data(), array, orientation) == kMarginOk;
        if (!ok) break;
      }
      // Saved after each entry was taken without error, so a failure half way leaves the printer
      // data as it was.
      if (ok && !user) ok = SavePaperMarginArray(sheet->printer, array) == kMarginOk;
      if (array) {
        // Freeing the array could replace the error code that refused reads next, so the code is
        // held across the call.
        const KeptLastError cause;
        FreePaperMarginArray(array);
      }
      if (!ok) return refused();
      // Records which store now holds the margins. It comes after the writes, so the setting does
      // not name a store that failed to take them.
      if (EventSettingsView(event).SetNumber(DDMID::MarginsInUserStore, user ? 1 : 0) != SettingStatus::Ok)
        return refused();
    }
  }
  // Must be last: the ordinary apply is where PSN_APPLY reaches MarginPageHook, which frees the
  // record, so state must not be touched after this call.
  return OnPageApply(page, message, wParam, lParam, index, route);
}

// ---------------------------------------------------------------- the table

constexpr ControlOption kPerPaper[] = {{DDMID::PaperMarginsInUse, kEvalAlways}};
constexpr ControlOption kPaper[] = {{DDMID::MarginPaper, kEvalAlways}};
constexpr ControlOption kLeftOption[] = {{kLeft, kEvalAlways}};
constexpr ControlOption kRightOption[] = {{kRight, kEvalAlways}};
constexpr ControlOption kTopOption[] = {{kTop, kEvalAlways}};
constexpr ControlOption kBottomOption[] = {{kBottom, kEvalAlways}};

constexpr ListDescriptor kPaperList{kListValues, 0, 0, 0, nullptr, nullptr, nullptr};
constexpr UnitRadioPair kUnitPair{1674, 1690};
// Margins in the sheet's unit: millimetres with one decimal, or inches.
constexpr NumberFormat kOneDecimal{1, 0};
// kEditFollowsUnit is the flag CommitMarginEdit tests before it converts the typed value to tenths
// of a millimetre. Without it, inches would be compared with metric bounds.
constexpr EditDescriptor kMarginEdit{kEditNumeric | kEditSignRefused | kEditFixedPoint | kEditFollowsUnit, 5, nullptr,
                                     &kOneDecimal,
                                     kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
// The table refers to an edit descriptor through a pointer to it, so the rows need this cell and
// not the descriptor's own address.
constexpr const EditDescriptor* kMarginEditCell = &kMarginEdit;
constexpr std::int32_t kSpinFollowsUnit = 0;
constexpr StaticDescriptor kStateOnly{kStaticStateOnly, 0};
constexpr ButtonAction kDefaultsAction{ButtonActionCode::kDefaults, nullptr};

// The order counts. Row 0 builds the record the other hooks use, rows 5 to 8 are the edit boxes
// that LeftEditItem and BuddyOf address by number, and the spin rows come after them because they
// show the setting the edit hook wrote. A row added before the boxes means changing those numbers
// too.
constexpr std::array<ControlItem, 22> kMarginItems = {{
    {kNone, 0, nullptr, kTypeHookOnly, &MarginPageHook, nullptr, kNone, kNone, nullptr},
    {1658, 1, kPerPaper, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
    {1361, 1, kPaper, kTypeList, &MarginPaperListHook, &kPaperList, kNone, kNone, nullptr},
    {1674, 0, nullptr, kTypeHookOnly, &MarginUnitRadioHook, &kUnitPair, kNone, kNone, nullptr},
    {1690, 0, nullptr, kTypeHookOnly, &MarginUnitRadioHook, &kUnitPair, kNone, kNone, nullptr},
    {1666, 1, kLeftOption, kTypeEdit, &MarginEditHook, &kMarginEditCell, kNone, kNone, nullptr},
    {1681, 1, kRightOption, kTypeEdit, &MarginEditHook, &kMarginEditCell, kNone, kNone, nullptr},
    {1676, 1, kTopOption, kTypeEdit, &MarginEditHook, &kMarginEditCell, kNone, kNone, nullptr},
    {1686, 1, kBottomOption, kTypeEdit, &MarginEditHook, &kMarginEditCell, kNone, kNone, nullptr},
    {1667, 1, kLeftOption, kTypeSpin, &MarginSpinHook, &kSpinFollowsUnit, kNone, kNone, nullptr},
    {1677, 1, kTopOption, kTypeSpin, &MarginSpinHook, &kSpinFollowsUnit, kNone, kNone, nullptr},
    {1682, 1, kRightOption, kTypeSpin, &MarginSpinHook, &kSpinFollowsUnit, kNone, kNone, nullptr},
    {1687, 1, kBottomOption, kTypeSpin, &MarginSpinHook, &kSpinFollowsUnit, kNone, kNone, nullptr},
    {1665, 1, kLeftOption, kTypeStatic, &RangeLabelHook, &kStateOnly, kNone, kNone, nullptr},
    {1680, 1, kRightOption, kTypeStatic, &RangeLabelHook, &kStateOnly, kNone, kNone, nullptr},
    {1675, 1, kTopOption, kTypeStatic, &RangeLabelHook, &kStateOnly, kNone, kNone, nullptr},
    {1685, 1, kBottomOption, kTypeStatic, &RangeLabelHook, &kStateOnly, kNone, kNone, nullptr},
    {1661, 0, nullptr, kTypeHookOnly, &MarginIconHook, nullptr, kNone, kNone, nullptr},
    {1662, 0, nullptr, kTypeHookOnly, &MarginIconHook, nullptr, kNone, kNone, nullptr},
    {1663, 0, nullptr, kTypeHookOnly, &MarginIconHook, nullptr, kNone, kNone, nullptr},
    {1664, 0, nullptr, kTypeHookOnly, &MarginIconHook, nullptr, kNone, kNone, nullptr},
    {1090, 0, nullptr, kTypePushButton, &MarginDefaultsHook, &kDefaultsAction, kNone, kNone, nullptr},
}};
static_assert(kMarginItems.size() == 22);

// Row 5 is control 1666, the box of the left margin.
const ControlItem* LeftEditItem() { return &kMarginItems[5]; }

// Matched by setting and not by distance, since the boxes stand as left, right, top, bottom and
// the spins as left, top, right, bottom. Spin 1677 in row 10 edits the top margin and so finds box
// 1676 in row 7.
const ControlItem* BuddyOf(const ControlItem* spin) {
  for (std::size_t i = 5; i < 9; ++i)
    if (kMarginItems[i].options[0].id == spin->options[0].id) return &kMarginItems[i];
  return nullptr;
}


constexpr std::uint32_t kMarginHelpPairs[] = {0, 0};
constexpr std::uint32_t kPageHelpContext = 9999;

}  // namespace

FeatureSlot kMarginPageSlot{kMarginItems.data(), kMarginItems.size(), kPageHelpContext, kMarginHelpPairs,
                            nullptr, 0};

// The index into each array held in page order: MarginTop gives 1 and MarginBottom 3. A caller
// that may be given another setting must test for -1 before indexing.
int MarginEdge(DDMID id) {
  for (int edge = 0; edge < 4; ++edge)
    if (kEdgeSettings[edge] == id) return edge;
  return -1;
}

int CheckMarginsAsTyped(HANDLE printer, const SettingsContext& context, std::uint16_t paper,
                        const std::array<std::int32_t, 4>& margins) {
  std::int32_t low = 0, high = 0;
  // The bounds of the left margin serve for the four edges, and a margin equal to a bound passes.
  if (!GetSettingValueRange(printer, context, kLeft, low, high)) return kMarginCheckFailed;
  for (const std::int32_t margin : margins)
    if (margin < low || margin > high) return kMarginsDoNotFit;
  // Each axis: positions 0 and 1 name both.
  for (int position = 0; position < 2; ++position) {
    // Position 0 stands for left and right together, position 1 for top and bottom. The first axis
    // that does not pass decides the answer, so a failed check is kept apart from margins that do
    // not fit.
    const int fits =
        CheckMarginValue(printer, context, paper, position, margins.data(), nullptr, nullptr, 0, kMarginEdited);
    if (fits != kMarginsFit) return fits;
  }
  return kMarginsFit;
}

INT_PTR CALLBACK MarginPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  RowHandler handler = nullptr;
  int row = 0;
  if (!FindPageMessageHandler(message, wParam, lParam, kNestedPage, &handler, &row)) return FALSE;
  // Puts MarginPageApply in place of the ordinary handler of the apply row and leaves other rows
  // alone. It calls OnPageApply itself, so the ordinary work is still done.
  OverridePageRowHandler(&MarginPageApply, kRowApply, &handler, row);
  return DispatchPageMessage(page, message, wParam, lParam, kMarginPageIndex, kNestedPage, handler);
}

bool MarginsGoToUserStore(const ControlEvent* event, const SheetState* sheet) {
  if (!event || !sheet) return false;
  // The host is recognised from the sheet's window; an event that does not carry one falls back to
  // the page. Without an event or sheet the answer is false, which means printer data.
  HWND window = event->sheet_window ? event->sheet_window : event->page;
  return IdentifySheetHost(window, sheet->printer_name.c_str(), sheet->kind) != SheetHost::kPrintersFolder;
}

}  // namespace vorlui
