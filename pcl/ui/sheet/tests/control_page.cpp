/*
 * Runs a dialog page made for the tests, so that they can work its controls as a user does and
 * then look at the settings behind them. Static tables bind control ids to settings and to the
 * data their control types need, and three feature slots hold these tables for the main page, a
 * nested sheet and a modal dialog. SetUp creates a real sheet state, then swaps in a model with
 * trays and a feature table made from the slots. RunPage opens the page on that state, lets the
 * test act on it and closes it with OK. TearDown swaps both back before it frees anything, so the
 * sheet state ends with the model and table it was created with.
 */
#include "control_page.h"

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/feature_slots.h"
#include "controls/file_choice.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_data.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_access.h"
#include "sheet/sheet_host.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/module_services.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vorl::DDMID;
using namespace vorlui;

// Names the dialog in controls.vrs; RunPage opens it by this number and also recognises it by the
// number among other dialogs that come up.
constexpr int kTemplate = 100;

// Each of these arrays holds a single entry, which is what Item counts on when it passes 1 along
// with the pointer.
constexpr ControlOption kOrientation[] = {{DDMID::Orientation, kEvalOnActivation}};
constexpr ControlOption kCollate[] = {{DDMID::Collate, kEvalOnActivation}};
constexpr ControlOption kPagesPerSheet[] = {{DDMID::PagesPerSheet, kEvalOnActivation}};
constexpr ControlOption kDuplex[] = {{DDMID::Duplex, kEvalOnActivation}};
constexpr ControlOption kCopies[] = {{DDMID::Copies, kEvalOnActivation}};
constexpr ControlOption kBrightness[] = {{DDMID::Brightness, kEvalOnActivation}};
constexpr ControlOption kContrast[] = {{DDMID::Contrast, kEvalOnActivation}};
constexpr ControlOption kPaper[] = {{DDMID::PaperSize, kEvalOnActivation}};
constexpr ControlOption kInputTray[] = {{DDMID::InputTray, kEvalOnActivation}};
constexpr ControlOption kPin[] = {{DDMID::IdentityPassword, kEvalOnActivation}};
// Finishing that no page of the sample model offers, for its rules.
constexpr ControlOption kStaple[] = {{DDMID::StaplePosition, kEvalAlways}};
constexpr ControlOption kPunch[] = {{DDMID::PunchPosition, kEvalAlways}};
constexpr ControlOption kFold[] = {{DDMID::FoldSheets, kEvalAlways}};

// The order decides the value: the first button stands for orientation 1 and the second for 2, so
// a click on 3837 stores 2.
constexpr std::int32_t kOrientationButtonControls[] = {3836, 3837};
constexpr ValueButtons kOrientationButtons{2, kOrientationButtonControls};
constexpr ListDescriptor kComboList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
constexpr ListDescriptor kListBoxList{kListValues, 0, 0, 0, nullptr, nullptr, nullptr};
constexpr UINT kDigits[] = {9219, 0};
constexpr CharacterSetDescriptor kNumberCharset{kDigits, nullptr, nullptr, nullptr, 445};
// The text is checked when the box loses the focus or the page is left, so a test that types
// copies must click another control before it looks at the stored value.
constexpr EditDescriptor kCopiesEdit{kEditNumeric, 5, &kNumberCharset, nullptr, kCheckAtKillActive | kCheckAtKillFocus};
// An edit item's extra data is the address of a pointer to the descriptor, not of the descriptor
// itself, so the pointer needs a static variable of its own.
constexpr const EditDescriptor* kCopiesEditCell = &kCopiesEdit;
constexpr CharacterSetDescriptor kPinCharset{kDigits, nullptr, nullptr, nullptr, 743};
constexpr EditDescriptor kPinEdit{kEditScrambled | kEditLive | kEditLenient, 12, &kPinCharset, nullptr,
                                  kCheckAtKillActive | kCheckAtKillFocus};
constexpr const EditDescriptor* kPinEditCell = &kPinEdit;
constexpr std::int32_t kNoConvert = 0;
constexpr ScrollDescriptor kScroll{0, 2};
constexpr TrackBarDescriptor kTrack{2, 1, 0};
constexpr StaticDescriptor kValueText{kStaticValueText, 0};
constexpr IconDescriptor kIcon{1, 1, 0};
constexpr ButtonAction kNothing{ButtonActionCode::kNothing, nullptr};

