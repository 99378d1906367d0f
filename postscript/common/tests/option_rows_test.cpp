// The option rows, row by row: each row's keyword (or a group's name),
// level, kind of item and whether the visible tree shows it; then the
// rows whose names, help topics, options and extensions say most.
#include <string>
#include <string_view>
#include <vector>

#include "pscommon/sheet/option_rows.h"
#include <gtest/gtest.h>

namespace {

using pscommon::sheet::OptionRow;
using pscommon::sheet::RowType;

// Puts a row into one line of text so that a whole table can be compared and a mismatch reads at a
// glance. A row at index 2 with keyword "#Copies", level 1, type Number and shown gives "2 #Copies
// 1 N*". A row without a keyword is named by its name_id, as in "1 group 20300 0 G*".
std::string Line(std::size_t index, const OptionRow& row) {
  // An empty keyword is told by its first character, so the keyword must be a terminated string
  // and not null. The number stands in for it to keep such rows apart.
  std::string key = row.keyword[0] == '\0' ? "group " + std::to_string(row.name_id) : std::string(row.keyword);
  // A type that the switch does not know leaves the question mark, which matches no expected line,
  // so a new kind of row fails the test until it gets its own letter here.
  const char* type = "?";
  switch (row.type) {
    case RowType::Group: type = "G"; break;
    case RowType::List: type = "L"; break;
    case RowType::Number: type = "N"; break;
    case RowType::Text: type = "T"; break;
    case RowType::PushButton: type = "B"; break;
  }
  return std::to_string(index) + " " + key + " " + std::to_string(row.level) + " " + type + (row.shown ? "*" : "");
}

// The table is flat, and the tree is given only by order and level: a row belongs to the nearest
// row above it with a smaller level, so rows 14 to 19 at level 2 sit under row 13, which sits
// under row 12. Keywords do not identify a row, since "!DefaultButton" stands at 56, 82 and 101.
// From row 57 on no row is shown, and before that only rows 0, 3, 31 and 46 are not.
TEST(OptionRowTable, EveryRowHasItsKeywordLevelTypeAndPlace) {
  // Index, keyword or group name, level, type (G group, L list, N number,
  // T text, B button), and * for a row of the visible tree.
  const std::vector<std::string> expected = {
      "0 $FeatureNone 0 G",
      "1 group 20300 0 G*",
      "2 #Copies 1 N*",
      "3 Collate 1 L",
      "4 %Orientation 1 L*",
      "5 group 20400 0 G*",
      "6 group 20401 1 G*",
      "7 #ICMMethod 2 L*",
      "8 #ICMIntent 2 L*",
      "9 #TTOption 1 L*",
      "10 #Scale 1 N*",
      "11 #Color 1 L*",
      "12 group 20500 0 G*",
      "13 group 20501 1 G*",
      "14 %OutputFormat 2 L*",
      "15 %TTDownloadFormat 2 L*",
      "16 %OutputPSLevel 2 N*",
      "17 %PSErrorHandler 2 L*",
      "18 %Mirroring 2 L*",
      "19 %Negative 2 L*",
      "20 KVMSILeadingEdge 1 L*",
      "21 Jog 1 L*",
      "22 group 20600 1 G*",
      "23 KVIntCoverSheet 2 L*",
      "24 KVIntBackCoverSheet 2 L*",
      "25 KVIntTabbedPaper 2 L*",
      "26 group 20800 1 G*",
      "27 KVSlipSheetTray 2 L*",
      "28 KVSlipSheetPrint 2 L*",
      "29 KVSlipSheetMediaType 2 L*",
      "30 group 20900 1 G*",
      "31 KVOutputMode 2 L",
      "32 KVHalftone 2 L*",
      "33 Smoothing 2 L*",
      "34 KVGrayBalance 2 L*",
      "35 KVColorAjst 2 L*",
      "36 KVHalftoneMode 2 L*",
      "37 KVMTF 2 L*",
      "38 group 21000 1 G*",
      "39 $ImageRotation 2 L*",
      "40 KVTwoRepeatPrint 2 L*",
      "41 %PageOrder 2 L*",
      "42 KVSkip 2 L*",
      "43 KVTonerSaver 2 L*",
      "44 $BannerSheet 2 L*",
      "45 $MailNotify 2 L*",
      "46 $MailAddress 2 T",
      "47 KVSubPaperSelection 2 L*",
      "48 KVCustomPageSizeCorrection 2 L*",
      "49 KVFType 2 L*",
      "50 KVMixSizePrint 2 L*",
      "51 KV1BitMode 2 L*",
      "52 %MetafileSpooling 2 L*",
      "53 $UseDocumentMonitor 2 L*",
      "54 !VersionButton 1 B*",
      "55 !HelpButton 0 B*",
      "56 !DefaultButton 0 B*",
      "57 group 21714 0 G",
      "58 $JobType 1 L",
      "59 PageSize 1 L",
      "60 InputSlot 1 L",
      "61 MediaType 1 L",
      "62 !DeviceBitmap 1 G",
      "63 !WebPageLinkIcon 1 G",
      "64 !DuplexBitmap 1 G",
      "65 !ColorModeBitmap 1 G",
      "66 !StapleBitmap 1 G",
      "67 !PunchBitmap 1 G",
      "68 !FoldBitmap 1 G",
      "69 Duplex 1 L",
      "70 KVColorMode 1 L",
      "71 $UIStaple 1 L",
      "72 $UIPunch 1 L",
      "73 KVStaple 1 L",
      "74 KVPunch 1 L",
      "75 KVNumPunchHoles 1 L",
      "76 KVFold 1 L",
      "77 OutputBin 1 L",
      "78 !JobTypeButton 1 B",
      "79 !PageSizeButton 1 B",
      "80 !MixSizeButton 1 B",
      "81 !EwsButton 1 B",
      "82 !DefaultButton 1 B",
      "83 group 21805 1 G",
      "84 $StoredJobUserId 2 T",
      "85 $StoredJobPassword 2 T",
      "86 $DocumentName 2 T",
      "87 $SpecifyDocName 2 L",
      "88 $StartPrintTime 2 N",
      "89 group 21906 1 G",
      "90 $MixSizedOrientation 2 L",
      "91 group 20700 0 G",
      "92 !LayoutPreviewBitmap 1 G",
      "93 %PagePerSheet 1 L",
      "94 $DisableFrameNup 1 L",
      "95 KVSignature 1 L",
      "96 KVSigSize 1 L",
      "97 KVSigVol 1 L",
      "98 $SaddleMargin 1 L",
      "99 $SaddleMarginWidth 1 N",
      "100 !MarginButton 1 B",
      "101 !DefaultButton 1 B",
      "102 group 22112 1 G",
      "103 $BindMarginLocation 2 L",
      "104 $BindMarginFrontWidth 2 N",
      "105 $BindMarginBackWidth 2 N",
      "106 group 20400 0 G",
      "107 !OutputModeBitmap 1 G",
      "108 KVBrightness 1 L",
      "109 $GraphicsMode 1 L",
      "110 !ImageBalance 1 B",
      "111 KVRGBCCorrection 1 L",
      "112 KVRGBBCorrection 1 L",
      "113 KVEngineScreen 1 L",
      "114 !ColorBalance 1 B",
      "115 group 22500 1 G",
      "116 !RgbDetailsBitmap 2 G",
      "117 KVRGBInputProfile 2 L",
      "118 KVColorTemperature 2 L",
      "119 !CmykColorBitmap 2 G",
      "120 KVCMYKCorrectionTarget 2 L",
      "121 group 22600 1 G",
      "122 $ColorBalanceAdjustment 2 L",
      "123 $ColorBalanceTarget 2 L",
      "124 !ColorIndicator 2 G",
      "125 $ColorDensity_BlackLow 2 N",
      "126 $ColorDensity_BlackMiddle 2 N",
      "127 $ColorDensity_BlackHigh 2 N",
      "128 $ColorDensity_CyanLow 2 N",
      "129 $ColorDensity_CyanMiddle 2 N",
      "130 $ColorDensity_CyanHigh 2 N",
      "131 $ColorDensity_MagentaLow 2 N",
      "132 $ColorDensity_MagentaMiddle 2 N",
      "133 $ColorDensity_MagentaHigh 2 N",
      "134 $ColorDensity_YellowLow 2 N",
      "135 $ColorDensity_YellowMiddle 2 N",
      "136 $ColorDensity_YellowHigh 2 N",
  };
  const auto rows = pscommon::sheet::OptionRowTable();
  // This must stop the test, because the loop below uses one index for both lists and would read
  // past the end of the shorter one.
  ASSERT_EQ(expected.size(), rows.size());
  // The index is part of each line, so a row added in the middle makes every later line differ.
  // The next test picks its rows by number and has to be renumbered along with this list.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(expected[i], Line(i, rows[i]));
}

// Writes each option as keyword, text number and icon number with a blank after it, so the
// expected strings end in a blank and a row without options gives an empty string. Number and Text
// rows have options with empty keywords, and their second one uses the two numbers for other data:
// "#Copies" carries 1 and 9999 there, "#Scale" 25 and 400.
std::string Options(const OptionRow& row) {
  std::string out;
  for (const pscommon::sheet::RowOption& o : row.options)
    out += std::string(o.keyword) + "/" + std::to_string(o.text_id) + "/" + std::to_string(o.icon) + " ";
  return out;
}

// Samples rows of different types instead of the whole table, and looks at what the one-line form
// of the first test leaves out: name, help topic, options, icons and extensions. The rows are
// found by position, so these checks only make sense while the order tested above holds.
TEST(OptionRowTable, TheTellingRowsCarryTheirNamesTopicsAndOptions) {
  struct Case {
    std::size_t row;
    DWORD name;
    DWORD help;
    std::string options;
  };
  const Case cases[] = {
      {1, 20300, 11101, ""},
      {2, 20304, 11102, "/20305/64046 /1/9999 "},
      {4, 20301, 11103, "Portrait/20302/64022 Landscape/20303/64023 "},
      {8, 20407, 11107, "Saturate/20408/0 Contrast/20409/0 ColorMetric/20410/0 AbsColorMetric/20411/0 "},
      {10, 20415, 11109, "/20416/64045 /25/400 "},
      {11, 20417, 11110, "Mono/20419/64039 Color/20418/64040 "},
      {16, 20513, 11115, "/0/0 /1/3 "},
      {18, 20515, 11117, "True/20002/64004 False/20003/64003 "},
      {38, 21000, 11132, ""},
      {44, 21013, 11138, "UsePrinterSetting/21014/0 PrintStartPage/21015/0 None/21016/0 "},
      {46, 21018, 11140, "/0/0 /0/128 "},
      {52, 21023, 11145, "True/20000/64008 False/20001/64007 "},
      {56, 21300, 10002, ""},
      {58, 21700, 11201, "Normal/21701/0 Secure/21702/0 Proof/21703/0 Delay/21704/0 "},
      {71, 21709, 11208, "MixStapleSingle/21903/0 MixStapleDouble/21904/0 "},
      {88, 21804, 10707, "/0/0 /0/5947 "},
      {93, 22000, 10801, "1/22001/0 2/22002/0 4/22003/0 6/22004/0 9/22005/0 16/22006/0 Booklet/22014/0 "},
      {99, 22012, 10806, "/22013/0 /0/50 "},
      {103, 22100, 10901,
       "None/22103/0 TopSef/22104/0 LeftSef/22105/0 RightSef/22106/0 BottomSef/22107/0 TopLef/22108/0 "
       "LeftLef/22109/0 RightLef/22110/0 BottomLef/22111/0 "},
      {123, 22602, 11602, "Black/22606/0 Cyan/22607/0 Magenta/22608/0 Yellow/22609/0 "},
      {133, 22605, 11605, "/0/0 /0/6 "},
  };
  const auto rows = pscommon::sheet::OptionRowTable();
  for (const Case& c : cases) {
    // The trace shows the row's own line, so a failure caused by shifted rows is seen at once from
    // the wrong keyword.
    SCOPED_TRACE(Line(c.row, rows[c.row]));
    EXPECT_EQ(c.name, rows[c.row].name_id);
    EXPECT_EQ(c.help, rows[c.row].help_index);
    EXPECT_EQ(c.options, Options(rows[c.row]));
  }
  // The group icons, the Collate box of "#Copies" and the buttons' data.
  EXPECT_EQ(64009u, rows[1].icon);
  // Row 13 is the nested group 20501, so an icon is not limited to groups at the top level.
  EXPECT_EQ(64082u, rows[13].icon);
  // The kind says which pointer of the row is to be followed: extension for CheckBox and
  // PushButton, push_button for PushButtonData. It is asserted first so that the lines after it do
  // not go through a pointer that this kind of row does not set.
  ASSERT_EQ(pscommon::sheet::RowExtensionKind::CheckBox, rows[2].extension_kind);
  EXPECT_EQ(20306u, rows[2].extension->title_id);
  EXPECT_EQ(64030u, rows[2].extension->icon);
  EXPECT_EQ(2u, rows[2].extension->flags);
  // Here the same extension pointer describes a button beside the "$MailNotify" list, with only
  // its title checked.
  ASSERT_EQ(pscommon::sheet::RowExtensionKind::PushButton, rows[45].extension_kind);
  EXPECT_EQ(21500u, rows[45].extension->title_id);
  // These eight buttons share one text and one set of flags. Rows 55 and 56 are buttons as well
  // but carry texts of their own, so they are checked apart below.
  for (std::size_t i : {54u, 78u, 79u, 80u, 81u, 82u, 100u, 101u}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(pscommon::sheet::RowExtensionKind::PushButtonData, rows[i].extension_kind);
    EXPECT_EQ(0x80, rows[i].push_button->type_flags);
    EXPECT_EQ(21409u, rows[i].push_button->text_id);
  }
  EXPECT_EQ(21410u, rows[56].push_button->text_id);
  EXPECT_EQ(21408u, rows[55].push_button->text_id);
}

// The candidate list is checked by its length and three places: first, position 42 and last. An
// entry added or removed before position 42 therefore shows even if the ends stay the same. All
// three keywords also have rows in the table, at 2, 107 and 123, while none of the excluded names
// has one.
TEST(OptionRowTable, TheCandidatesAndTheExcludedFeatures) {
  const auto candidates = pscommon::sheet::CandidateKeywordList();
  // The length is asserted before the list is indexed, since position 42 and the last element are
  // read without a further check.
  ASSERT_EQ(63u, candidates.size());
  EXPECT_EQ(std::string_view("#Copies"), candidates.front());
  EXPECT_EQ(std::string_view("!OutputModeBitmap"), candidates[42]);
  EXPECT_EQ(std::string_view("$ColorBalanceTarget"), candidates.back());
  const auto excluded = pscommon::sheet::ExcludedFeatureList();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // Both sides are string views, so the names are compared by their characters and not by address,
  // and their order counts.
  EXPECT_EQ((std::vector<std::string_view>{"Resolution", "PageRegion", "LeadingEdge"}),
            std::vector<std::string_view>(excluded.begin(), excluded.end()));
}

}  // namespace
