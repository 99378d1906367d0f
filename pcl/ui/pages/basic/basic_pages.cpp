// The control tables of the basic and paper source pages.
#include "pages/basic/basic_pages.h"

#include <array>

#include "controls/button_actions.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/option_lists.h"
#include "controls/message_routing.h"
#include "pages/basic/basic_hooks.h"
#include "pages/basic/source_dialogs.h"
#include "pages/binding/binding_page.h"
#include "pages/device/web_page_button.h"
#include "pages/favourites/favourites_pages.h"
#include "pages/layout/layout_dialog.h"
#include "pages/margins/margin_page.h"
#include "pages/pictures/illustration.h"
#include "pages/pictures/option_pictures.h"
#include "pages/position/position_page.h"
#include "pages/shared/output_size.h"
#include "pages/shared/page_hooks.h"
#include "pages/shared/picture_settings.h"
#include "pages/shared/preview_tooltips.h"
#include "pages/shared/summary_icons.h"
#include "pclcommon/base/resource_ids.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::BitmapId;
using vorlres::label;
using vorlres::StringId;

// One-element setting lists for the rows below. A row gives the list together with its length, so
// a row naming one of these has 1 in its second field, and a row bound to no setting has 0 and
// nullptr. Several rows may share a list: kZoom serves the zoom box 1010 and the texts 1177 and
// 1185, so all three follow the one setting.
constexpr ControlOption kManualZoom[] = {{DDMID::ScalingOn, kEvalAlways}};
constexpr ControlOption kZoom[] = {{DDMID::ScalePercent, kEvalAlways}};
constexpr ControlOption kCopies[] = {{DDMID::Copies, kEvalAlways}};
constexpr ControlOption kPaperSize[] = {{DDMID::PaperSize, kEvalAlways}};
constexpr ControlOption kOrientation[] = {{DDMID::Orientation, kEvalAlways}};
constexpr ControlOption kOutputPaper[] = {{DDMID::OutputPaper, kEvalAlways}};
constexpr ControlOption kPagesPerSheet[] = {{DDMID::PagesPerSheet, kEvalAlways}};
constexpr ControlOption kPageOrder[] = {{DDMID::NupOrder, kEvalAlways}};
constexpr ControlOption kPageBorders[] = {{DDMID::NupPageBorders, kEvalAlways}};
constexpr ControlOption kDuplex[] = {{DDMID::Duplex, kEvalAlways}};
constexpr ControlOption kColourMode[] = {{DDMID::ColorMode, kEvalAlways}};
constexpr ControlOption kJobType[] = {{DDMID::JobType, kEvalAlways}};
constexpr ControlOption kInputTray[] = {{DDMID::InputTray, kEvalAlways}};
constexpr ControlOption kCollate[] = {{DDMID::Collate, kEvalAlways}};
constexpr ControlOption kPaperSettings[] = {{DDMID::PaperSettingsSheet, kEvalAlways}};
constexpr ControlOption kWebPage[] = {{DDMID::PrinterWebPage, kEvalAlways}};

// Both button rows, 3836 and 3837, point to the same kOrientationButtons, because the two controls
// stand for values of one setting. The 2 in that record is the length of this array and has to
// change with it.
constexpr std::int32_t kOrientationButtonControls[] = {3836, 3837};
constexpr ValueButtons kOrientationButtons{2, kOrientationButtonControls};

// Rows hold a pointer to their flags, with nullptr for none, so each flag word needs a named
// object of static lifetime whose address can be taken.
constexpr std::uint32_t kStaysEnabled = kItemStaysEnabled;