// Opened from the page by push buttons, with templates of the driver's
// resource file: a nested sheet (1507) whose page is the paper-source page
// (index 1, its collate box), and a modal dialog (1508), the credentials
// template (index 2, the user ID typed live).
constexpr PageIndex kNestedSheetPage = 1;
constexpr PageIndex kSubDialogPage = 2;
// A Win32 dialog procedure has no parameter for the page index, so the index is fixed as a
// template argument and each page needs its own procedure. It must agree with the index in the
// page's descriptor and with the slot filled in SetUp.
INT_PTR CALLBACK NestedPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kNestedSheetPage, kNestedPage>(page, message, wParam, lParam);
}
INT_PTR CALLBACK SubDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kSubDialogPage, kModalDialog>(page, message, wParam, lParam);
}
constexpr std::uint16_t kPaperSourceTemplate = vorlres::id(vorlres::DialogId::kPaperSourcePage);
constexpr std::uint16_t kCredentialsTemplate = vorlres::id(vorlres::DialogId::kCredentialsDialog);
constexpr SubPageDescriptor kNestedPages[] = {
    {kPaperSourceTemplate, NestedPageProc, kNestedSheetPage, kNone, DDMID::None}};
constexpr NestedSheetDescriptor kNestedSheet{kNestedPages, 1, kPaperSourceTemplate, kNone, DDMID::Collate};
constexpr SubDialogAction kOpenNestedSheet{&kNestedSheet, 0, DDMID::None};
constexpr ButtonAction kMore{ButtonActionCode::kNestedSheet, &kOpenNestedSheet};
constexpr SubPageDescriptor kSubDialog{kCredentialsTemplate, SubDialogProc, kSubDialogPage, kNone, DDMID::None};
constexpr SubDialogAction kOpenSubDialog{&kSubDialog, 0, DDMID::None};
constexpr ButtonAction kOptions{ButtonActionCode::kModalDialog, &kOpenSubDialog};
constexpr ControlOption kUserName[] = {{DDMID::IdentityUserName, kEvalOnActivation}};
constexpr CharacterSetDescriptor kNameCharset{nullptr, nullptr, nullptr, nullptr, kNone};
// Checked at the dialog's OK and not on leaving the box, unlike the copies box.
constexpr EditDescriptor kNameEdit{kEditLive | kEditLenient, 32, &kNameCharset, nullptr, kCheckAtSubDialogOk};
constexpr const EditDescriptor* kNameEditCell = &kNameEdit;
// Where the job's copy is saved: its folder (at most 120 bytes) and its name
// without the extension (at most 8).
constexpr FileChoiceDescriptor kSaveCopy{
    kNone, kNone, 1, 8, 120, 0, static_cast<std::int32_t>(vorlres::id(vorlres::StringId::kFileLengthMessage)), 0,
    DDMID::JobCopyFileName, kNone, DDMID::None, kNone, -1, kNone, nullptr, DDMID::JobCopyFileDirectory,
    DDMID::JobCopyFileName, DDMID::None, kCheckFileLength | kCheckDirectoryLength | kCutExtension, nullptr, nullptr};
constexpr ButtonAction kSaveCopyAs{ButtonActionCode::kSaveFile, &kSaveCopy};
// The model's own document, opened with the shell.
constexpr std::int32_t kModelDocument = kNone;
constexpr ButtonAction kManual{ButtonActionCode::kShellOpen, &kModelDocument};
// const and not constexpr, because a reinterpret_cast is not allowed in a constant expression. The
// callback has to be cast back to its real type before it is called.
const ListDescriptor kPaperSources{kListValues, 0, 0, kListDrawCallback, nullptr,
                                   reinterpret_cast<ListCallback>(PaperSourceDrawCallback), nullptr};

// extra is untyped, so the compiler cannot tell whether it suits type: a list takes its
// descriptor, an edit box the address of a descriptor pointer. The item keeps the pointers it is
// given, so they must point to static data.
ControlItem Item(std::int32_t id, const ControlOption* option, std::int16_t type, const void* extra) {
  return ControlItem{id, 1, option, type, nullptr, extra, kNone, kNone, nullptr};
}

