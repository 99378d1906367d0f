// The control tables of the other-settings page and the font options
// dialog, and their hooks.
#include "pages/other/other_settings_page.h"

#include <array>
#include <string>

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
#include "core/utilities/sheet_queries.h"
#include "core/utilities/ui_text.h"
#include "pages/about/about_page.h"
#include "pages/shared/page_hooks.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::label;
using vorlres::StringId;

// Runs a page on which one list picks a setting and one combo edits it, and the font options
// dialog opened from that page. The list, the combo and the description share kSettingRows, and
// GetSelectedRowSetting tells the hooks which row is chosen, so no copy of the selection is kept
// here. The scale box, its labels and two notes appear or vanish with that row. Hooks wrap the
// shared engine's handlers: some act before the next handler to stop or prepare it, others after
// it to correct what it showed. The two tables reach the engine through the feature slots, and the
// procedures route window messages to it.
constexpr std::int32_t kRowList = 3300;
constexpr std::int32_t kRowValueLabel = 3304;
constexpr std::int32_t kScaleLabel = 3305;
constexpr std::int32_t kScaleUnit = 1185;
constexpr std::int32_t kScaleBox = 1010;
constexpr std::int32_t kJobTextNote = 3302;
constexpr std::int32_t kValueNote = 3309;
constexpr std::int32_t kJobNameCheck = 3292;
constexpr std::int32_t kJobNameBox = 3294;
constexpr std::int32_t kFontNote = 1315;

// The settings the list, its value combo and its description show, one row each.
constexpr ControlOption kSettingRows[] = {
    {DDMID::PublicFieldsLinked, kEvalAlways},       {DDMID::UseJobProtocol, kEvalAlways},
    {DDMID::ScaleField, kEvalAlways},               {DDMID::UiBuildsPjlHeaders, kEvalAlways},
    {DDMID::OtherSetting440, kEvalAlways},          {DDMID::JobTextSent, kEvalAlways},
    {DDMID::PaperDimensionFields, kEvalAlways},     {DDMID::ErrorReportOn, kEvalAlways},
    {DDMID::PrinterCopiesWithStorage, kEvalAlways}, {DDMID::PrinterFeatureSwitch, kEvalAlways},
    {DDMID::OtherSetting1854, kEvalAlways},         {DDMID::OtherSetting1342, kEvalAlways},
    {DDMID::GrayOnlyOption, kEvalAlways},           {DDMID::OtherSetting1316, kEvalAlways},
    {DDMID::PureBlackColor, kEvalAlways},           {DDMID::PureBlackGray, kEvalAlways},
    {DDMID::SideReportFirst, kEvalAlways},          {DDMID::SideReportSecond, kEvalAlways},
    {DDMID::LockedSwitch, kEvalAlways},             {DDMID::ReductionOn, kEvalAlways},
    {DDMID::ImageDataMode, kEvalAlways},            {DDMID::OtherSetting1319, kEvalAlways},
    {DDMID::ResolutionFollowsColor, kEvalAlways},   {DDMID::PrintColor, kEvalAlways},
    {DDMID::OtherSetting1325, kEvalAlways},         {DDMID::PatternAtDeviceResolution, kEvalAlways},
    {DDMID::OtherSetting1343, kEvalAlways},         {DDMID::NoSetting, 0},
};
// The list, the combo and the description take their option count from this array, so their rows
// stay in step. The last entry, NoSetting, is no real setting: RowValueComboHook selects it for a
// row that has no values.
static_assert(std::size(kSettingRows) == 28);

// The fallback is returned when the settings hold no number for the id.
std::int32_t ReadNumber(const ControlEvent* event, DDMID id, std::int32_t fallback) {
  return EventSettingsView(event).Int(id).value_or(fallback);
}

// ---------------------------------------------------------------- the row list