// The zoom and copies boxes: numbers of at most three digits, checked at
// every point; the copies box's length follows the model's highest count.
constexpr NumberFormat kWholeNumber{0, 0};
// With three digits and the sign refused, what can be typed stays within 0 to 999. The model's own
// range is narrower or wider than this record can say, so it is not expressed here.
constexpr EditDescriptor kZoomEdit{kEditNumeric | kEditSignRefused, 3, nullptr, &kWholeNumber,
                                   kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
// An edit row takes the address of this pointer, not of the descriptor itself. The same column
// also holds button actions, list descriptors and plain integers, so the compiler does not notice
// when one level of indirection is missing.
constexpr const EditDescriptor* kZoomEditCell = &kZoomEdit;
// Unlike kZoomEdit this record is not constant, because its length is fitted to the model at run
// time: a highest count of 99 needs 2 digits, one of 999 needs 3. The 3 is only the starting
// value. Declaring the record constexpr would make writing the length undefined behaviour.
EditDescriptor kCopiesEdit{kEditNumeric | kEditSignRefused, 3, nullptr, &kWholeNumber,
                           kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
// Points at the record itself, not at a copy, so a length changed later is what a reader of the
// row finds. The constant table needs only the address of this cell, which is fixed even though
// the record may change.
const EditDescriptor* const kCopiesEditCell = &kCopiesEdit;
// Handed by address to the spin row 1029. That row names the same setting as the copies box 1011,
// so the arrows and the box work on one value.
constexpr std::int32_t kNoConversion = 0;
// Shared by the two zoom texts, 1177 and 1185, and by the output size summary 3838 on both pages.
constexpr StaticDescriptor kStateOnly{kStaticStateOnly, 0};

// Shared by the paper size, output size and job type lists, so a change here reaches all three.
// The lists that show pictures bring descriptors of their own.
constexpr ListDescriptor kValueList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};

// The paper sheet, titled by the model: the bound edge and the room left
// for it, the page's position on the sheet, then the margins of each paper.
constexpr SubPageDescriptor kPaperSheetPages[] = {
    {vorlres::id(vorlres::DialogId::kBindingPage), SizeEntryPageProc, kBindingPageIndex, kNone, DDMID::None},
    {vorlres::id(vorlres::DialogId::kPositionPage), PositionPageProc, kPositionPageIndex, kNone, DDMID::None},
    {vorlres::id(vorlres::DialogId::kMarginPage), MarginPageProc, kMarginPageIndex, kNone, DDMID::None},
};
// The page count is taken from the array, so a new page needs only its row above. The sheet has no
// template of its own and names that of its first page, which means that reordering the pages also
// changes the template used here.
constexpr NestedSheetDescriptor kPaperSheet{kPaperSheetPages, static_cast<std::uint16_t>(std::size(kPaperSheetPages)),
                                            kPaperSheetPages[0].template_id, kNone, DDMID::PaperSettingsSheet};
// A button reaches its window through a chain of records: the table row points to a ButtonAction,
// that to a SubDialogAction, and that to the sheet or dialog. The setting given here is the one
// the button's row names.
constexpr SubDialogAction kPaperSheetAction{&kPaperSheet, 1, DDMID::PaperSettingsSheet};
// The action code has to agree with the kind of record at the end of the chain: kNestedSheet goes
// with a NestedSheetDescriptor, kModalDialog with a SubPageDescriptor.
constexpr ButtonAction kPaperSheetButton{ButtonActionCode::kNestedSheet, &kPaperSheetAction};
// Needs no argument record. The row of button 1090 pairs it with BasicPageDefaultsHook, which also
// covers the settings that depend on the colour choice and the feed edge.
constexpr ButtonAction kDefaultsAction{ButtonActionCode::kDefaults, nullptr};

// The settings dialogs of the job modes: the item of value n of setting 334
// opens the dialog of mode n; mode 0 has none.
constexpr ControlOption kJobModeSettings[] = {{DDMID::JobModeSettings, kEvalAlways}};
// The third field is the page index, and the dialog's procedure repeats it as a template argument:
// 22 here and RoutePageMessage<22, ...> in CodeJobDialogProc. The two have to change together, or
// the messages are routed for another page.
constexpr SubPageDescriptor kCodeJobDialog{533, CodeJobDialogProc, 22, kNone, DDMID::None};
constexpr SubPageDescriptor kPlainJobDialog{3340, PlainJobDialogProc, 42, kNone, DDMID::None};
// These records follow the order of the job modes, not of the page indexes: the count dialog
// belongs to mode 3 and has index 44, the timed dialog belongs to mode 4 and has index 43.
constexpr SubPageDescriptor kCountJobDialog{3400, CountJobDialogProc, 44, kNone, DDMID::None};
constexpr SubPageDescriptor kTimedJobDialog{3377, TimedJobDialogProc, 43, kNone, DDMID::None};
constexpr SubDialogAction kOpenCodeJob{&kCodeJobDialog, 1, DDMID::JobModeSettings};
constexpr SubDialogAction kOpenPlainJob{&kPlainJobDialog, 1, DDMID::JobModeSettings};
constexpr SubDialogAction kOpenCountJob{&kCountJobDialog, 1, DDMID::JobModeSettings};
constexpr SubDialogAction kOpenTimedJob{&kTimedJobDialog, 1, DDMID::JobModeSettings};
// One action for each mode that has a dialog. Nothing here names the mode; it comes only from the
// position of the action in kModeSettingsSubItems.
constexpr ButtonAction kCodeJobButton{ButtonActionCode::kModalDialog, &kOpenCodeJob};
constexpr ButtonAction kPlainJobButton{ButtonActionCode::kModalDialog, &kOpenPlainJob};
constexpr ButtonAction kCountJobButton{ButtonActionCode::kModalDialog, &kOpenCountJob};
constexpr ButtonAction kTimedJobButton{ButtonActionCode::kModalDialog, &kOpenTimedJob};
constexpr std::int32_t kJobModeLabel = label(StringId::kMnemonicJobModeDialogs);
// The position is the job mode, so the order must not change. With setting 334 at 3, the item at
// index 3 leads through kCountJobButton and kOpenCountJob to template 3400. Item 0 has no action,
// hence nullptr. All five repeat control 3833, since the chosen one acts in place of that button's
// own row. A new mode needs kJobModeCount raised and its item added at the end; too few items
// would still compile and leave a zeroed one.
constexpr std::array<ControlItem, kJobModeCount> kModeSettingsSubItems = {{
    {3833, 1, kJobModeSettings, kTypePushButton, nullptr, nullptr, 3833, kJobModeLabel, &kStaysEnabled},
    {3833, 1, kJobModeSettings, kTypePushButton, nullptr, &kCodeJobButton, 3833, kJobModeLabel, &kStaysEnabled},
    {3833, 1, kJobModeSettings, kTypePushButton, nullptr, &kPlainJobButton, 3833, kJobModeLabel, &kStaysEnabled},
    {3833, 1, kJobModeSettings, kTypePushButton, nullptr, &kCountJobButton, 3833, kJobModeLabel, &kStaysEnabled},
    {3833, 1, kJobModeSettings, kTypePushButton, nullptr, &kTimedJobButton, 3833, kJobModeLabel, &kStaysEnabled},
}};
// Carried by the job mode button 3833 and by the manual source button 1006 of the second page.
constexpr std::uint32_t kLabelFollows = kItemLabelFollows;

// The layout dialog, titled by the model's name of its button.
constexpr ControlOption kLayoutDialogButton[] = {{DDMID::LayoutSettings, kEvalAlways}};
// The last field names the setting whose model text becomes the title. The job mode dialogs above
// give None there.
constexpr SubPageDescriptor kLayoutDialog{vorlres::id(vorlres::DialogId::kLayoutDialog), LayoutDialogProc,
                                          kLayoutDialogIndex, kNone, DDMID::LayoutSettings};
constexpr SubDialogAction kOpenLayoutDialog{&kLayoutDialog, 1, DDMID::LayoutSettings};
constexpr ButtonAction kLayoutButton{ButtonActionCode::kModalDialog, &kOpenLayoutDialog};

// The pictures of rows 1105, 1761 and 1762. They share IllustrationItemHook with row 1187, which
// passes nullptr in place of a picture, so the hook has to tell the two cases apart.
constexpr SinglePicture kPrinterPicture{vorlres::id(BitmapId::kPrinterPicture)};
constexpr SinglePicture kStaplePicture{vorlres::id(BitmapId::kStaplePicture)};
constexpr SinglePicture kTrayPicture{vorlres::id(BitmapId::kTrayPicture)};

// A row reads: control, number of settings, settings, type, hook, type-specific record, label
// control, label text, flags. The copies row is control 1011 with one setting, an edit box,
// CopiesEditHook, and its label in control 1327; a check box such as 1184 is its own label. The
// first row belongs to no control and has only a hook that answers 0. A new row means raising the
// 32 here and in the assertion below, as the array would fill rows that are not written with
// zeros.
constexpr std::array<ControlItem, 32> kBasicItems = {{
    {kNone, 0, nullptr, kTypeNone, &NoOpItemHook, nullptr, kNone, kNone, nullptr},
    {1184, 1, kManualZoom, kTypeCheckBox, nullptr, nullptr, 1184, label(StringId::kMnemonicManualZoom), nullptr},
    {1010, 1, kZoom, kTypeEdit, &ZoomEditHook, &kZoomEditCell, kNone, kNone, nullptr},
    {1177, 1, kZoom, kTypeStatic, nullptr, &kStateOnly, 1177, label(StringId::kMnemonicZoom), nullptr},
    {1185, 1, kZoom, kTypeStatic, nullptr, &kStateOnly, kNone, kNone, nullptr},
    {1011, 1, kCopies, kTypeEdit, &CopiesEditHook, &kCopiesEditCell, 1327, label(StringId::kMnemonicCopies), nullptr},
    {1029, 1, kCopies, kTypeSpin, nullptr, &kNoConversion, kNone, kNone, nullptr},
    {1006, 1, kPaperSize, kTypeCombo, &PaperListRebuildHook, &kValueList, 1174, label(StringId::kMnemonicPaperSize),
     nullptr},
    {3836, 1, kOrientation, kTypeValueButtons, nullptr, &kOrientationButtons, kNone, kNone, nullptr},
    {3837, 1, kOrientation, kTypeValueButtons, nullptr, &kOrientationButtons, kNone, kNone, nullptr},
    {1008, 1, kOutputPaper, kTypeCombo, &PaperListRebuildHook, &kValueList, 1175,
     label(StringId::kMnemonicOutputSize), nullptr},
    {1351, 1, kPagesPerSheet, kTypeCombo, nullptr, &kPagesPerSheetPictureList, 1350, label(StringId::kMnemonicPagesPerSheet),
     nullptr},
    {1007, 1, kPageOrder, kTypeCombo, &ReevaluateComboHook, &kPageOrderPictureList, 1176,
     label(StringId::kMnemonicPageOrder), nullptr},
    {3834, 1, kPageBorders, kTypeCheckBox, nullptr, nullptr, 3834, label(StringId::kMnemonicPageBorders), nullptr},
    {1012, 1, kDuplex, kTypeCombo, nullptr, &kDuplexPictureList, 1179, label(StringId::kMnemonicDuplex), nullptr},
    {1352, 1, kLayoutDialogButton, kTypePushButton, nullptr, &kLayoutButton, 1352, label(StringId::kMnemonicLayout),
     &kStaysEnabled},
    {1187, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, &kStaysEnabled},
    {1186, 0, nullptr, kTypeNone, &SummaryIconsHook, nullptr, kNone, kNone, &kStaysEnabled},
    kPictureSettingsItem,
    {1615, 1, kColourMode, kTypeCombo, nullptr, &kColourModePictureList, 1616, label(StringId::kMnemonicColourMode),
     nullptr},
    {1105, 0, nullptr, kTypeNone, &IllustrationItemHook, &kPrinterPicture, kNone, kNone, nullptr},
    {1761, 0, nullptr, kTypeNone, &IllustrationItemHook, &kStaplePicture, kNone, kNone, nullptr},
    {1762, 0, nullptr, kTypeNone, &IllustrationItemHook, &kTrayPicture, kNone, kNone, nullptr},
    {1699, 1, kJobType, kTypeCombo, nullptr, &kValueList, 1698, label(StringId::kMnemonicJobType), nullptr},
    {1354, 1, kPaperSettings, kTypePushButton, nullptr, &kPaperSheetButton, 1354,
     label(StringId::kMnemonicPaperSettings), &kStaysEnabled},
    {3831, 1, kWebPage, kTypePushButton, &WebPageButtonHook, nullptr, kNone, kNone, &kStaysEnabled},
    {3838, 0, nullptr, kTypeNone, &OutputSizeSummaryHook, &kStateOnly, kNone, kNone, nullptr},
    {3833, 1, kJobModeSettings, kTypePushButton, &ModeSettingsButtonHook, kModeSettingsSubItems.data(), 3833,
     label(StringId::kMnemonicJobModeSettings), &kLabelFollows},
    {1090, 0, nullptr, kTypePushButton, &BasicPageDefaultsHook, &kDefaultsAction, kNone, kNone, nullptr},
    {1013, 0, nullptr, kTypeCombo, &FavouriteComboHook, nullptr, kNone, kNone, &kStaysEnabled},
    {1355, 0, nullptr, kTypePushButton, &AddFavouriteButtonHook, &kAddFavouriteAction, kNone, kNone, &kStaysEnabled},
    {1356, 0, nullptr, kTypePushButton, &OrganiseFavouritesButtonHook, &kOrganiseFavouritesAction, kNone, kNone,
     &kStaysEnabled},
}};
static_assert(kBasicItems.size() == 32);

// Pairs of control and help topic in the form Windows help expects, ended by two zeros; anything
// after them would not be found. A label shares the topic of its control, so 1327, 1011 and 1029
// all lead to 1020.
constexpr std::uint32_t kBasicHelpPairs[] = {
    1186, 1000,  1187, 1010,  1327, 1020,  1011, 1020,  1029, 1020,  1174, 1030,  1006, 1030,  1175, 1040,
    1008, 1040,  1184, 1050,  1177, 1060,  1010, 1065,  1185, 1065,  1179, 1100,  1012, 1100,  1350, 1080,
    1351, 1080,  1176, 1195,  1007, 1195,  1352, 1095,  1698, 10090, 1699, 10090, 3833, 10100, 3831, 10110,
    1354, 10120, 1615, 10020, 1616, 10020, 1090, 1190,  1013, 10050, 1716, 10050, 1355, 10060, 1356, 10070,
    3835, 10140, 3836, 10150, 3837, 10160, 3838, 10130, 3834, 10170, 0,    0};
// Control 3835 has a help topic above but no row in kBasicItems, so it is listed here. kNone ends
// the list.
constexpr std::int32_t kBasicExtraControls[] = {3835, kNone};

// The paper source list's buttons open the dialogs of the manual feed (page 40), the
// automatic source (41) and the second source (10).
constexpr ControlOption kManualSourceButton[] = {{DDMID::ManualSourceSettings, kEvalAlways}};
constexpr ControlOption kAutoSourceButton[] = {{DDMID::AutoSourceSettings, kEvalAlways}};
constexpr ControlOption kSourceOptionsButton[] = {{DDMID::SourceOptions, kEvalAlways}};
// The three source dialogs take their indexes and procedures from source_dialogs.h, so no number
// is repeated here as it is for the job mode dialogs.
constexpr SubPageDescriptor kManualSourceDialog{vorlres::id(vorlres::DialogId::kManualSourceDialog),
                                                ManualSourceDialogProc, kManualSourceDialogIndex, kNone, DDMID::None};
constexpr SubPageDescriptor kAutoSourceDialog{vorlres::id(vorlres::DialogId::kAutoSourceDialog), AutoSourceDialogProc,
                                              kAutoSourceDialogIndex, kNone, DDMID::None};
constexpr SubPageDescriptor kSourceOptionsDialog{vorlres::id(vorlres::DialogId::kSourceOptionsDialog),
                                                 SourceOptionsDialogProc, kSourceOptionsDialogIndex, kNone,
                                                 DDMID::None};
constexpr SubDialogAction kOpenManualSource{&kManualSourceDialog, 1, DDMID::ManualSourceSettings};
constexpr SubDialogAction kOpenAutoSource{&kAutoSourceDialog, 1, DDMID::AutoSourceSettings};
constexpr SubDialogAction kOpenSourceOptions{&kSourceOptionsDialog, 1, DDMID::SourceOptions};
// The manual and automatic buttons pair these actions with hooks that first offer to switch to
// their source; the dialog follows whatever the answer. The row of the source options button has
// no hook, so its action runs without an offer.
constexpr ButtonAction kManualSourceAction{ButtonActionCode::kModalDialog, &kOpenManualSource};
constexpr ButtonAction kAutoSourceAction{ButtonActionCode::kModalDialog, &kOpenAutoSource};
constexpr ButtonAction kSourceOptionsAction{ButtonActionCode::kModalDialog, &kOpenSourceOptions};

// The banner page's note, shown on one combination of its settings (on
// models that ask for it): the banner page taken from the manual feed in a
// two-sided job.
// The page's defaults leave the banner page alone.
constexpr ControlOption kCoverSheet[] = {{DDMID::CoverSheet, kEvalAlways}};
// The note's row names the banner page setting, so the defaults could reach that setting through
// it. This flag holds them off.
constexpr std::uint32_t kKeptByDefaults = kItemKeptByDefaults;

// Control numbers count only within their page: 1006 and 1008 are the paper lists on the basic
// page, but the manual and automatic source buttons here. Rows cannot be moved between the tables
// without checking for such clashes. The 11 here and in the assertion below goes up with each new
// row.
constexpr std::array<ControlItem, 11> kPaperSourceItems = {{
    {1016, 1, kInputTray, kTypeCombo, &ReevaluateSourceComboHook, &kPaperSourceValues, 1182,
     label(StringId::kMnemonicPaperSource), nullptr},
    {1006, 1, kManualSourceButton, kTypePushButton, &ManualSourceButtonHook, &kManualSourceAction, 1006,
     label(StringId::kMnemonicManualSource), &kLabelFollows},
    {1008, 1, kAutoSourceButton, kTypePushButton, &AutoSourceButtonHook, &kAutoSourceAction, 1008,
     label(StringId::kMnemonicAutoSource), &kStaysEnabled},
    {1001, 1, kSourceOptionsButton, kTypePushButton, nullptr, &kSourceOptionsAction, 1001,
     label(StringId::kMnemonicSourceOptions), &kStaysEnabled},
    {1031, 1, kCollate, kTypeCheckBox, nullptr, nullptr, 1031, label(StringId::kMnemonicCollate), nullptr},
    {1187, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, &kStaysEnabled},
    {1186, 0, nullptr, kTypeNone, &SummaryIconsHook, nullptr, kNone, kNone, &kStaysEnabled},
    kPictureSettingsItem,
    {3831, 1, kWebPage, kTypePushButton, &WebPageButtonHook, nullptr, kNone, kNone, &kStaysEnabled},
    {3838, 0, nullptr, kTypeNone, &OutputSizeSummaryHook, &kStateOnly, kNone, kNone, nullptr},
    {1572, 1, kCoverSheet, kTypeNone, &ConditionalLabelHook, nullptr, kNone, kNone, &kKeptByDefaults},
}};
static_assert(kPaperSourceItems.size() == 11);

// Topics too belong to the page: control 1185 leads to 1197 here and to 1065 on the basic page, so
// the two lists cannot be merged. A pair needs no row in the table, as 1004 and 1763 show. The two
// zeros end the list.
constexpr std::uint32_t kPaperSourceHelpPairs[] = {
    1186, 1000,  1187, 1010,  1182, 1140,  1016, 1140,  1006, 11060, 1008, 11070, 1004, 11000, 1001, 1160,
    1191, 11020, 1014, 11020, 1181, 1120,  1015, 1120,  1031, 1130,  1184, 1185,  1018, 1185,  1185, 1197,
    1019, 1197,  1763, 11030, 1764, 11040, 1003, 1175,  3831, 10110, 1090, 1190,  3800, 11080, 3838, 10130,
    1189, 11090, 1020, 11090, 1765, 11100, 1766, 11110, 1767, 11120, 1768, 11130, 0,    0};

constexpr std::uint32_t kPageHelpContext = 9999;

}  // namespace

