// The option rows, written once.
#include "pscommon/sheet/option_rows.h"

#include <array>
#include <string_view>

#include "pscommon/job/stored_job_rules.h"

namespace pscommon::sheet {
namespace {

using T = RowType;
using O = RowOption;

// Icons of compstui.
constexpr DWORD kOptionIcon = 64072;

// The rows' own option tables.
constexpr O kCopies[] = {{"", 20305, 64046}, {"", 1, 9999}};
// In the table of a List row each entry is one choice: the keyword, then two numbers, the last
// being an icon or 0 for none. The condition texts of sheet_items.cpp name these keywords, so one
// respelt on one side only stops matching without any error.
constexpr O kOrientation[] = {{"Portrait", 20302, 64022}, {"Landscape", 20303, 64023}};
constexpr O kIcmMethod[] = {{"None", 20403, 64052}, {"System", 20404, 64052}, {"Driver", 20405, 64052},
                            {"Device", 20406, 64052}};
constexpr O kIcmIntent[] = {{"Saturate", 20408, 0}, {"Contrast", 20409, 0}, {"ColorMetric", 20410, 0},
                            {"AbsColorMetric", 20411, 0}};
constexpr O kTTOption[] = {{"SubDev", 20413, 64021}, {"DownloadSoft", 20414, 64019}};
// The table of a Number row holds no choices. Both entries have an empty keyword, and the second
// gives the lowest and the highest value, here 25 and 400.
constexpr O kScale[] = {{"", 20416, 64045}, {"", 25, 400}};
// "Mono" greys #ICMMethod and #ICMIntent through the rule "#Color = Mono". The numbers run against
// the order of the entries, so a choice's number cannot be worked out from its position.
constexpr O kColor[] = {{"Mono", 20419, 64039}, {"Color", 20418, 64040}};
constexpr O kOutputFormat[] = {{"Speed", 20504, kOptionIcon}, {"Portability", 20505, kOptionIcon},
                               {"EPS", 20506, kOptionIcon}, {"Archive", 20507, kOptionIcon}};
constexpr O kTTDownload[] = {{"Automatic", 20509, 0}, {"Outline", 20510, 0}, {"Bitmap", 20511, 0},
                             {"NativeTrueType", 20512, 0}};
constexpr O kPSLevel[] = {{"", 0, 0}, {"", 1, 3}};
// Five tables hold the keywords True and False, but they differ in numbers, icons or order and
// cannot stand in for one another. This one serves %PSErrorHandler, %Mirroring and %Negative.
constexpr O kTrueFalseIcons[] = {{"True", 20002, 64004}, {"False", 20003, 64003}};
constexpr O kImageRotation[] = {{"None", 20005, 0}, {"PortOnly", 21004, 0}, {"LandOnly", 21005, 0}, {"All", 21006, 0}};
constexpr O kPageOrder[] = {{"FrontToBack", 21009, 0}, {"BackToFront", 21010, 0}};
constexpr O kBannerSheet[] = {{"UsePrinterSetting", 21014, 0}, {"PrintStartPage", 21015, 0}, {"None", 21016, 0}};
// Same keywords and numbers as kTrueFalse in the opposite order: position 0 is False here and True
// there, which matters to code that goes by position.
constexpr O kMailNotify[] = {{"False", 20005, 0}, {"True", 20004, 0}};
// One table for the four Text rows, $MailAddress, $StoredJobUserId, $StoredJobPassword and
// $DocumentName; a change of 128 reaches all of them.
constexpr O kText128[] = {{"", 0, 0}, {"", 0, 128}};
constexpr O kMetafileSpooling[] = {{"True", 20000, 64008}, {"False", 20001, 64007}};
constexpr O kTrueFalse[] = {{"True", 20004, 0}, {"False", 20005, 0}};
// "Delay" is the job type the delayed-print dialog, the private DEVMODE and
// the job header know beside the other three.
constexpr O kJobType[] = {{"Normal", 21701, 0}, {"Secure", 21702, 0}, {"Proof", 21703, 0}, {"Delay", 21704, 0}};
constexpr O kUIStaple[] = {{"MixStapleSingle", 21903, 0}, {"MixStapleDouble", 21904, 0}};
constexpr O kUIPunch[] = {{"MixPunch", 21905, 0}};
constexpr O kSpecifyDocName[] = {{"Auto", 21803, 0}, {"Input", 21802, 0}};
// The named constant stands where kScale has 400, so the row's highest value follows it when it
// changes.
constexpr O kStartPrintTime[] = {{"", 0, 0}, {"", 0, kLatestStartTime}};
constexpr O kMixOrientation[] = {{"Portrait", 21900, 0}, {"Landscape", 21901, 0}};
// The counts are keywords, not numbers: the row is a List, and the rule "%PagePerSheet =
// 1,Booklet" compares text. Booklet is the one choice of this row that HiddenOptions can take
// away.
constexpr O kPagePerSheet[] = {{"1", 22001, 0}, {"2", 22002, 0}, {"4", 22003, 0}, {"6", 22004, 0},
                               {"9", 22005, 0}, {"16", 22006, 0}, {"Booklet", 22014, 0}};
// False has effects beyond its own row: in $SaddleMargin it greys $SaddleMarginWidth, and in
// $ColorBalanceAdjustment it greys $ColorBalanceTarget and the densities.
constexpr O kTrueFalsePlain[] = {{"True", 20002, 0}, {"False", 20003, 0}};
// The range 0 to 50 is shared by the saddle width and both binding widths, so none of the three
// can be widened alone.
constexpr O kMarginWidth[] = {{"", 22013, 0}, {"", 0, 50}};
constexpr O kBindMargin[] = {{"None", 22103, 0},     {"TopSef", 22104, 0},    {"LeftSef", 22105, 0},
                             {"RightSef", 22106, 0}, {"BottomSef", 22107, 0}, {"TopLef", 22108, 0},
                             {"LeftLef", 22109, 0},  {"RightLef", 22110, 0},  {"BottomLef", 22111, 0}};
// Rules name both keywords: General hides KVRGBBCorrection and greys !ImageBalance, while Expert
// can show KVRGBCCorrection again after an earlier step has greyed it.
constexpr O kGraphicsMode[] = {{"General", 22401, 0}, {"Expert", 22402, 0}};
// HiddenOptions takes out Cyan, Magenta and Yellow by these keywords when the job is black only,
// which leaves Black.
constexpr O kBalanceTarget[] = {{"Black", 22606, 0}, {"Cyan", 22607, 0}, {"Magenta", 22608, 0}, {"Yellow", 22609, 0}};
// One range, 0 to 6, for all twelve $ColorDensity_ rows.
constexpr O kDensity[] = {{"", 0, 0}, {"", 0, 6}};

// Push-button data and extensions.
constexpr RowPushButton kVersionButton = {0x80, 1, kOptionIcon, 21409};
constexpr RowPushButton kHelpButton = {0, 1, kOptionIcon, 21408};
constexpr RowPushButton kDefaultButton = {0, 1, kOptionIcon, 21410};
// Shared by seven page buttons. Its values equal those of kVersionButton, but a change here leaves
// the !VersionButton row alone.
constexpr RowPushButton kPageButton = {0x80, 1, kOptionIcon, 21409};
constexpr RowPushButton kBalanceButton = {0, 1, 0, 0};
constexpr RowExtension kCollateBox = {2, 20306, 64030};
// A RowExtension like the check box, so $MailNotify carries it under the kind PushButton; rows
// made by Button use PushButtonData and the other pointer.
constexpr RowExtension kAddressButton = {0, 21500, 0};

// The parameters take icon before help, while the row stores help before icon. Group(20300, 0,
// kShown, 64009, 11101) thus gives icon 64009 and help 11101, and a group with help but no icon
// must pass 0 first, as row 38 does. The empty keyword keeps these headings out of FindOptionRow.
constexpr OptionRow Group(DWORD name, BYTE level, bool shown, DWORD icon = 0, DWORD help = 0) {
  return {"", T::Group, level, name, help, icon, shown, {}, RowExtensionKind::None, nullptr, nullptr};
}
// A row whose item the pages (or the tree) show by keyword.
constexpr OptionRow Row(const char* keyword, T type, BYTE level, bool shown, DWORD name = 0, DWORD help = 0,
                        std::span<const O> options = {}) {
  // The row's own icon is 0; icons sit in the option entries. Rows for the printer's own features,
  // for instance Row("Jog", T::List, 1, kShown), give no name, help or options here.
  return {keyword, type, level, name, help, 0, shown, options, RowExtensionKind::None, nullptr, nullptr};
}
// The row keeps the address of data, not a copy, so data has to be one of the constants above; the
// address of a temporary would not compile in the constexpr table.
constexpr OptionRow Button(const char* keyword, BYTE level, bool shown, DWORD name, DWORD help,
                           const RowPushButton& data) {
  // The kind tells a reader which of the two pointers to follow: with PushButtonData it is this
  // one, and the extension is null.
  return {keyword, T::PushButton, level, name, help, 0, shown, {}, RowExtensionKind::PushButtonData, &data, nullptr};
}
// Changes a copy of the row and returns it, so calls can nest inside the table. For row 2, Row
// first gives the kind None and two null pointers, then CheckBox and the address of kCollateBox
// are set. The extension has to outlive the table.
constexpr OptionRow WithExtension(OptionRow row, RowExtensionKind kind, const RowExtension& extension) {
  row.extension_kind = kind;
  row.extension = &extension;
  return row;
}
// A picture or link of the pages: a heading without a name of its own.
constexpr OptionRow Picture(const char* keyword, BYTE level) { return Row(keyword, T::Group, level, false); }

constexpr bool kShown = true;
// Gives false for shown: the row stays in the table and FindOptionRow still finds it. Picture
// passes the same false.
constexpr bool kPages = false;

// Place and level together make the outline: a row belongs to the nearest row above it with a
// lower level. Rows 14 to 19 at level 2 lie under group 13, and row 20, back at level 1, under
// group 12, so moving a row can change its heading. The numbers in the comments are array
// positions; adding or removing a row means renumbering them and changing kOptionRowCount.
constexpr std::array<OptionRow, kOptionRowCount> kRows = {{
    /* 0 */ Row("$FeatureNone", T::Group, 0, kPages),
    /* 1 */ Group(20300, 0, kShown, 64009, 11101),
    /* 2 */ WithExtension(Row("#Copies", T::Number, 1, kShown, 20304, 11102, kCopies), RowExtensionKind::CheckBox,
                          kCollateBox),
    /* 3 */ Row("Collate", T::List, 1, kPages),
    /* 4 */ Row("%Orientation", T::List, 1, kShown, 20301, 11103, kOrientation),
    /* 5 */ Group(20400, 0, kShown, 64057),
    /* 6 */ Group(20401, 1, kShown, 64051),
    /* 7 */ Row("#ICMMethod", T::List, 2, kShown, 20402, 11106, kIcmMethod),
    /* 8 */ Row("#ICMIntent", T::List, 2, kShown, 20407, 11107, kIcmIntent),
    /* 9 */ Row("#TTOption", T::List, 1, kShown, 20412, 11108, kTTOption),
    /* 10 */ Row("#Scale", T::Number, 1, kShown, 20415, 11109, kScale),
    /* 11 */ Row("#Color", T::List, 1, kShown, 20417, 11110, kColor),
    /* 12 */ Group(20500, 0, kShown, 64066),
    /* 13 */ Group(20501, 1, kShown, 64082),
    /* 14 */ Row("%OutputFormat", T::List, 2, kShown, 20503, 11113, kOutputFormat),
    /* 15 */ Row("%TTDownloadFormat", T::List, 2, kShown, 20508, 11114, kTTDownload),
    /* 16 */ Row("%OutputPSLevel", T::Number, 2, kShown, 20513, 11115, kPSLevel),
    /* 17 */ Row("%PSErrorHandler", T::List, 2, kShown, 20514, 11116, kTrueFalseIcons),
    /* 18 */ Row("%Mirroring", T::List, 2, kShown, 20515, 11117, kTrueFalseIcons),
    /* 19 */ Row("%Negative", T::List, 2, kShown, 20516, 11118, kTrueFalseIcons),
    /* 20 */ Row("KVMSILeadingEdge", T::List, 1, kShown),
    /* 21 */ Row("Jog", T::List, 1, kShown),
    /* 22 */ Group(20600, 1, kShown),
    /* 23 */ Row("KVIntCoverSheet", T::List, 2, kShown),
    /* 24 */ Row("KVIntBackCoverSheet", T::List, 2, kShown),
    /* 25 */ Row("KVIntTabbedPaper", T::List, 2, kShown),
    /* 26 */ Group(20800, 1, kShown),
    /* 27 */ Row("KVSlipSheetTray", T::List, 2, kShown),
    /* 28 */ Row("KVSlipSheetPrint", T::List, 2, kShown),
    /* 29 */ Row("KVSlipSheetMediaType", T::List, 2, kShown),
    /* 30 */ Group(20900, 1, kShown),
    /* 31 */ Row("KVOutputMode", T::List, 2, kPages),
    /* 32 */ Row("KVHalftone", T::List, 2, kShown),
    /* 33 */ Row("Smoothing", T::List, 2, kShown),
    /* 34 */ Row("KVGrayBalance", T::List, 2, kShown),
    /* 35 */ Row("KVColorAjst", T::List, 2, kShown),
    /* 36 */ Row("KVHalftoneMode", T::List, 2, kShown),
    /* 37 */ Row("KVMTF", T::List, 2, kShown),
    /* 38 */ Group(kDetailsGroupName, 1, kShown, 0, 11132),
    /* 39 */ Row("$ImageRotation", T::List, 2, kShown, 21001, 11133, kImageRotation),
    /* 40 */ Row("KVTwoRepeatPrint", T::List, 2, kShown),
    /* 41 */ Row("%PageOrder", T::List, 2, kShown, 21008, 11135, kPageOrder),
    /* 42 */ Row("KVSkip", T::List, 2, kShown),
    /* 43 */ Row("KVTonerSaver", T::List, 2, kShown),
    /* 44 */ Row("$BannerSheet", T::List, 2, kShown, 21013, 11138, kBannerSheet),
    /* 45 */ WithExtension(Row("$MailNotify", T::List, 2, kShown, 21017, 11139, kMailNotify),
                           RowExtensionKind::PushButton, kAddressButton),
    /* 46 */ Row("$MailAddress", T::Text, 2, kPages, 21018, 11140, kText128),
    /* 47 */ Row("KVSubPaperSelection", T::List, 2, kShown),
    /* 48 */ Row("KVCustomPageSizeCorrection", T::List, 2, kShown),
    /* 49 */ Row("KVFType", T::List, 2, kShown),
    /* 50 */ Row("KVMixSizePrint", T::List, 2, kShown),
    /* 51 */ Row("KV1BitMode", T::List, 2, kShown),
    /* 52 */ Row("%MetafileSpooling", T::List, 2, kShown, 21023, 11145, kMetafileSpooling),
    /* 53 */ Row("$UseDocumentMonitor", T::List, 2, kShown, 21024, 11146, kTrueFalse),
    /* 54 */ Button("!VersionButton", 1, kShown, 21101, 11147, kVersionButton),
    /* 55 */ Button("!HelpButton", 0, kShown, 21200, 10003, kHelpButton),
    /* 56 */ Button("!DefaultButton", 0, kShown, 21300, 10002, kDefaultButton),
    /* 57 */ Group(21714, 0, kPages),
    /* 58 */ Row("$JobType", T::List, 1, kPages, 21700, 11201, kJobType),
    /* 59 */ Row("PageSize", T::List, 1, kPages),
    /* 60 */ Row("InputSlot", T::List, 1, kPages),
    /* 61 */ Row("MediaType", T::List, 1, kPages),
    /* 62 */ Picture("!DeviceBitmap", 1),
    /* 63 */ Picture("!WebPageLinkIcon", 1),
    /* 64 */ Picture("!DuplexBitmap", 1),
    /* 65 */ Picture("!ColorModeBitmap", 1),
    /* 66 */ Picture("!StapleBitmap", 1),
    /* 67 */ Picture("!PunchBitmap", 1),
    /* 68 */ Picture("!FoldBitmap", 1),
    /* 69 */ Row("Duplex", T::List, 1, kPages),
    /* 70 */ Row("KVColorMode", T::List, 1, kPages),
    /* 71 */ Row("$UIStaple", T::List, 1, kPages, 21709, 11208, kUIStaple),
    /* 72 */ Row("$UIPunch", T::List, 1, kPages, 21710, 11209, kUIPunch),
    /* 73 */ Row("KVStaple", T::List, 1, kPages),
    /* 74 */ Row("KVPunch", T::List, 1, kPages),
    /* 75 */ Row("KVNumPunchHoles", T::List, 1, kPages),
    /* 76 */ Row("KVFold", T::List, 1, kPages),
    /* 77 */ Row("OutputBin", T::List, 1, kPages),
    /* 78 */ Button("!JobTypeButton", 1, kPages, 21101, 11202, kPageButton),
    /* 79 */ Button("!PageSizeButton", 1, kPages, 21101, 11204, kPageButton),
    /* 80 */ Button("!MixSizeButton", 1, kPages, 21101, 11211, kPageButton),
    /* 81 */ Button("!EwsButton", 1, kPages, 21101, 11220, kPageButton),
    /* 82 */ Button("!DefaultButton", 1, kPages, 21101, 10002, kPageButton),
    /* 83 */ Group(21805, 1, kPages),
    /* 84 */ Row("$StoredJobUserId", T::Text, 2, kPages, 21902, 10703, kText128),
    /* 85 */ Row("$StoredJobPassword", T::Text, 2, kPages, 20202, 10704, kText128),
    /* 86 */ Row("$DocumentName", T::Text, 2, kPages, 21801, 10706, kText128),
    /* 87 */ Row("$SpecifyDocName", T::List, 2, kPages, 21800, 10705, kSpecifyDocName),
    /* 88 */ Row("$StartPrintTime", T::Number, 2, kPages, 21804, 10707, kStartPrintTime),
    /* 89 */ Group(21906, 1, kPages),
    /* 90 */ Row("$MixSizedOrientation", T::List, 2, kPages, 11218, 11311, kMixOrientation),
    /* 91 */ Group(20700, 0, kPages),
    /* 92 */ Picture("!LayoutPreviewBitmap", 1),
    /* 93 */ Row("%PagePerSheet", T::List, 1, kPages, 22000, 10801, kPagePerSheet),
    /* 94 */ Row("$DisableFrameNup", T::List, 1, kPages, 22007, 10802, kTrueFalsePlain),
    /* 95 */ Row("KVSignature", T::List, 1, kPages),
    /* 96 */ Row("KVSigSize", T::List, 1, kPages),
    /* 97 */ Row("KVSigVol", T::List, 1, kPages),
    /* 98 */ Row("$SaddleMargin", T::List, 1, kPages, 22011, 10806, kTrueFalsePlain),
    /* 99 */ Row("$SaddleMarginWidth", T::Number, 1, kPages, 22012, 10806, kMarginWidth),
    /* 100 */ Button("!MarginButton", 1, kPages, 21101, 10807, kPageButton),
    /* 101 */ Button("!DefaultButton", 1, kPages, 21101, 10002, kPageButton),
    /* 102 */ Group(22112, 1, kPages),
    /* 103 */ Row("$BindMarginLocation", T::List, 2, kPages, 22100, 10901, kBindMargin),
    /* 104 */ Row("$BindMarginFrontWidth", T::Number, 2, kPages, 22101, 10902, kMarginWidth),
    /* 105 */ Row("$BindMarginBackWidth", T::Number, 2, kPages, 22102, 10903, kMarginWidth),
    /* 106 */ Group(20400, 0, kPages),
    /* 107 */ Picture("!OutputModeBitmap", 1),
    /* 108 */ Row("KVBrightness", T::List, 1, kPages),
    /* 109 */ Row("$GraphicsMode", T::List, 1, kPages, 22400, 0, kGraphicsMode),
    /* 110 */ Button("!ImageBalance", 1, kPages, 21404, 11409, kBalanceButton),
    /* 111 */ Row("KVRGBCCorrection", T::List, 1, kPages),
    /* 112 */ Row("KVRGBBCorrection", T::List, 1, kPages),
    /* 113 */ Row("KVEngineScreen", T::List, 1, kPages),
    /* 114 */ Button("!ColorBalance", 1, kPages, 21404, 11410, kBalanceButton),
    /* 115 */ Group(22500, 1, kPages),
    /* 116 */ Picture("!RgbDetailsBitmap", 2),
    /* 117 */ Row("KVRGBInputProfile", T::List, 2, kPages),
    /* 118 */ Row("KVColorTemperature", T::List, 2, kPages),
    /* 119 */ Picture("!CmykColorBitmap", 2),
    /* 120 */ Row("KVCMYKCorrectionTarget", T::List, 2, kPages),
    /* 121 */ Group(22600, 1, kPages),
    /* 122 */ Row("$ColorBalanceAdjustment", T::List, 2, kPages, 22601, 11601, kTrueFalsePlain),
    /* 123 */ Row("$ColorBalanceTarget", T::List, 2, kPages, 22602, 11602, kBalanceTarget),
    /* 124 */ Picture("!ColorIndicator", 2),
    /* 125 */ Row("$ColorDensity_BlackLow", T::Number, 2, kPages, 22603, 11603, kDensity),
    /* 126 */ Row("$ColorDensity_BlackMiddle", T::Number, 2, kPages, 22604, 11604, kDensity),
    /* 127 */ Row("$ColorDensity_BlackHigh", T::Number, 2, kPages, 22605, 11605, kDensity),
    /* 128 */ Row("$ColorDensity_CyanLow", T::Number, 2, kPages, 22603, 11603, kDensity),
    /* 129 */ Row("$ColorDensity_CyanMiddle", T::Number, 2, kPages, 22604, 11604, kDensity),
    /* 130 */ Row("$ColorDensity_CyanHigh", T::Number, 2, kPages, 22605, 11605, kDensity),
    /* 131 */ Row("$ColorDensity_MagentaLow", T::Number, 2, kPages, 22603, 11603, kDensity),
    /* 132 */ Row("$ColorDensity_MagentaMiddle", T::Number, 2, kPages, 22604, 11604, kDensity),
    /* 133 */ Row("$ColorDensity_MagentaHigh", T::Number, 2, kPages, 22605, 11605, kDensity),
    /* 134 */ Row("$ColorDensity_YellowLow", T::Number, 2, kPages, 22603, 11603, kDensity),
    /* 135 */ Row("$ColorDensity_YellowMiddle", T::Number, 2, kPages, 22604, 11604, kDensity),
    /* 136 */ Row("$ColorDensity_YellowHigh", T::Number, 2, kPages, 22605, 11605, kDensity),
}};
static_assert(kRows.size() == kOptionRowCount);

// Sixty-three keywords, each taken when it applies to the printer.
constexpr std::array<const char*, 63> kCandidates = {
    "#Copies", "#TTOption", "#Scale", "$BannerSheet", "$MailNotify", "$MailAddress", "$UseDocumentMonitor",
    "$JobType", "$StoredJobUserId", "$StoredJobPassword", "$SpecifyDocName", "$DocumentName", "$StartPrintTime",
    "$DisableFrameNup", "$ImageRotation", "$BindMarginLocation", "$BindMarginFrontWidth", "$BindMarginBackWidth",
    "$SaddleMargin", "$SaddleMarginWidth", "$MixSizedStapleDocument", "$MixSizedPunchDocument", "$FeatureNone",
    "$MixSizedOrientation", "$UIStaple", "$UIPunch", "!MixSizeButton", "!DeviceBitmap", "!WebPageLinkIcon",
    "!EwsButton", "!LayoutPreviewBitmap", "!MarginButton", "!DefaultButton", "!PageSizeButton", "!JobTypeButton",
    "!DuplexBitmap", "!StapleBitmap", "!PunchBitmap", "!FoldBitmap", "!HelpButton", "!VersionButton",
    "!ColorModeBitmap", "!OutputModeBitmap", "$ColorDensity_BlackLow", "$ColorDensity_BlackMiddle",
    "$ColorDensity_BlackHigh", "$ColorDensity_CyanLow", "$ColorDensity_CyanMiddle", "$ColorDensity_CyanHigh",
    "$ColorDensity_MagentaLow", "$ColorDensity_MagentaMiddle", "$ColorDensity_MagentaHigh", "$ColorDensity_YellowLow",
    "$ColorDensity_YellowMiddle", "$ColorDensity_YellowHigh", "!ImageBalance", "!ColorBalance", "!RgbDetailsBitmap",
    "!CmykColorBitmap", "!ColorIndicator", "$GraphicsMode", "$ColorBalanceAdjustment", "$ColorBalanceTarget",
};

}  // namespace

std::span<const OptionRow> OptionRowTable() { return kRows; }

// Returns the first row with exactly this keyword, case included, or null. !DefaultButton occurs
// at 56, 82 and 101, and row 56 is the one found.
const OptionRow* FindOptionRow(const char* keyword) {
  if (!keyword) return nullptr;
  // Without the test for an empty keyword, a search for "" would find group 1 instead of nothing.
  for (const OptionRow& row : kRows)
    if (row.keyword[0] != '\0' && std::string_view(row.keyword) == keyword) return &row;
  return nullptr;
}

// The order matters: BuildFeatureList tests the keywords from first to last, and !MixSizeButton is
// available only if $MixSizedStapleDocument or $MixSizedPunchDocument has been listed before it.
// Those two have no row in kRows, so FindOptionRow gives null for them.
std::span<const char* const> CandidateKeywordList() { return kCandidates; }

// Compared only with keywords that have none of the prefixes !, #, $ and %. BuildFeatureList
// refuses "Color" by itself, outside this list.
std::span<const char* const> ExcludedFeatureList() {
  // The returned span only points at the array, so the array must be static; an ordinary local
  // would be gone at return.
  static constexpr const char* kExcluded[] = {"Resolution", "PageRegion", "LeadingEdge"};
  return kExcluded;
}

}  // namespace pscommon::sheet