// The scale box is shown for the scaling row alone, usable while scaling
// is on; two notes follow the row.
int UpdateRowControls(ControlEvent* event) {
  HWND page = EventGetPage(event);
  DDMID row = DDMID::None;
  // Without a page or a selected row the controls stay as they are and the answer is 0.
  if (!page || !GetSelectedRowSetting(event, &row)) return 0;
  // State 6 hides a control, 1 shows it disabled and 0 makes it usable. With the scaling row
  // selected, a ScaleField of 1 and permission to edit, the box gets 0; a ScaleField of 0, or no
  // permission, gives 1; any other row leaves 6.
  std::int16_t state = 6;
  if (row == DDMID::ScaleField)
    state = ReadNumber(event, DDMID::ScaleField, 0) == 0 || !EventGetEditPermission(event) ? 1 : 0;
  SetItemState(page, DDMID::Scale, state);
  // The label and the unit are given the same state as the box, so the three show and hide as one.
  SetControlState(GetDlgItem(page, kScaleLabel), state);
  SetControlState(GetDlgItem(page, kScaleUnit), state);
  SetControlState(GetDlgItem(page, kJobTextNote), row == DDMID::JobTextSent ? 0 : 6);
  // The other way round from the note above: this one is hidden for the row without values and
  // shown for the rest.
  SetControlState(GetDlgItem(page, kValueNote), row == DDMID::OtherSetting1854 ? 6 : 0);
  return 1;
}

// Prepares the rows before the next handler shows the list, and updates the controls that depend
// on the selection after it, when the selection is settled.
INT_PTR SettingRowListHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void* extra) {
  HWND page = EventGetPage(event);
  const SheetState* sheet = GetSheetState(page);
  const bool show = IsShowMessage(message, lParam);
  // The job text's row is listed only for models that ask for an identity text.
  if (show) SetItemState(page, DDMID::JobTextSent, sheet && sheet->model_default ? 0 : 6);
  // A double click steps the row's value. The list itself stays enabled without permission to
  // edit, so that its rows can be read, and the step must therefore be stopped here.
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK && !EventGetEditPermission(event)) return 0;
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (show) UpdateRowControls(event);
  return result;
}

INT_PTR RowValueComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  // The work below is needed just when the combo is to be shown again; other messages, such as the
  // user's choice of a value, go on unchanged.
  if (!IsShowMessage(message, lParam) || !item) return RunNextHandler(event, message, wParam, lParam, item, extra);
  HWND page = EventGetPage(event);
  DDMID row = DDMID::None;
  bool failed = false;
  if (GetSelectedRowSetting(event, &row)) {
    // The row without values shows no combo.
    if (row == DDMID::OtherSetting1854) row = DDMID::NoSetting;
    // Makes the combo work on the option that belongs to the list's row. With ScaleField selected
    // this is option 2 of kSettingRows. It has to happen before the next handler fills the combo,
    // which would otherwise offer the values of the row chosen before.
    for (std::int32_t j = 0; j < item->option_count; ++j)
      if (item->options[j].id == row && !SetOptionSelection(page, item, j)) failed = true;
  }
  // Ties the combo and its label to the row list. After the swap above, row holds NoSetting for
  // the row without values, and that is what the condition is tested with.
  const ShowCondition condition{kRowList, row, 0, 0, kRowValueLabel};
  ApplyShowCondition(event, page, item, condition);
  INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  // A row chosen in the list changes no setting, and the page's defaults
  // may change the row's: the combo takes the values of the row itself.
  const ControlItem* changed = EventGetItem(event);
  // A refresh without a changed control comes from a new choice in the list, and one from the
  // defaults button can change the row's value. In both cases the combo is filled again, and that
  // answer replaces the next handler's.
  if (message == kMsgRefresh && (!changed || changed->control_id == kDefaultsButton))
    result = FillOptionList(event, item, static_cast<const ListDescriptor*>(extra), true, true, false);
  HWND combo = GetDlgItem(page, item->control_id);
  HWND label = GetDlgItem(page, kRowValueLabel);
  // The option of the row could not be selected. Entries left from another row would then be
  // offered for the wrong setting, so the combo is emptied and disabled and the label says that
  // there are no values.
  if (failed) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    SetWindowTextW(label, LoadResourceText(vorlres::id(StringId::kNoRowValues), 256).c_str());
    SetControlState(combo, 1);
    SetControlState(label, 1);
  } else if (!EventGetEditPermission(event) && row != DDMID::NoSetting) {
    // Done after the next handler so that the disabled state is the last one given. The row
    // without values is left out, since its combo is not to be shown.
    SetControlState(combo, 1);
    SetControlState(label, 1);
  }
  return result;
}

// ---------------------------------------------------------------- the scale box