// Several controls may share a setting: 1011 and 1029 both hold the copies, and 3836, 3837, 1503
// and 1504 the orientation. The buttons 1507 to 1510 have no setting and are therefore written out
// with a count of 0 instead of going through Item.
const ControlItem kItems[] = {
    Item(3836, kOrientation, kTypeValueButtons, &kOrientationButtons),
    Item(3837, kOrientation, kTypeValueButtons, &kOrientationButtons),
    Item(1031, kCollate, kTypeCheckBox, nullptr),
    Item(1351, kPagesPerSheet, kTypeCombo, &kComboList),
    Item(1012, kDuplex, kTypeList, &kListBoxList),
    Item(1011, kCopies, kTypeEdit, &kCopiesEditCell),
    Item(1029, kCopies, kTypeSpin, &kNoConvert),
    Item(1500, kContrast, kTypeScrollBar, &kScroll),
    Item(1501, kBrightness, kTypeTrackBar, &kTrack),
    Item(1502, kPaper, kTypeStatic, &kValueText),
    Item(1503, kOrientation, kTypeDescription, nullptr),
    Item(1504, kOrientation, kTypeIcon, &kIcon),
    Item(1505, kDuplex, kTypeAvailability, nullptr),
    Item(1506, kDuplex, kTypePushButton, &kNothing),
    Item(1530, kPin, kTypeEdit, &kPinEditCell),
    ControlItem{1507, 0, nullptr, kTypePushButton, nullptr, &kMore, kNone, kNone, nullptr},
    ControlItem{1508, 0, nullptr, kTypePushButton, nullptr, &kOptions, kNone, kNone, nullptr},
    ControlItem{1509, 0, nullptr, kTypePushButton, nullptr, &kSaveCopyAs, kNone, kNone, nullptr},
    ControlItem{1510, 0, nullptr, kTypePushButton, nullptr, &kManual, kNone, kNone, nullptr},
    Item(1520, kInputTray, kTypeList, &kPaperSources),
    Item(1521, kInputTray, kTypeList, &kPaperSources),
    Item(1540, kStaple, kTypeCombo, &kComboList),
    Item(1541, kPunch, kTypeCombo, &kComboList),
    Item(1542, kFold, kTypeCombo, &kComboList),
};

// Not const and alive for the whole test program, so anything written into a slot during one test
// is still there in the next.
FeatureSlot g_slot{kItems, static_cast<std::uint16_t>(std::size(kItems)), 0, nullptr, nullptr, 0};

// Control 1031 is bound to the collation here as it is on the main page, so a test can compare
// what the two pages show for one setting.
const ControlItem kNestedItems[] = {Item(1031, kCollate, kTypeCheckBox, nullptr)};
FeatureSlot g_nested_slot{kNestedItems, static_cast<std::uint16_t>(std::size(kNestedItems)), 0, nullptr, nullptr, 0};
const ControlItem kSubDialogItems[] = {Item(1343, kUserName, kTypeEdit, &kNameEditCell)};
FeatureSlot g_sub_dialog_slot{kSubDialogItems, static_cast<std::uint16_t>(std::size(kSubDialogItems)), 0, nullptr,
                              nullptr, 0};

// Routed as a modal dialog because RunPage opens the page with DialogBoxParamW; EventFor has to
// name the same page index and kind.
INT_PTR CALLBACK TestPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kTestPage, kModalDialog>(page, message, wParam, lParam);
}


}  // namespace

// Looks in the main page's table alone: 1031 gives that page's check box, and 1343, which belongs
// to the modal dialog, gives null.
const ControlItem* ControlPageTest::ItemOf(std::int32_t id) {
  for (const ControlItem& item : kItems)
    if (item.control_id == id) return &item;
  return nullptr;
}

// Builds an event like those of the page's own messages, so that a test can call the engine
// directly, for instance while a message box is up.
ControlEvent ControlPageTest::EventFor(HWND page, UINT message) {
  ControlEvent event{};
  InitControlEvent(&event, page, nullptr, kTestPage, message, kModalDialog);
  return event;
}

// DialogBoxParamW does not return until the dialog ends, so act has to run from a modal script
// while the page is open. The page works on data_, where the test finds the results afterwards.
void ControlPageTest::RunPage(const std::function<void(HWND)>& act) {
  bool ran = false;
  ui::ScopedModalScript script([&](HWND dialog) {
    // Other dialogs opened during act, such as message boxes, are declined here and left to the
    // test's own scripts. ran is set before act is called, so the script cannot start act a second
    // time from within it.
    if (ui::dialog_template_id(dialog) != kTemplate || ran) return false;
    ran = true;
    // A failed ASSERT inside act returns from act alone; the page is still closed below.
    act(dialog);
    // Closed as a user closes it: its OK commits and applies the page.
    ui::click(GetDlgItem(dialog, kOkButton));
    // Ends the dialog even if the OK left it open, for instance after a refused value; otherwise
    // DialogBoxParamW would not return.
    EndDialog(dialog, IDOK);
    return true;
  });
  DialogBoxParamW(resources_, MAKEINTRESOURCEW(kTemplate), nullptr, TestPageProc, reinterpret_cast<LPARAM>(data_));
  // Without this a page that never opened would pass unnoticed, as none of the checks inside act
  // would have run.
  EXPECT_TRUE(ran);
}

