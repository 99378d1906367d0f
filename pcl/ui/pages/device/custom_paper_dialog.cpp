// The custom paper sizes dialog of the device sheet: the printer's 20
// user-defined papers, each a spooler form, listed with their sizes and
// names. The user sets a slot's width and length (millimetres or inches,
// within the model's range for user sizes, the width never above the
// length, and leaving room for the paper's margins) and its name; OK
// rewrites the forms and the settings, nothing is written before.
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/edit_boxes.h"
#include "controls/engine_records.h"
#include "controls/margin_checks.h"
#include "controls/message_routing.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/file_services.h"
#include "core/utilities/ui_text.h"
#include "drivershared/handles.h"
#include "pages/device/device_pages.h"
#include "pages/shared/dialog_load.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stamps/stamp_editor_services.h"
#include "vplat/spooler.h"

using vorl::DDMID;

namespace vorlui {

// One user-defined paper while the dialog is open.
struct CustomPaperSlot {
  std::u16string form;  // its form's name
  // Fixed by the slot's number through CustomPaperSlotToId; the margin check is asked with it.
  std::uint16_t paper_id = 0;
  std::uint16_t width = 0;   // tenths of a millimetre
  std::uint16_t length = 0;  // tenths of a millimetre
  std::u16string name;       // the name the user gave; empty for none
};

// The dialog's slots and state, kept in the sheet while it is open.
struct CustomPaperState {
  // The index here is both the slot's number and its row in the list box, so the order must not
  // change.
  std::vector<CustomPaperSlot> slots;
  std::uint32_t min_width = 0, min_length = 0, max_width = 0, max_length = 0;  // tenths of a millimetre
  // The spin's position at its last step. OnSizeSpinMessage compares the new position with it to
  // learn the direction.
  std::uint16_t last_width_position = 0;
  std::uint16_t last_length_position = 0;
  // Holds the control id of the box, or 0 for none.
  std::uint16_t warned = 0;  // the edit whose warning is showing
  std::uint16_t unit = 0;    // 0 millimetres, 1 inches
  bool writable = false;     // the forms may be rewritten
  bool refused = false;      // the last commit was refused: OK keeps the dialog
};

namespace {

using vorlres::StringId;

constexpr int kSlotList = 1286;
constexpr int kWidthBox = 1010;
constexpr int kLengthBox = 1011;
constexpr int kWidthSpin = 1029;
constexpr int kLengthSpin = 1030;
constexpr int kWidthLabel = 1275;
constexpr int kLengthLabel = 1276;
constexpr int kMillimetres = 1565;
constexpr int kInches = 1566;
constexpr int kNameCheck = 1014;
constexpr int kNameBox = 1204;
constexpr int kNameLabel = 1274;
constexpr int kSlotDefaults = 1304;
// The ids of the OK and Cancel buttons also serve as the results given to EndDialog.
constexpr int kSlotOk = 1306;
constexpr int kSlotCancel = 1305;

constexpr std::uint16_t kDefaultWidth = kMissingSlotFormWidth;
constexpr std::uint16_t kDefaultLength = kMissingSlotFormLength;
constexpr int kSizeTextChars = 20;
// Used twice for the name: as the box's limit in characters and as the limit in bytes of the
// system code page.
constexpr std::size_t kNameBytes = 14;
// A spooler form gives its size in thousandths of a millimetre, so a tenth is 100 of them.
constexpr std::uint32_t kMicrometresPerTenth = 100;
// In dialog units, as LB_SETTABSTOPS takes them: the starts of the size and name columns.
constexpr int kListTabStops[2] = {70, 120};

// Answers of a commit.
constexpr int kCommitted = 0;
// The refusals of CommitSize; ShowSizeWarning turns each into its message.
constexpr int kOutOfRange = -1;
constexpr int kLengthBelow = -2;
constexpr int kWidthAbove = -3;
constexpr int kNoRoomForMargins = -4;

// Null when the slots could not be read and again once FreeState has run, so the hooks test it
// before they touch a slot.
CustomPaperState* State(HWND page) {
  SheetState* sheet = GetSheetState(page);
  return sheet ? sheet->custom_papers.get() : nullptr;
}

// May be called again after the state is gone; resetting an empty pointer does nothing.
void FreeState(HWND page) {
  if (SheetState* sheet = GetSheetState(page)) sheet->custom_papers.reset();
}

// The sheet's pointer carries this function as its deleter, so it can destroy the state where the
// type is only declared.
void DeleteState(CustomPaperState* state) { delete state; }

// No selection (-1) or a row beyond the slots counts as row 0, so the result can index the slots
// directly as long as there is at least one.
int Selected(HWND page, const CustomPaperState& state) {
  const auto at = SendDlgItemMessageW(page, kSlotList, LB_GETCURSEL, 0, 0);
  return at >= 0 && static_cast<std::size_t>(at) < state.slots.size() ? static_cast<int>(at) : 0;
}

// Takes at most 63 characters, ample for the boxes, whose typing limits are 20 and 14.
std::u16string ItemText(HWND page, int id) {
  WCHAR text[64] = {};
  GetDlgItemTextW(page, id, text, 64);
  return text;
}

// ---------------------------------------------------------------- the slots

// The slots with their forms' sizes and the names in the settings, all
// within the model's range for user papers; null when the model takes no
// user paper or a slot's form name cannot be made. A slot's paper id is the
// fixed one of its number, which the settings, the DEVMODE, the forms and
// the notices use, not the id of the model's n-th variable-size paper
// record: those would give the same slot another paper on another model.
std::unique_ptr<CustomPaperState> BuildSlotList(SheetState* sheet, const SettingsView& settings) {
  auto state = std::make_unique<CustomPaperState>();
  ModelContext* model = sheet ? sheet->model : nullptr;
  ModelSize smallest, largest;
  // The range is fetched once here; the limits, labels and checks of the dialog work from the copy
  // in the state.
  if (!model || !GetCustomPaperRange(model, &smallest, &largest)) return nullptr;
  state->min_width = smallest.width;
  state->min_length = smallest.height;
  state->max_width = largest.width;
  state->max_length = largest.height;
  for (std::uint16_t n = 0; n < kCustomPaperSlots; ++n) {
    CustomPaperSlot slot;
    WCHAR form[kCustomPaperNameChars] = {};
    if (!MakeUserDefinedPaperName(n, form, kCustomPaperNameChars)) return nullptr;
    slot.form = form;
    slot.paper_id = CustomPaperSlotToId(n);
    // One slot whose size cannot be read fails the whole list, so the dialog has either all the
    // slots or none.
    if (ReadCustomSlotFormSize(sheet->printer, n, &slot.width, &slot.length) < 0) return nullptr;
    // A name setting that cannot be read leaves the slot unnamed and is not a failure.
    if (const auto name = settings.Text(vorl::custom_paper_name(n))) slot.name.assign(*name);
    state->slots.push_back(std::move(slot));
  }
  state->writable = CanWriteMachineRegistry();
  // Any unit other than 1 is taken as millimetres, so the rest of the code has only two cases.
  state->unit = GetMeasureUnit(sheet) == 1 ? 1 : 0;
  return state;
}

// ---------------------------------------------------------------- sizes as text

bool RoundsToTens(HWND page) {
  std::int32_t flags[2] = {};
  GetSheetUnitDisplayFlags(GetSheetState(page), flags);
  return flags[1] != 0;
}

// A stored length in the unit: tenths of a millimetre, or hundredths of an inch.
std::int32_t Shown(std::uint32_t tenths, int unit) {
  // The slots stay in tenths of a millimetre whichever unit is shown; only the text on screen is
  // converted. Stored is the way back.
  return unit == 1 ? ConvertMetricToInchValue(static_cast<std::int32_t>(tenths), DDMID::CustomPaperWidth1)
                   : static_cast<std::int32_t>(tenths);
}

// A limit in the unit; inch limits rounded to tens where the model says so.
std::int32_t Limit(HWND page, std::uint32_t tenths, int unit) {
  std::int32_t value = Shown(tenths, unit);
  // Rounds to the nearest ten: 827 becomes 832 / 10 * 10 = 830, and 824 becomes 820. A rounded
  // limit can therefore lie slightly outside the true range, which Stored makes good by clamping.
  if (unit == 1 && RoundsToTens(page)) value = (value + 5) / 10 * 10;
  return value;
}

// Copies byte by byte without a code page, which is enough for the digits, points and blanks
// formatted here.
std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// "21.0" in millimetres, "8.27" in inches.
std::u16string FormatSizeText(std::int32_t value, int unit) {
  return FormatFixedPointText(unit == 1 ? 2 : 1, false, kFixedPointText, value);
}

// Digits with at most one point and one decimal (millimetres) or two
// (inches): the value in tenths or hundredths; -1 for anything else.
std::int32_t ParseSizeText(const std::u16string& text, int unit) {
  // The number of decimals matches FormatSizeText, so text written by the dialog reads back as the
  // same value: "210.0" gives 2100 in millimetres and "8.27" gives 827 in inches.
  const EditFormat format{static_cast<std::uint16_t>(kEditFixedPoint | kEditSignRefused),
                          static_cast<std::uint16_t>(unit == 1 ? 2 : 1)};
  std::int32_t value = -1;
  // The -1 lies below the size limits, so CommitSize reports unreadable text as out of range,
  // while the spin starts from the stored value instead.
  return ParseNumber(text, format, false, value) && value >= 0 ? value : -1;
}

// Pads with blanks on the left, so that 95 in a width of 3 becomes " 95" and the figures line up
// in the list.
std::u16string Padded(int value, int width) {
  char text[16] = {};
  std::snprintf(text, sizeof text, "%*d", width, value);
  return Widen(text);
}

// The list's size column: whole millimetres, or inches with two decimals
// (one where the model rounds to tens).
std::u16string SlotSizeText(HWND page, const CustomPaperSlot& slot, int unit) {
  std::u16string width, length;
  StringId format = StringId::kSlotSizeMillimetres;
  if (unit == 1) {
    format = StringId::kSlotSizeInches;
    const bool tens = RoundsToTens(page);
    // Splits hundredths of an inch by division. 1169 gives "11.69", or "11.6" with one decimal, as
    // the last digit is cut off and not rounded.
    const auto inch = [tens](std::int32_t v) {
      char text[16] = {};
      if (tens)
        std::snprintf(text, sizeof text, "%2d.%d", v / 100, v % 100 / 10);
      else
        std::snprintf(text, sizeof text, "%2d.%02d", v / 100, v % 100);
      return Widen(text);
    };
    width = inch(Shown(slot.width, 1));
    length = inch(Shown(slot.length, 1));
  } else {
    // Cuts the tenths off: 2159 is listed as 215, while the edit box shows 215.9.
    width = Padded(slot.width / 10, 3);
    length = Padded(slot.length / 10, 3);
  }
  // The arguments are bare pointers into width and length, so both strings have to live until the
  // text is formatted.
  const ULONG_PTR args[2] = {reinterpret_cast<ULONG_PTR>(width.c_str()), reinterpret_cast<ULONG_PTR>(length.c_str())};
  WCHAR text[64] = {};
  // When the text cannot be made, the row keeps its place with an empty size column.
  if (FormatResourceString(text, 64, vorlres::id(format), args) != 1) return {};
  return text;
}

// ---------------------------------------------------------------- showing

void FillList(HWND page, const CustomPaperState& state, int selected) {
  // Rebuilds every row, since a change to a size, a name or the unit alters the text. Rows are
  // added in slot order and must stay so, because Selected uses the row as the slot's index; the
  // list box therefore must not sort.
  HWND list = GetDlgItem(page, kSlotList);
  // Read before the reset, which scrolls the list back to its start. It is put back after filling,
  // so the list does not jump while the user edits.
  const auto top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const CustomPaperSlot& slot : state.slots) {
    const std::u16string row = slot.form + u"\t" + SlotSizeText(page, slot, state.unit) + u"\t" + slot.name;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  SendMessageW(list, LB_SETTOPINDEX, top > 0 ? static_cast<WPARAM>(top) : 0, 0);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so a refill does not make ShowSlot overwrite the boxes.
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void ShowRangeLabels(HWND page, const CustomPaperState& state) {
  // Builds the range in the current unit, puts it into the label's resource text and adds the
  // suffix. If the format fails, the label keeps its old text.
  const auto label = [&](int id, StringId format, std::uint32_t low, std::uint32_t high) {
    const std::u16string range = FormatRangeWithUnit(Limit(page, low, state.unit), Limit(page, high, state.unit),
                                                     state.unit == 1 ? 2 : 1, state.unit);
    const ULONG_PTR args[1] = {reinterpret_cast<ULONG_PTR>(range.c_str())};
    WCHAR text[128] = {};
    if (FormatResourceString(text, 128, vorlres::id(format), args) != 1) return;
    const std::u16string shown = std::u16string(text) + LoadResourceText(vorlres::id(StringId::kLabelSuffix), 8);
    SetDlgItemTextW(page, id, shown.c_str());
  };
  label(kWidthLabel, StringId::kWidthRangeLabel, state.min_width, state.max_width);
  label(kLengthLabel, StringId::kLengthRangeLabel, state.min_length, state.max_length);
}

// Setting the text raises EN_CHANGE, but the size boxes act only on EN_KILLFOCUS, so showing a
// value does not commit it.
void ShowSize(HWND page, const CustomPaperState& state, int id, std::uint16_t tenths) {
  SetDlgItemTextW(page, id, FormatSizeText(Shown(tenths, state.unit), state.unit).c_str());
}

// The slot has to be the selected one: setting the text raises EN_CHANGE, and OnNameEditMessage
// then compares the text with the selected slot's name and stops because they are equal.
void ShowName(HWND page, const CustomPaperSlot& slot) {
  const bool named = !slot.name.empty();
  CheckDlgButton(page, kNameCheck, named ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(page, kNameBox, slot.name.c_str());
  // The box opens only for a named slot and only for an administrator.
  const bool editable = named && IsUserAdministrator();
  EnableWindow(GetDlgItem(page, kNameBox), editable);
  EnableWindow(GetDlgItem(page, kNameLabel), editable);
}

void ShowSlot(HWND page, const CustomPaperState& state, int at) {
  const CustomPaperSlot& slot = state.slots[static_cast<std::size_t>(at)];
  ShowSize(page, state, kWidthBox, slot.width);
  ShowSize(page, state, kLengthBox, slot.length);
  ShowName(page, slot);
}

// ---------------------------------------------------------------- checking and storing a size

struct Axis {
  int box;
  StringId name;
  // Pointers to members pick the side's limits and value, so that one commit, one warning and one
  // spin routine serve both width and length.
  std::uint32_t CustomPaperState::*low;
  std::uint32_t CustomPaperState::*high;
  std::uint16_t CustomPaperSlot::*value;
  std::uint16_t CustomPaperSlot::*other;
  int position;  // of the margin check: 0 width, 1 length
};
constexpr Axis kWidthAxis{kWidthBox,  StringId::kWidthName, &CustomPaperState::min_width, &CustomPaperState::max_width,
                          &CustomPaperSlot::width, &CustomPaperSlot::length, 0};
constexpr Axis kLengthAxis{kLengthBox, StringId::kLengthName, &CustomPaperState::min_length,
                           &CustomPaperState::max_length, &CustomPaperSlot::length, &CustomPaperSlot::width, 1};

// Whether the other side of the slot lies in its own range.
bool OtherInRange(const CustomPaperState& state, const CustomPaperSlot& slot, const Axis& axis) {
  // CommitSize and the spin compare the two sides only when this holds. With a stored length of 0,
  // for example, every width would count as above the length and could not be entered; a side
  // outside its own range is therefore left out of the comparison.
  const Axis& other = axis.position == 0 ? kLengthAxis : kWidthAxis;
  const std::uint32_t v = slot.*axis.other;
  return v >= state.*other.low && v <= state.*other.high;
}

// The size in the unit back to tenths of a millimetre, within the limits.
std::uint16_t Stored(const CustomPaperState& state, std::int32_t shown, const Axis& axis) {
  // A value converted back from inches, or taken from a rounded limit, can miss the true range by
  // a little, so it is clamped. The range of the model must fit 16 bits for the final cast.
  std::int64_t tenths = state.unit == 1 ? ConvertInchToMetricValue(shown) : shown;
  tenths = std::clamp<std::int64_t>(tenths, state.*axis.low, state.*axis.high);
  return static_cast<std::uint16_t>(tenths);
}

// The width or length a user typed: 0 when stored, else what is wrong.
int CommitSize(ControlEvent* event, CustomPaperState& state, int at, const Axis& axis) {
  // The tests run from range to other side to margins, and the slot is written only after the
  // last, so a refused size leaves it as it was.
  HWND page = EventGetPage(event);
  CustomPaperSlot& slot = state.slots[static_cast<std::size_t>(at)];
  const std::int32_t shown = ParseSizeText(ItemText(page, axis.box), state.unit);
  // Compared in the unit shown and with the rounded limits, the same numbers that the labels and
  // the warning name.
  if (shown < Limit(page, state.*axis.low, state.unit) || shown > Limit(page, state.*axis.high, state.unit))
    return kOutOfRange;
  const std::uint16_t value = Stored(state, shown, axis);
  if (OtherInRange(state, slot, axis)) {
    // Equal sides pass both tests, so a square paper is allowed.
    if (axis.position == 0 && slot.length < value) return kWidthAbove;
    if (axis.position == 1 && value < slot.width) return kLengthBelow;
  }
  // Asks with four zero margins whether the new size still leaves room for this paper.
  const std::int32_t margins[4] = {};
  if (CheckMarginEntry(event, margins, slot.paper_id, axis.position, value, kSizeEdited) != kMarginsFit)
    return kNoRoomForMargins;
  slot.*axis.value = value;
  return kCommitted;
}

void ShowSizeWarning(HWND page, const CustomPaperState& state, const Axis& axis, int answer) {
  const int caption = static_cast<int>(vorlres::id(StringId::kMessageCaption));
  switch (answer) {
    // The only message with inserts: the side's name and both limits in the current unit. The
    // other three are fixed texts.
    case kOutOfRange: {
      const std::u16string name = LoadResourceText(vorlres::id(axis.name), 64);
      const std::u16string low = FormatSizeText(Limit(page, state.*axis.low, state.unit), state.unit);
      const std::u16string high = FormatSizeText(Limit(page, state.*axis.high, state.unit), state.unit);
      const ULONG_PTR args[3] = {reinterpret_cast<ULONG_PTR>(name.c_str()), reinterpret_cast<ULONG_PTR>(low.c_str()),
                                 reinterpret_cast<ULONG_PTR>(high.c_str())};
      WCHAR text[256] = {};
      if (FormatResourceString(text, 256, vorlres::id(StringId::kRangeWarning), args) == 1)
        (void)ShowResourceMessageBox(page, caption, nullptr, MB_ICONWARNING, kGivenText, text);
      return;
    }
    case kWidthAbove:
    case kLengthBelow:
    case kNoRoomForMargins: {
      const StringId text = answer == kWidthAbove    ? StringId::kWidthAboveLength
                            : answer == kLengthBelow ? StringId::kLengthBelowWidth
                                                     : StringId::kSizeLeavesNoMargins;
      (void)ShowResourceMessageBox(page, caption, nullptr, MB_ICONWARNING, static_cast<int>(vorlres::id(text)),
                                   nullptr);
      return;
    }
    default:
      return;
  }
}

// Commits the edit: true when its value is stored. A refusal is told once,
// the stored value comes back and the edit keeps the focus; the warning's
// own focus change is not a second commit.
bool CommitEdit(ControlEvent* event, CustomPaperState& state, const Axis& axis) {
  HWND page = EventGetPage(event);
  // Ends the nested call that arrives when the message box takes the focus from this same edit.
  if (state.warned == axis.box) return false;
  const int at = Selected(page, state);
  const int answer = CommitSize(event, state, at, axis);
  // Kept for SlotOkHook: a click on OK takes the focus from the edit first, so the refusal happens
  // before the button's own command arrives.
  state.refused = answer != kCommitted;
  if (answer == kCommitted) {
    FillList(page, state, at);
    // Shows what was stored, which can differ from what was typed after clamping or conversion.
    ShowSize(page, state, axis.box, state.slots[static_cast<std::size_t>(at)].*axis.value);
    return true;
  }
  // Set before the message box opens and cleared only after the focus is back in the edit, as both
  // steps can send EN_KILLFOCUS again.
  state.warned = static_cast<std::uint16_t>(axis.box);
  ShowSizeWarning(page, state, axis, answer);
  ShowSize(page, state, axis.box, state.slots[static_cast<std::size_t>(at)].*axis.value);
  FocusRefusedEntry(GetDlgItem(page, axis.box));
  state.warned = 0;
  return false;
}

// ---------------------------------------------------------------- the hooks

INT_PTR OnSlotListMessage(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*, const void*) {
  HWND page = EventGetPage(event);
  CustomPaperState* state = State(page);
  if (!state) return 0;
  if (message == WM_INITDIALOG) {
    // The tab stops have to be in place for the rows, whose three columns are parted by tabs.
    SendDlgItemMessageW(page, kSlotList, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(kListTabStops));
    FillList(page, *state, 0);
  } else if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
    // Loads the boxes from the newly selected slot; a size edited for the previous one is
    // committed when its box loses the focus.
    ShowSlot(page, *state, Selected(page, *state));
  }
  return 0;
}

// The width's and the length's boxes.
INT_PTR OnSizeEditMessage(ControlEvent* event, UINT message, WPARAM wParam, const Axis& axis) {
  HWND page = EventGetPage(event);
  CustomPaperState* state = State(page);
  if (!state) return 0;
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageW(page, axis.box, EM_LIMITTEXT, kSizeTextChars, 0);
    // Slot 0 is the row that the list selects at the start.
    ShowSize(page, *state, axis.box, state->slots[0].*axis.value);
  } else if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
    (void)CommitEdit(event, *state, axis);
  }
  return 0;
}
INT_PTR OnWidthEditMessage(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*, const void*) {
  return OnSizeEditMessage(event, message, wParam, kWidthAxis);
}
INT_PTR OnLengthEditMessage(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*,
                            const void*) {
  return OnSizeEditMessage(event, message, wParam, kLengthAxis);
}

// A spin step moves the size by one in the unit: down while the spin's
// position does not fall, up when it does.
INT_PTR OnSizeSpinMessage(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem* item, const void*) {
  // An up-down control sends WM_VSCROLL with SB_THUMBPOSITION for a step and SB_ENDSCROLL when the
  // button is released. Each step goes through conversion, clamping, the comparison of the sides
  // and the margin check before the slot is written.
  HWND page = EventGetPage(event);
  CustomPaperState* state = State(page);
  if (!state || !item || message != WM_VSCROLL) return 0;
  const bool width = item->control_id == kWidthSpin;
  const Axis& axis = width ? kWidthAxis : kLengthAxis;
  const int at = Selected(page, *state);
  CustomPaperSlot& slot = state->slots[static_cast<std::size_t>(at)];
  // The list is refilled once at the end of the scroll, not at each step.
  if (LOWORD(wParam) == SB_ENDSCROLL) {
    FillList(page, *state, at);
    return 0;
  }
  if (LOWORD(wParam) != SB_THUMBPOSITION) return 0;
  const auto position = static_cast<std::uint16_t>(HIWORD(wParam));
  // A reference, so the position is remembered for the spin in use and the other one keeps its
  // own.
  std::uint16_t& last = width ? state->last_width_position : state->last_length_position;
  std::int32_t shown = ParseSizeText(ItemText(page, axis.box), state->unit);
  // Steps start from the text in the box; when that is no number they start from the stored size.
  if (shown < 0) shown = Shown(slot.*axis.value, state->unit);
  // With the last position at 5, position 6 takes 2100 to 2099 (209.9 mm), and position 4 takes it
  // to 2101. An unchanged position counts as a step down.
  shown += position >= last ? -1 : 1;
  last = position;
  shown = std::clamp(shown, Limit(page, state->*axis.low, state->unit), Limit(page, state->*axis.high, state->unit));
  std::uint16_t value = Stored(*state, shown, axis);
  if (OtherInRange(*state, slot, axis)) {
    const bool crossed = width ? value > slot.length : value < slot.width;
    if (crossed) {
      // A step past the other side stops at it: with a length of 2970, a width of 2971 is stored
      // as 2970.
      value = width ? slot.length : slot.width;
      // The warning appears once while steps keep crossing; a step that does not cross clears the
      // mark again.
      if (state->warned != axis.box) {
        state->warned = static_cast<std::uint16_t>(axis.box);
        ShowSizeWarning(page, *state, axis, width ? kWidthAbove : kLengthBelow);
      }
    } else {
      state->warned = 0;
    }
  }
  const std::int32_t margins[4] = {};
  if (CheckMarginEntry(event, margins, slot.paper_id, axis.position, value, kSizeEdited) != kMarginsFit) {
    ShowSizeWarning(page, *state, axis, kNoRoomForMargins);
    // A size without room for the margins falls back to the stored one, and the box shows that
    // again.
    value = slot.*axis.value;
  }
  slot.*axis.value = value;
  ShowSize(page, *state, axis.box, value);
  return 0;
}

INT_PTR OnUnitRadioMessage(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem* item, const void*) {
  HWND page = EventGetPage(event);
  CustomPaperState* state = State(page);
  if (!state || !item) return 0;
  if (message == WM_INITDIALOG) {
    CheckRadioButton(page, kMillimetres, kInches, state->unit == 1 ? kInches : kMillimetres);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    // One hook serves both radio buttons, and the control id tells which was clicked. The slots
    // are not converted, so changing the unit back and forth does not alter a size.
    state->unit = item->control_id == kInches ? 1 : 0;
    const int at = Selected(page, *state);
    ShowRangeLabels(page, *state);
    FillList(page, *state, at);
    ShowSlot(page, *state, at);
  }
  return 0;
}

INT_PTR OnNameCheckMessage(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*, const void*) {
  HWND page = EventGetPage(event);
  CustomPaperState* state = State(page);
  if (!state || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  const int at = Selected(page, *state);
  CustomPaperSlot& slot = state->slots[static_cast<std::size_t>(at)];
  const bool checked = IsDlgButtonChecked(page, kNameCheck) == BST_CHECKED;
  if (!checked) {
    // Unchecking discards the name at once, in the slot as well as in the box.
    slot.name.clear();
    SetDlgItemTextW(page, kNameBox, u"");
    FillList(page, *state, at);
  } else {
    SetDlgItemTextW(page, kNameBox, slot.name.c_str());
  }
  EnableWindow(GetDlgItem(page, kNameBox), checked);
  EnableWindow(GetDlgItem(page, kNameLabel), checked);
  return 0;
}

// A name longer than 14 bytes in the system code page is refused as it is
// typed.
INT_PTR OnNameEditMessage(ControlEvent* event, UINT message, WPARAM wParam, LPARAM, const ControlItem*, const void*) {
  HWND page = EventGetPage(event);
  CustomPaperState* state = State(page);
  if (!state) return 0;
  if (message == WM_INITDIALOG) {
    // EM_LIMITTEXT counts characters, not bytes. Eight characters of two bytes each pass it but
    // make 16 bytes, which the test further down refuses.
    SendDlgItemMessageW(page, kNameBox, EM_LIMITTEXT, kNameBytes, 0);
    ShowName(page, state->slots[0]);
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != EN_CHANGE) return 0;
  // Text set while the check is off, as when ShowName or the check's hook clears the box, is not a
  // name the user typed.
  if (IsDlgButtonChecked(page, kNameCheck) != BST_CHECKED) return 0;
  const int at = Selected(page, *state);
  CustomPaperSlot& slot = state->slots[static_cast<std::size_t>(at)];
  const std::u16string typed = ItemText(page, kNameBox);
  // Also ends the nested notice that arises when the refused text below is replaced by the stored
  // name.
  if (typed == slot.name) return 0;
  if (GetAnsiByteLength(typed) > kNameBytes) {
    SetDlgItemTextW(page, kNameBox, slot.name.c_str());
    return 0;
  }
  slot.name = typed;
  FillList(page, *state, at);
  return 0;
}

INT_PTR OnDefaultsButton(ControlEvent* event, UINT message, WPARAM, LPARAM, const ControlItem*, const void*) {
  HWND page = EventGetPage(event);
  CustomPaperState* state = State(page);
  if (!state || message != WM_COMMAND) return 0;
  // An edit that still has the focus gives it up here and is dealt with before the loop, so its
  // late commit cannot overwrite the defaults.
  SetFocus(GetDlgItem(page, kSlotDefaults));
  for (CustomPaperSlot& slot : state->slots) {
    // Without the right to rewrite the forms the sizes stay as they are, and only the names are
    // reset.
    if (state->writable) {
      slot.width = kDefaultWidth;
      slot.length = kDefaultLength;
    }
    // The default name is the form's own name, so afterwards each slot counts as named.
    slot.name = slot.form;
  }
  const int at = Selected(page, *state);
  state->unit = GetMeasureUnit(GetSheetState(page)) == 1 ? 1 : 0;
  CheckRadioButton(page, kMillimetres, kInches, state->unit == 1 ? kInches : kMillimetres);
  ShowRangeLabels(page, *state);
  FillList(page, *state, at);
  ShowSlot(page, *state, at);
  // The positions and the remembered values go back to 0 together; otherwise the first step after
  // this could be read in the wrong direction.
  SendDlgItemMessageW(page, kWidthSpin, UDM_SETPOS, 0, 0);
  SendDlgItemMessageW(page, kLengthSpin, UDM_SETPOS, 0, 0);
  state->last_width_position = state->last_length_position = 0;
  return 0;
}

// Writes the slots' settings of one kind into the page's settings and the
// printer's stored record: true when all were written and the record stored.
template <typename Write>
bool StoreSlotSettings(ControlEvent* event, SheetState* sheet, Write write) {
  // Opens a handle of its own with full access to save the record. The caller's write function is
  // run for each slot on two views, the page's settings and the printer's record, so both receive
  // the same values.
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE raw = nullptr;
  if (sheet->printer_name.empty() || !OpenPrinterW(sheet->printer_name.data(), &raw, &access)) return false;
  UniquePrinter printer(raw);
  std::vector<std::uint8_t> record(kPrinterDataRecordBytes);
  if (UpgradePrinterData(printer.get(), record.data(), sheet->model) != 1) return false;
  const SettingsView page = EventSettingsView(event);
  const SettingsView stored = SettingsView::OfBlock(nullptr, record.data());
  // The first failed write returns before the record is saved, so the printer's stored data stays
  // unchanged, while the page's settings keep what was already written.
  for (unsigned n = 0; n < kCustomPaperSlots; ++n)
    if (!write(page, n) || !write(stored, n)) return false;
  return SavePrinterData(printer.get(), record.data(), sheet->may_edit ? 1 : 0) == 1;
}

// The forms rewritten from the slots; a printer that cannot be opened for
// it is left as it is.
void StoreForms(SheetState* sheet, const CustomPaperState& state) {
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE raw = nullptr;
  if (sheet->printer_name.empty() || !OpenPrinterW(sheet->printer_name.data(), &raw, &access)) return;
  UniquePrinter printer(raw);
  for (const CustomPaperSlot& slot : state.slots) {
    // A copy, because the form structure takes a pointer to characters that are not const.
    std::u16string name = slot.form;
    FORM_INFO_1W form{};
    form.Flags = FORM_USER;
    form.pName = name.data();
    // A width of 2100 tenths becomes 210000, that is 210 mm.
    form.Size.cx = static_cast<LONG>(slot.width * kMicrometresPerTenth);
    form.Size.cy = static_cast<LONG>(slot.length * kMicrometresPerTenth);
    // The whole sheet is given as the imageable area. A form that cannot be set does not stop the
    // ones after it.
    form.ImageableArea = {0, 0, form.Size.cx, form.Size.cy};
    (void)SetFormW(printer.get(), name.data(), 1, reinterpret_cast<LPBYTE>(&form));
  }
}

INT_PTR SlotOkHook(ControlEvent* event, UINT message, WPARAM, LPARAM, const ControlItem*, const void*) {
  HWND page = EventGetPage(event);
  CustomPaperState* state = State(page);
  SheetState* sheet = GetSheetState(page);
  if (message != WM_COMMAND) return 0;
  if (!state || !sheet) {
    // The slots could not be read: nothing is written.
    EndDialog(page, kSlotCancel);
    return 0;
  }
  // Pressing Enter triggers OK without moving the focus, so an edited size may not be committed
  // yet; the box in focus is committed here.
  HWND focus = GetFocus();
  for (const Axis* axis : {&kWidthAxis, &kLengthAxis})
    if (focus == GetDlgItem(page, axis->box)) (void)CommitEdit(event, *state, *axis);
  // A refusal (here, or as the click took the focus from the edit) keeps
  // the dialog open.
  if (state->refused) {
    // Cleared so that the next OK can succeed; the refused text has already been replaced by the
    // stored size.
    state->refused = false;
    return 0;
  }
  // Sizes go to the forms and the settings only with the right to do so. The names are saved by a
  // separate call below, whatever this flag says.
  if (state->writable) {
    StoreForms(sheet, *state);
    (void)StoreSlotSettings(event, sheet, [state](const SettingsView& view, unsigned n) {
      const CustomPaperSlot& slot = state->slots[n];
      return view.SetNumber(vorl::custom_paper_width(n), slot.width) == SettingStatus::Ok &&
             view.SetNumber(vorl::custom_paper_height(n), slot.length) == SettingStatus::Ok;
    });
  }
  (void)StoreSlotSettings(event, sheet, [state](const SettingsView& view, unsigned n) {
    return view.SetText(vorl::custom_paper_name(n), state->slots[n].name) == SettingStatus::Ok;
  });
  // Freed before the dialog ends, so notices sent while it closes find no state and do nothing.
  // The lambdas above used the pointer only during their calls.
  FreeState(page);
  EndDialog(page, kSlotOk);
  return 0;
}

INT_PTR SlotCancelHook(ControlEvent* event, UINT message, WPARAM, LPARAM, const ControlItem*, const void*) {
  if (message != WM_COMMAND) return 0;
  HWND page = EventGetPage(event);
  // The edits live only in the state, so dropping it undoes them without any write.
  FreeState(page);
  EndDialog(page, kSlotCancel);
  return 0;
}

INT_PTR SlotDialogInit(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index, RouteContext* route) {
  SetWindowLongPtrW(page, DWLP_USER, lParam);
  auto* data = reinterpret_cast<PageData*>(lParam);
  SheetState* sheet = data ? data->sheet : nullptr;
  if (!sheet) return 0;
  // The state must exist before OnDialogInitDialog runs, as the hooks fill their controls from it
  // and do nothing without it. Assigning also frees a state left in the sheet.
  sheet->custom_papers = std::unique_ptr<CustomPaperState, void (*)(CustomPaperState*)>(
      BuildSlotList(sheet, SettingsView::OfBlock(data->current.settings, data->current.priv)).release(), &DeleteState);
  if (!sheet->custom_papers) {
    // Nothing to show and nothing to store: the user is told, and OK closes.
    const INT_PTR result = OnDialogInitDialog(page, message, wParam, lParam, index, route);
    ShowDialogNotLoaded(page, {kSlotOk, kSlotCancel});
    return result;
  }
  ShowRangeLabels(page, *sheet->custom_papers);
  const INT_PTR result = OnDialogInitDialog(page, message, wParam, lParam, index, route);
  // Closes the size boxes and spins when the forms may not be rewritten; the list, the units and
  // the names stay in use.
  if (!sheet->custom_papers->writable)
    for (int id : {kWidthBox, kLengthBox, kWidthSpin, kLengthSpin}) EnableWindow(GetDlgItem(page, id), FALSE);
  return result;
}

INT_PTR SlotDialogCommand(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                          RouteContext* route) {
  // Escape and the window's close box arrive as IDCANCEL, which is not the id of the Cancel
  // button, so SlotCancelHook does not see them and the state is freed here.
  if (LOWORD(wParam) == IDCANCEL) FreeState(page);
  return OnPageControlMessage(page, message, wParam, lParam, index, route);
}

// The rows carry no settings: the values live in CustomPaperState until OK. Both spins share one
// hook and so do both unit buttons, told apart by the row's control id.
constexpr std::array<ControlItem, 12> kCustomPaperItems = {{
    {kSlotList, 0, nullptr, kTypeHookOnly, &OnSlotListMessage, nullptr, kNone, kNone, nullptr},
    {kWidthBox, 0, nullptr, kTypeHookOnly, &OnWidthEditMessage, nullptr, kNone, kNone, nullptr},
    {kLengthBox, 0, nullptr, kTypeHookOnly, &OnLengthEditMessage, nullptr, kNone, kNone, nullptr},
    {kWidthSpin, 0, nullptr, kTypeHookOnly, &OnSizeSpinMessage, nullptr, kNone, kNone, nullptr},
    {kLengthSpin, 0, nullptr, kTypeHookOnly, &OnSizeSpinMessage, nullptr, kNone, kNone, nullptr},
    {kMillimetres, 0, nullptr, kTypeHookOnly, &OnUnitRadioMessage, nullptr, kNone, kNone, nullptr},
    {kInches, 0, nullptr, kTypeHookOnly, &OnUnitRadioMessage, nullptr, kNone, kNone, nullptr},
    {kNameCheck, 0, nullptr, kTypeHookOnly, &OnNameCheckMessage, nullptr, kNone, kNone, nullptr},
    {kNameBox, 0, nullptr, kTypeHookOnly, &OnNameEditMessage, nullptr, kNone, kNone, nullptr},
    {kSlotDefaults, 0, nullptr, kTypeHookOnly, &OnDefaultsButton, nullptr, kNone, kNone, nullptr},
    {kSlotOk, 0, nullptr, kTypeHookOnly, &SlotOkHook, nullptr, kNone, kNone, nullptr},
    {kSlotCancel, 0, nullptr, kTypeHookOnly, &SlotCancelHook, nullptr, kNone, kNone, nullptr},
}};
static_assert(kCustomPaperItems.size() == 12);

}  // namespace

FeatureSlot kCustomPaperSlot{kCustomPaperItems.data(), kCustomPaperItems.size(), 0, nullptr, nullptr, 0};

INT_PTR CALLBACK CustomPaperDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  RowHandler handler = nullptr;
  int row = 0;
  // FALSE leaves a message without a handler to the dialog's default processing.
  if (!FindPageMessageHandler(message, wParam, lParam, kModalDialog, &handler, &row)) return FALSE;
  // The rows for creation and for commands get this dialog's own handlers, which do their part and
  // then call the shared ones.
  OverridePageRowHandler(&SlotDialogInit, kRowInitDialog, &handler, row);
  OverridePageRowHandler(&SlotDialogCommand, kRowCommand, &handler, row);
  return DispatchPageMessage(page, message, wParam, lParam, kCustomPaperDialogIndex, kModalDialog, handler);
}

}  // namespace vorlui