// 0 when the box holds exactly the stored value (given out), 1 otherwise.
int EditTextDiffersFromValue(HWND page, const ControlItem* item, const EditDescriptor* descriptor,
                             std::int32_t* number) {
  // Text that cannot be compared counts as different: no number stored, an empty box, too many
  // characters, a character outside ASCII or text that is no number. A number that can be read is
  // given out even when it differs, and otherwise the caller's variable stays as it was.
  const SettingValueRecord* current = GetCurrentOptionEntry(page, item);
  if (!current || !descriptor || !current->value.IsNumber()) return 1;
  WCHAR text[16] = {};
  const int n = GetDlgItemTextW(page, item->control_id, text, 16);
  if (n <= 0 || n > descriptor->max_length) return 1;
  std::string ansi;
  for (int i = 0; i < n; ++i) {
    // The parser takes narrow text. Refusing other characters first makes the cast below lossless;
    // a full-width digit would otherwise be cut down to some unrelated character.
    if (text[i] > 0x7F) return 1;
    ansi.push_back(static_cast<char>(text[i]));
  }
  std::int32_t value = 0;
  if (!ParseInt32Text(ansi.c_str(), value)) return 1;
  *number = value;
  // Numbers are compared, not texts, so the way the digits were typed does not matter.
  return value == current->value.Int() ? 0 : 1;
}

// A stored scale outside the model's range: the box holds it unchanged.
bool StoredValueOutOfRange(ControlEvent* event, const ControlItem* item, std::int32_t& low, std::int32_t& high) {
  // Catches just the scale the user has not touched. With a range of 25 to 400 and a stored 500, a
  // box holding 500 answers true. If the user types 600 the text differs from the stored value,
  // the answer is false, and the box's ordinary check deals with it. The bounds are good for use
  // when the answer is true.
  std::int32_t number = 0;
  if (EditTextDiffersFromValue(EventGetPage(event), item, GetEditDescriptor(item), &number) != 0) return false;
  return GetItemValueRange(event, item, &low, &high) && (number < low || number > high);
}

void ShowScaleRangeMessage(ControlEvent* event, std::int32_t low, std::int32_t high) {
  HWND page = EventGetPage(event);
  const OptionList* list = FindValueList(page, DDMID::Scale);
  // A list without a name gives an empty string, because constructing the string from a null
  // pointer would be an error.
  const std::u16string name = list && GetListData(list) ? GetListData(list) : u"";
  const std::u16string lower = FormatValueText(0, true, kValueLong, low);
  const std::u16string upper = FormatValueText(0, true, kValueLong, high);
  // Bare pointers into the three strings above, which have to outlive the formatting.
  const ULONG_PTR args[3] = {reinterpret_cast<ULONG_PTR>(name.c_str()), reinterpret_cast<ULONG_PTR>(lower.c_str()),
                             reinterpret_cast<ULONG_PTR>(upper.c_str())};
  WCHAR text[512] = {};
  // Without a finished text no message is shown; the hook still refuses the value and returns the
  // focus to the box.
  if (FormatResourceString(text, 512, vorlres::id(StringId::kRangeWarning), args) != 1) return;
  (void)ShowResourceMessageBox(page, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                               MB_ICONWARNING, kGivenText, text);
}

// Adds one check to the box's ordinary ones: a stored scale the model does not allow must not be
// left standing unnoticed just because the user changed nothing.
INT_PTR ScaleEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                      const void* extra) {
  HWND page = EventGetPage(event);
  std::int32_t low = 0, high = 0;
  if (IsNotify(message, lParam, PSN_KILLACTIVE) && GetFocus() == GetDlgItem(page, kScaleBox) &&
      StoredValueOutOfRange(event, item, low, high)) {
    // Moving the focus away makes the box send EN_KILLFOCUS at once, and the branch below then
    // shows the message and returns the focus. Showing it here as well would tell the user twice.
    // The answer 1 keeps the sheet on this page.
    SetFocus(GetDlgItem(page, kScaleUnit));
    return 1;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
    const EditTextRecord* record = FindEditTextRecord(page, kScaleBox);
    // While the arrows step the value the box may pass through numbers that are not final, so no
    // message may appear then. A page without a text record is not checked either.
    if (record && !record->stepping && StoredValueOutOfRange(event, item, low, high)) {
      ShowScaleRangeMessage(event, low, high);
      // Comes after the message box, which takes the focus for itself; set earlier, the focus
      // would not stay on the box.
      FocusRefusedEntry(GetDlgItem(page, kScaleBox));
      return 1;
    }
  }
  const ItemHandler next = EventGetNextHandler(event);
  // A chain that ends here, without a next handler, answers 1.
  const INT_PTR result = next ? next(event, message, wParam, lParam, item, extra) : 1;
  // The disabled look is applied again after the next handler, so that showing the box does not
  // leave it usable in a sheet the user may not change.
  if (IsShowMessage(message, lParam) && !EventGetEditPermission(event)) ApplyControlState(page, item, nullptr);
  return result;
}