void ControlPageTest::SetUp() {
  SheetFixture::SetUp();
  vorlui_ = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\vorlui.dll").c_str());
  ASSERT_NE(vorlui_, nullptr);
  InitModulePaths(vorlui_, nullptr);
  ASSERT_TRUE(LoadDataAccessLibrary(vorlui_));
  // copy_file without options throws if the target exists, so the machine's drive must not already
  // hold a controls.vrs.
  std::filesystem::copy_file(VORLUI_TEST_CONTROL_PAGE, machine_.drive_c() / "controls.vrs");
  resources_ = LoadLibraryExW(u"c:\\controls.vrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(resources_, nullptr);
  printer_handle_ = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer_handle_, nullptr);
  data_ = CreateSheetState(printer_handle_, nullptr, 0, kDocumentSheet);
  ASSERT_NE(data_, nullptr);
  data_->sheet->may_edit = 1;
  // The trays of this model report what they hold.
  std::string error;
  for (const char* file : {"VORLC35T.DDD", "VORLTRYB.DDD"})
    ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORLUI_TEST_MODEL_DIR) / file,
                                      std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(file),
                                      &error))
        << error;
  trays_model_ = OpenModelDatabaseFile((std::u16string(vplat::kDriverDirectory) + u"\\VORLC35T.DDD").c_str());
  ASSERT_NE(trays_model_, nullptr);
  // From here trays_model_ holds the model the sheet was created with, kept for TearDown to put
  // back.
  std::swap(trays_model_, data_->sheet->model);
  // Written straight into the current settings and not through ApplySettingChange, so no conflict
  // is evaluated and the page opens with exactly these values.
  const SettingsView view = SettingsView::OfBlock(data_->current.settings, data_->current.priv);
  // Cassette 1 (tray record 0): a user size fed by direction 1 with a named custom media type; cassette 2
  // (record 1): letter fed by the other direction with heavy paper.
  for (const auto& [id, value] : {std::pair{vorl::tray_paper(0), 275}, {vorl::tray_feed(0), 1},
                                  {vorl::tray_media(0), 13}, {vorl::tray_paper(1), 1}, {vorl::tray_feed(1), 2},
                                  {vorl::tray_media(1), 6}})
    ASSERT_EQ(view.SetNumber(id, value), SettingStatus::Ok) << vorl::to_u16(id);
  ASSERT_EQ(view.SetText(vorl::custom_media_name(0), u"Recycled Blue"), SettingStatus::Ok);
  // Pages without a slot stay null. The three indexes are the ones the dialog procedures pass to
  // RoutePageMessage; a mismatch would route a page's messages to another page's items.
  FeatureSlot* slots[kSlotCount] = {};
  slots[kTestPage] = &g_slot;
  slots[kNestedSheetPage] = &g_nested_slot;
  slots[kSubDialogPage] = &g_sub_dialog_slot;
  own_table_ = NewFeatureTable(slots);
  ASSERT_NE(own_table_, nullptr);
  // As with the model, own_table_ now keeps the sheet's first table.
  std::swap(own_table_, data_->sheet->feature_table);
}
void ControlPageTest::TearDown() {
  if (data_) {
    // Non-null after a finished SetUp means that the sheet still uses the tests' model; after this
    // swap trays_model_ is that model again and is closed below.
    if (trays_model_) std::swap(trays_model_, data_->sheet->model);
    std::swap(own_table_, data_->sheet->feature_table);
    FreeFeatureTable(own_table_);
    // Freed while the printer handle it was created with is still open, and after the swaps, so
    // that it no longer refers to the tests' model or table.
    FreeSheetState(data_);
  }
  if (trays_model_) CloseModelDatabase(trays_model_);
  if (printer_handle_) ClosePrinter(printer_handle_);
  if (resources_) FreeLibrary(resources_);
  ResetModulePaths();
  if (vorlui_) FreeLibrary(vorlui_);
  vplat::clear_message_boxes();
  SheetFixture::TearDown();
}

}  // namespace vorlui_test