// The slot keeps pointers to the tables and not copies, which holds because the tables last as
// long as the program. The row count travels beside the pointer, since the table has no end mark,
// unlike the help pairs and the extra controls.
FeatureSlot kBasicPageSlot{kBasicItems.data(), kBasicItems.size(),  kPageHelpContext,
                           kBasicHelpPairs,    kBasicExtraControls, 0};
// This page has no controls beyond its table to list, hence nullptr where the basic page gives
// kBasicExtraControls.
FeatureSlot kPaperSourcePageSlot{
    kPaperSourceItems.data(), kPaperSourceItems.size(), kPageHelpContext, kPaperSourceHelpPairs, nullptr, 0};

// Windows fixes the parameters of a dialog procedure and leaves no room for a page index, so each
// page has its own small procedure that adds it. The procedure keeps no state.
INT_PTR CALLBACK BasicPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePreviewPageMessage(page, message, wParam, lParam, kBasicPageIndex);
}

// The job modes' dialogs replace no row of the engine's table.
INT_PTR CALLBACK CodeJobDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // The index is a template argument here, which gives each dialog its own instance of the router;
  // the two main pages pass theirs as an ordinary argument instead.
  return RoutePageMessage<22, kModalDialog>(page, message, wParam, lParam);
}
INT_PTR CALLBACK PlainJobDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<42, kModalDialog>(page, message, wParam, lParam);
}
// Index 43 matches kTimedJobDialog and 44, below, kCountJobDialog. The procedures stand in index
// order, the records above in mode order, so the two lists cannot be matched by position.
INT_PTR CALLBACK TimedJobDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<43, kModalDialog>(page, message, wParam, lParam);
}
INT_PTR CALLBACK CountJobDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<44, kModalDialog>(page, message, wParam, lParam);
}

// Takes the same route as the basic page; only the index differs, and it picks the second page.
INT_PTR CALLBACK PaperSourcePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePreviewPageMessage(page, message, wParam, lParam, kPaperSourcePageIndex);
}

}  // namespace vorlui