// ---------------------------------------------------------------- buttons

// The mailbox number and name are asked for together: says which is missing.
void ShowMissingTextMessage(ControlEvent* event) {
  HWND page = EventGetPage(event);
  const OptionList* number = FindValueList(page, DDMID::MailboxNumber);
  const OptionList* name = FindValueList(page, DDMID::MailboxName);
  const std::u16string s740 = LoadResourceText(vorlres::id(StringId::kMailboxNameText), 127);
  const std::u16string s742 = LoadResourceText(vorlres::id(StringId::kMailboxNumberText), 127);
  // The message needs both names and both texts. If one of them is missing, none is shown, and the
  // hook still stops the dialog from opening.
  if (!number || !name || !GetListData(number) || !GetListData(name) || s740.empty() || s742.empty()) return;
  // Four inserts in pairs: the number's name and its text, then the name's name and its text. The
  // order has to match the message string, where a swap would not be noticed by the compiler.
  const ULONG_PTR args[4] = {reinterpret_cast<ULONG_PTR>(GetListData(number)),
                             reinterpret_cast<ULONG_PTR>(s742.c_str()), reinterpret_cast<ULONG_PTR>(GetListData(name)),
                             reinterpret_cast<ULONG_PTR>(s740.c_str())};
  WCHAR text[512] = {};
  if (FormatResourceString(text, 512, vorlres::id(StringId::kMissingTextMessage), args) != 1) return;
  (void)ShowResourceMessageBox(page, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                               MB_ICONWARNING, kGivenText, text);
}

