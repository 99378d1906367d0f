// The tables behind the document tabs' pictures.
#include "pages/tab_pictures.h"

#include <span>
#include <string_view>

namespace tamsui {
namespace {

struct OptionPicture {
  const char* option;
  UINT bitmap;
};

// Scans from the top and returns the first row whose name matches exactly. A null option and an
// unlisted one both give `otherwise`: "SaddleStaple" in kStaples gives 12151, "Saddle" gives 0.
UINT Lookup(std::span<const OptionPicture> table, const char* option, UINT otherwise = 0) {
  if (!option) return otherwise;
  for (const OptionPicture& row : table)
    if (std::string_view(option) == row.option) return row.bitmap;
  return otherwise;
}

// A null `a` equals nothing, so callers may pass an unread option straight in. `b` must not be
// null.
bool Is(const char* a, const char* b) { return a && std::string_view(a) == b; }

constexpr OptionPicture kStaples[] = {
    {"None", 12144},
    {"LeftDoublePort", 12152},
    {"LeftDoubleLand", 12153},
    {"UpperLeftSinglePort", 12160},
    {"UpperLeftSingleLand", 12161},
    {"TopDoublePort", 12158},
    {"TopDoubleLand", 12159},
    {"UpperRightSinglePort", 12162},
    {"UpperRightSingleLand", 12163},
    {"RightDoublePort", 12156},
    {"RightDoubleLand", 12157},
    {"LowerRightSinglePort", 12149},
    {"LowerRightSingleLand", 12150},
    {"BottomDoublePort", 12145},
    {"BottomDoubleLand", 12146},
    {"LowerLeftSinglePort", 12147},
    {"LowerLeftSingleLand", 12148},
    {"SaddleStaple", 12151},
    {"MixStapleSingle", 12154},
    {"MixStapleDouble", 12155},
};

// "BiFold" and "BiFoldInside" share picture 12107.
constexpr OptionPicture kFolds[] = {
    {"None", 12106},          {"ZFoldLeft", 12112},     {"ZFoldRight", 12113},   {"ZLFoldInside", 12114},
    {"ZLFoldOutside", 12115}, {"CLFoldInside", 12110},  {"CLFoldOutside", 12111}, {"BiFoldInside", 12107},
    {"BiFoldOutside", 12109}, {"BiFoldMulti", 12108},   {"BiFold", 12107},
};

// Resolution names stand beside the named modes and share their pictures: "600x600" shows the one
// of "Standard", "1200x1200x1" the one of "HighResolution".
constexpr OptionPicture kOutputModes[] = {
    {"Standard", 12218},       {"HighQuality", 12219}, {"PrintPage", 12221},  {"HighSpeed", 12221},
    {"HighResolution", 12220}, {"600x600", 12218},     {"600x600x4", 12219}, {"1200x1200x1", 12220},
};

// The pictures of 2, 3 and 4 holes.
struct PunchPictures {
  const char* option;
  // Index 0 is for 2 holes, 1 for 3 and 2 for 4; PunchPictureFor computes the column in this
  // order.
  UINT bitmaps[3];
};
constexpr PunchPictures kPunches[] = {
    {"None", {12116, 12116, 12116}},       {"LeftPort", {12123, 12125, 12127}},
    {"LeftLand", {12124, 12126, 12128}},   {"TopPort", {12138, 12140, 12142}},
    {"TopLand", {12139, 12141, 12143}},    {"RightPort", {12132, 12134, 12136}},
    {"RightLand", {12133, 12135, 12137}},  {"BottomPort", {12117, 12119, 12121}},
    {"BottomLand", {12118, 12120, 12122}}, {"MixPunch", {12129, 12130, 12131}},
};

// Each of the five features owns one hex digit of the layout code: orientation the lowest, then
// pages per sheet, frames, signature and sheets per booklet. The values can therefore be joined
// with OR without touching each other. A new value must stay inside its feature's digit and be
// nonzero.
struct LayoutValue {
  const char* option;
  std::uint32_t value;
};
// Order matters in these lists: the first row is the fallback for an unreadable option. Landscape
// must stay the value with bit 0x1 set, since LayoutPictureFor chooses its table by that bit.
constexpr LayoutValue kOrientations[] = {{"Portrait", 0x2}, {"Landscape", 0x1}};
constexpr LayoutValue kPagesPerSheet[] = {{"1", 0x10}, {"2", 0x20},  {"4", 0x30},      {"6", 0x40},
                                          {"9", 0x50}, {"16", 0x60}, {"Booklet", 0x70}};
// These names are values of the option that disables frames, so "True" stands for no frames, and
// it is also the fallback.
constexpr LayoutValue kFrames[] = {{"True", 0x100}, {"False", 0x200}};
// The "Fold" signatures carry the same values as the plain ones, so both show the same picture.
constexpr LayoutValue kSignatures[] = {{"None", 0x1000},
                                       {"LeftSig", 0x2000},
                                       {"RightSig", 0x3000},
                                       {"LeftSigCenterStaple", 0x4000},
                                       {"RightSigCenterStaple", 0x5000},
                                       {"LeftSigFold", 0x2000},
                                       {"RightSigFold", 0x3000}};

// An unreadable or unknown option counts as the first of its list.
std::uint32_t LayoutValueOf(std::span<const LayoutValue> table, const char* option) {
  if (option)
    for (const LayoutValue& row : table)
      if (std::string_view(option) == row.option) return row.value;
  // The table must have at least one row, as front() of an empty span is undefined.
  return table.front().value;
}

// Gives 0x20000 for "1Sheet" and for "2Sheets" to "20Sheets", and 0x10000 for everything else,
// null included.
std::uint32_t SheetsPerBookletValue(const char* option) {
  if (!option) return 0x10000;
  const std::string_view o(option);
  if (o == "1Sheet") return 0x20000;
  // "2Sheets" to "20Sheets".
  if (o.size() >= 7 && o.size() <= 8 && o.ends_with("Sheets")) {
    // Six is the length of "Sheets". The size check above leaves one or two characters here, so
    // `n` cannot exceed 99 and front() has a character to read.
    const std::string_view digits = o.substr(0, o.size() - 6);
    int n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return 0x10000;
      n = n * 10 + (c - '0');
    }
    // A leading zero and counts outside 2 to 20 are refused: "12Sheets" gives 0x20000, while
    // "02Sheets", "1Sheets" and "21Sheets" give 0x10000.
    if (digits.front() != '0' && n >= 2 && n <= 20) return 0x20000;
  }
  return 0x10000;
}

struct LayoutPicture {
  std::uint32_t code;
  UINT bitmap;
};
// Frames change the picture only with several pages on a sheet: 0x11111 and 0x11211 both show
// 11401, but 0x11121 shows 11404 and 0x11221 shows 11405. Combinations without a row, such as a
// left signature with two pages per sheet (0x12121), draw nothing.
constexpr LayoutPicture kLandscapeLayouts[] = {
    {0x11111, 11401}, {0x11211, 11401}, {0x21211, 11401}, {0x11121, 11404}, {0x11131, 11408}, {0x11141, 11412},
    {0x11151, 11416}, {0x11161, 11420}, {0x11171, 11440}, {0x11221, 11405}, {0x11231, 11409}, {0x11241, 11413},
    {0x11251, 11417}, {0x11261, 11421}, {0x11271, 11441}, {0x12111, 11426}, {0x12211, 11426}, {0x13111, 11427},
    {0x13211, 11427}, {0x14111, 11428}, {0x14211, 11428}, {0x15111, 11429}, {0x15211, 11429}, {0x22111, 11434},
    {0x22211, 11434}, {0x23111, 11435}, {0x23211, 11435}, {0x24111, 11436}, {0x24211, 11436}, {0x25111, 11437},
    {0x25211, 11437},
};
// Holds the same combinations as the landscape table in the same order, with 2 as the lowest digit
// instead of 1.
constexpr LayoutPicture kPortraitLayouts[] = {
    {0x11112, 11400}, {0x11212, 11400}, {0x21212, 11400}, {0x11122, 11402}, {0x11132, 11406}, {0x11142, 11410},
    {0x11152, 11414}, {0x11162, 11418}, {0x11172, 11438}, {0x11222, 11403}, {0x11232, 11407}, {0x11242, 11411},
    {0x11252, 11415}, {0x11262, 11419}, {0x11272, 11439}, {0x12112, 11422}, {0x12212, 11422}, {0x13112, 11423},
    {0x13212, 11423}, {0x14112, 11424}, {0x14212, 11424}, {0x15112, 11425}, {0x15212, 11425}, {0x22112, 11430},
    {0x22212, 11430}, {0x23112, 11431}, {0x23212, 11431}, {0x24112, 11432}, {0x24212, 11432}, {0x25112, 11433},
    {0x25212, 11433},
};
// A combination added to one table needs its counterpart in the other, and both counts here
// raised.
static_assert(std::size(kLandscapeLayouts) == 31 && std::size(kPortraitLayouts) == 31);

}  // namespace