INT_PTR FontOptionsButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlItem* item, const void* extra) {
  HWND page = EventGetPage(event);
  // Opening the dialog is held back while a name is asked for but not given. It takes a checked
  // box and an enabled name field; if either control is absent from the page, Windows answers no
  // and the dialog opens as usual.
  if (message == WM_COMMAND && IsDlgButtonChecked(page, kJobNameCheck) == BST_CHECKED &&
      IsWindowEnabled(GetDlgItem(page, kJobNameBox))) {
    WCHAR text[129] = {};
    // Just the empty case matters here. A name longer than the buffer is cut to 128 characters in
    // this copy and still counts as given.
    if (GetDlgItemTextW(page, kJobNameBox, text, 129) == 0) {
      ShowMissingTextMessage(event);
      FocusRefusedEntry(GetDlgItem(page, kJobNameBox));
      // Returns without the next handler, which is the one that opens the dialog.
      return 0;
    }
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

INT_PTR OtherSettingsDefaultsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlItem* item, const void* extra) {
  // Messages other than WM_COMMAND end here with 0 and do not reach the button's next handler.
  if (message != WM_COMMAND) return 0;
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  const SheetState* sheet = GetSheetState(EventGetPage(event));
  // The defaults can change ResolutionFollowsColor and the colour settings behind the resolution,
  // so the two are brought into line afterwards. It is skipped unless the event's result is 1 and
  // the page has a sheet.
  if (EventGetResult(event) == 1 && sheet)
    (void)SyncResolutionWithColourMode(EventSettingsView(event), sheet->features, DDMID::ResolutionFollowsColor);
  return result;
}

// ---------------------------------------------------------------- the font options dialog

constexpr std::int32_t kTrueTypeButtonControls[] = {1036, 1037};
// The position is the link: control 1036 stands for entry 0 of the setting's list and 1037 for
// entry 1. TrueTypeButtonHook relies on it.
constexpr ValueButtons kTrueTypeButtons{2, kTrueTypeButtonControls};
constexpr ControlOption kTrueType[] = {{DDMID::FontSubstitution, kEvalAlways}};
constexpr ControlOption kTrueTypeAsGraphics[] = {{DDMID::TrueTypeAsBitmap, kEvalAlways}};
constexpr ControlOption kDeviceFont[] = {{DDMID::DefaultDeviceFontId, kEvalAlways}};
constexpr ControlOption kDeviceFontSize[] = {{DDMID::DefaultDeviceFontSize, kEvalAlways}};

// A size in points with one decimal, typed into the combo's edit part.
constexpr NumberFormat kOneDecimal{1, 0};
constexpr EditDescriptor kFontSizeEdit{
    kEditNumeric | kEditSignRefused | kEditFixedPoint | kEditDropZero | kEditSnapHalf, 4, nullptr, &kOneDecimal,
    kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
constexpr ListDescriptor kPlainValues{kListValues, 0, 0, 0, nullptr, nullptr, nullptr};
// Differs from kPlainValues in that the user may also type into the combo; kFontSizeEdit holds the
// rules for what is typed.
constexpr ListDescriptor kEditableValues{kListValues, 0, 0, kListEditable, &kFontSizeEdit, nullptr, nullptr};

// TrueType fonts as the application asks for them have no button of their
// own: the button of what prints shows, the printer's fonts for
// DMTT_SUBDEV and the download for any other request, and the setting stays
// as it is until a button is clicked.
INT_PTR TrueTypeButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void* extra) {
  namespace tt = vorl::setting_value::font_substitution;
  // The next handler goes first, since it checks the buttons by the setting's value; the
  // correction below would otherwise be overwritten.
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  const HWND page = EventGetPage(event);
  if (!IsShowMessage(message, lParam) || !page || !item) return result;
  const SettingsView settings = EventSettingsView(event);
  if (settings.Int(DDMID::FontSubstitution).value_or(-1) != tt::kAsApplicationAsks) return result;
  // A missing TTOption reads as 0, which is not DMTT_SUBDEV, so the download button is the one
  // shown then.
  const bool substituted = settings.Int(DDMID::TTOption).value_or(0) == DMTT_SUBDEV;
  const std::uint16_t prints = substituted ? tt::kPrinterFonts : tt::kDownload;
  // Button i stands for entry i of the setting's list.
  const OptionList* list = GetCurrentOptionList(page, item);
  for (std::int32_t i = 0; i < kTrueTypeButtons.count; ++i) {
    // Each call sets just the button it was made for. Both rows of the table carry this hook, so
    // the other button is set by its own call.
    if (kTrueTypeButtons.control_ids[i] != item->control_id) continue;
    const OptionEntry* entry = GetOptionEntry(list, i);
    // With DMTT_SUBDEV, the button whose list entry is kPrinterFonts is checked and the other is
    // cleared. A button beyond the end of the list has no entry and is cleared. CheckDlgButton
    // sends no click, so the setting does not change.
    CheckDlgButton(page, item->control_id, entry && OptionEntryCode(*entry) == prints ? BST_CHECKED : BST_UNCHECKED);
  }
  return result;
}

constexpr std::array<ControlItem, 5> kFontOptionItems = {{
    {1036, 1, kTrueType, kTypeValueButtons, &TrueTypeButtonHook, &kTrueTypeButtons, kNone, kNone, nullptr},
    {1037, 1, kTrueType, kTypeValueButtons, &TrueTypeButtonHook, &kTrueTypeButtons, kNone, kNone, nullptr},
    {3140, 1, kTrueTypeAsGraphics, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
    {871, 1, kDeviceFont, kTypeCombo, nullptr, &kPlainValues, 870, label(StringId::kMnemonicDeviceFont), nullptr},
    {1390, 1, kDeviceFontSize, kTypeCombo, nullptr, &kEditableValues, 872, label(StringId::kMnemonicDeviceFontSize),
     nullptr},
}};
static_assert(kFontOptionItems.size() == 5);

// Pairs of a control id and its help id, ended by a pair of zeros. Labels and boxes that belong
// together share a help id, as 872 and 1390 do with 3070.
constexpr std::uint32_t kFontOptionHelpPairs[] = {
    1068, 3000, 1035, 3010, 1036, 3020, 1037, 3030, 1314, 3040, 869,  3050, 870,  3060, 871, 3060, 872, 3070,
    1390, 3070, 1092, 1520, 1091, 1530, 1090, 1540, 1341, 7777, 3140, 3035, 0,    0};
// Controls of the dialog without a row in the table above; kNone ends the list.
constexpr std::int32_t kFontOptionExtraControls[] = {1314, 1068, 1315, 1069, 1071, 1073, 869, kNone};

// The dialog's note: two strings on two lines.
INT_PTR FontOptionsDialogInit(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                              RouteContext* route) {
  // The ordinary start of the dialog runs first and its answer is returned unchanged, since
  // writing the note has no say in whether the dialog opens.
  const INT_PTR result = OnDialogInitDialog(page, message, wParam, lParam, index, route);
  if (GetResourceInstance()) {
    const std::u16string note = LoadResourceText(vorlres::id(StringId::kFontNoteFirst), 256) + u"\n" +
                                LoadResourceText(vorlres::id(StringId::kFontNoteSecond), 256);
    SetDlgItemTextW(page, kFontNote, note.c_str());
  }
  return result;
}

// ---------------------------------------------------------------- the page

constexpr ControlOption kSkipBlankPages[] = {{DDMID::SkipBlankPages, kEvalAlways}};
constexpr ControlOption kSecondSwitch[] = {{DDMID::OtherSetting1320, kEvalAlways}};
constexpr ControlOption kSecondSourceChoice[] = {{DDMID::SecondSourceChoice, kEvalAlways}};
constexpr ControlOption kOtherChoice[] = {{DDMID::OtherSettingsChoice, kEvalAlways}};
constexpr ControlOption kScale[] = {{DDMID::Scale, kEvalAlways}};

// Marks rows that stay usable in a sheet the user may not change: the list and its description,
// and the two buttons that open dialogs. The rows that change settings here do not carry it.
constexpr std::uint32_t kStaysEnabled = kItemStaysEnabled;
// kListDoubleClickSteps is what makes a double click change a row's value, the action
// SettingRowListHook blocks without permission.
constexpr ListDescriptor kRowListDescriptor{kListSettings, 3, 190, kListDoubleClickSteps, nullptr, nullptr, nullptr};
// Names the list whose selected row the description control explains.
constexpr std::int32_t kFollowsRowList = kRowList;
constexpr NumberFormat kWholeNumber{0, 0};
// The scale is a whole number without a unit to follow, so this descriptor has neither the
// fixed-point nor the unit flag of a measurement.
constexpr EditDescriptor kScaleEdit{kEditNumeric | kEditSignRefused, 5, nullptr, &kWholeNumber,
                                    kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
constexpr const EditDescriptor* kScaleEditCell = &kScaleEdit;
constexpr std::int32_t kNoConversion = 0;

constexpr SubPageDescriptor kFontOptionsDialog{vorlres::id(vorlres::DialogId::kFontOptionsDialog),
                                               FontOptionsDialogProc, kFontOptionsDialogIndex, kNone, DDMID::None};
constexpr SubDialogAction kOpenFontOptions{&kFontOptionsDialog, 0, DDMID::None};
// A button reaches its dialog through a chain: the action names the sub-dialog action, which
// points to the page descriptor with the template, the procedure and the index. The index must be
// the one the procedure itself passes on.
constexpr ButtonAction kFontOptionsButton{ButtonActionCode::kModalDialog, &kOpenFontOptions};
constexpr SubPageDescriptor kAboutDialog{vorlres::id(vorlres::DialogId::kAboutDialog), AboutDialogProc,
                                         kAboutDialogIndex, kNone, DDMID::None};
constexpr SubDialogAction kOpenAbout{&kAboutDialog, 0, DDMID::None};
constexpr ButtonAction kAboutButton{ButtonActionCode::kModalDialog, &kOpenAbout};
constexpr ButtonAction kDefaultsAction{ButtonActionCode::kDefaults, nullptr};

// Three rows share kSettingRows. The list comes before the combo and the description, which depend
// on its selection. The name controls 3292 and 3294 have no row here; FontOptionsButtonHook reads
// them straight from the window.
constexpr std::array<ControlItem, 12> kOtherItems = {{
    {3290, 1, kSkipBlankPages, kTypeCheckBox, nullptr, nullptr, 3290, label(StringId::kMnemonicSkipBlankPages),
     nullptr},
    {1044, 1, kSecondSwitch, kTypeCheckBox, nullptr, nullptr, 1044, label(StringId::kMnemonicSecondSwitch), nullptr},
    {3295, 1, kSecondSourceChoice, kTypeCombo, nullptr, &kPlainValues, 3291, label(StringId::kMnemonicSecondSource),
     nullptr},
    {3297, 1, kOtherChoice, kTypeCombo, nullptr, &kPlainValues, 3296, label(StringId::kMnemonicOtherChoice), nullptr},
    {kRowList, static_cast<std::int32_t>(std::size(kSettingRows)), kSettingRows, kTypeList, &SettingRowListHook,
     &kRowListDescriptor, kNone, kNone, &kStaysEnabled},
    {3303, static_cast<std::int32_t>(std::size(kSettingRows)), kSettingRows, kTypeCombo, &RowValueComboHook,
     &kPlainValues, kRowValueLabel, label(StringId::kMnemonicRowValue), nullptr},
    {3310, static_cast<std::int32_t>(std::size(kSettingRows)), kSettingRows, kTypeDescription, nullptr,
     &kFollowsRowList, kNone, kNone, &kStaysEnabled},
    {kScaleBox, 1, kScale, kTypeEdit, &ScaleEditHook, &kScaleEditCell, kNone, kNone, nullptr},
    {1760, 1, kScale, kTypeSpin, nullptr, &kNoConversion, kNone, kNone, nullptr},
    {3311, 0, nullptr, kTypePushButton, &FontOptionsButtonHook, &kFontOptionsButton, kNone, kNone, &kStaysEnabled},
    {3312, 0, nullptr, kTypePushButton, nullptr, &kAboutButton, kNone, kNone, &kStaysEnabled},
    {1090, 0, nullptr, kTypePushButton, &OtherSettingsDefaultsHook, &kDefaultsAction, kNone, kNone, nullptr},
}};
static_assert(kOtherItems.size() == 12);

constexpr std::uint32_t kOtherHelpPairs[] = {
    3290, 98010, 1044, 98020, 3291, 98050, 3295, 98050, 3292, 98030, 3293, 98040, 3294, 98040, 3296, 98060, 3297, 98060,
    3298, 98070, 3299, 98080, 3300, 98080, 3301, 98090, 3304, 98090, 3303, 98090, 3305, 98100, 1010, 98100, 1760, 98100,
    1185, 98100, 3302, 98110, 3308, 98120, 3311, 98130, 3312, 98140, 1090, 1540,  0,    0};

constexpr std::uint32_t kPageHelpContext = 9999;
constexpr std::uint32_t kFontOptionsHelpContext = 3080;

}  // namespace

FeatureSlot kOtherSettingsPageSlot{
    kOtherItems.data(), kOtherItems.size(), kPageHelpContext, kOtherHelpPairs, nullptr, 0};
FeatureSlot kFontOptionsDialogSlot{kFontOptionItems.data(), kFontOptionItems.size(),  kFontOptionsHelpContext,
                                   kFontOptionHelpPairs,    kFontOptionExtraControls, 0};

// Leaves the output untouched and answers 0 when there is no page, no list row, no selection or no
// place for the answer, so callers can start from DDMID::None and test the result.
int GetSelectedRowSetting(const ControlEvent* event, DDMID* out) {
  HWND page = EventGetPage(event);
  const ControlItem* list = page ? FindControlItemById(page, EventGetPageIndex(event), kRowList) : nullptr;
  const DDMID id = list ? GetSelectedOptionValue(page, list) : DDMID::None;
  if (id == DDMID::None || !out) return 0;
  *out = id;
  return 1;
}

INT_PTR CALLBACK OtherSettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kOtherSettingsPageIndex, kSheetPage>(page, message, wParam, lParam);
}

INT_PTR CALLBACK FontOptionsDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  RowHandler handler = nullptr;
  int row = 0;
  if (!FindPageMessageHandler(message, wParam, lParam, kModalDialog, &handler, &row)) return FALSE;
  // Replaces the handler of the init row alone by FontOptionsDialogInit, which calls the ordinary
  // one and then adds the note. The lookup has to come first, because it supplies the handler and
  // the row that are compared here.
  OverridePageRowHandler(&FontOptionsDialogInit, kRowInitDialog, &handler, row);
  return DispatchPageMessage(page, message, wParam, lParam, kFontOptionsDialogIndex, kModalDialog, handler);
}

}  // namespace vorlui