UINT DuplexPictureFor(const char* duplex, const char* orientation) {
  if (!duplex || !orientation) return 0;
  // Every orientation other than "Portrait" is drawn as landscape; only null draws nothing.
  const bool portrait = Is(orientation, "Portrait");
  if (Is(duplex, "None")) return portrait ? 12102 : 12103;
  if (Is(duplex, "DuplexNoTumble")) return portrait ? 12100 : 12101;
  if (Is(duplex, "DuplexTumble")) return portrait ? 12104 : 12105;
  return 0;
}

UINT ColorModePictureFor(const char* color_mode) {
  if (!color_mode) return 0;
  // Every mode other than "Color" shows the same second picture, even a name unknown here.
  return Is(color_mode, "Color") ? 12164 : 12165;
}

UINT StaplePictureFor(const char* staple) { return Lookup(kStaples, staple); }
UINT FoldPictureFor(const char* fold) { return Lookup(kFolds, fold); }
// Unlike the staple and fold pictures, this one falls back to the "Standard" picture, so a null or
// unknown mode still draws something.
UINT OutputModePictureFor(const char* output_mode) { return Lookup(kOutputModes, output_mode, 12218); }

UINT PunchPictureFor(const char* punch, int holes) {
  if (!punch) return 0;
  // Counts other than 3 and 4 use the two-hole column. "TopPort" with 3 holes takes column 1,
  // picture 12140.
  const int column = holes == 4 ? 2 : holes == 3 ? 1 : 0;
  for (const PunchPictures& row : kPunches)
    if (std::string_view(punch) == row.option) return row.bitmaps[column];
  return 0;
}

int PunchHoleCount(const char* holes, const char* punch_unit, const char* output_options) {
  if (Is(holes, "4Holes")) return 4;
  if (Is(holes, "3Holes")) return 3;
  // Another explicit choice, neither empty nor "Auto", counts as two holes without asking the
  // host.
  if (holes && holes[0] != '\0' && !Is(holes, "Auto")) return 2;
  // Only "Auto" consults the punch unit. With no unit named, or with no hole count chosen, the
  // output options decide below. Four holes come only from an explicit "4Holes".
  if (Is(holes, "Auto") && punch_unit && punch_unit[0] != '\0') return Is(punch_unit, "3_Holes") ? 3 : 2;
  return Is(output_options, "Finisher3Holes") ? 3 : 2;
}

// Portrait, "4" pages, "True", "None" and an unreadable booklet size give 0x2 | 0x30 | 0x100 |
// 0x1000 | 0x10000 = 0x11132, which LayoutPictureFor turns into 11406. With all five null the code
// is 0x11112, picture 11400.
std::uint32_t LayoutCode(const char* orientation, const char* pages_per_sheet, const char* disable_frames,
                         const char* signature, const char* sheets_per_booklet) {
  return LayoutValueOf(kOrientations, orientation) | LayoutValueOf(kPagesPerSheet, pages_per_sheet) |
         LayoutValueOf(kFrames, disable_frames) | LayoutValueOf(kSignatures, signature) |
         SheetsPerBookletValue(sheets_per_booklet);
}

// The whole code must match a row. A code without one gives 0.
UINT LayoutPictureFor(std::uint32_t code) {
  const std::span<const LayoutPicture> table = (code & 0x1) ? std::span(kLandscapeLayouts) : std::span(kPortraitLayouts);
  for (const LayoutPicture& row : table)
    if (row.code == code) return row.bitmap;
  return 0;
}

}  // namespace tamsui
