// The document tabs' pictures chosen from the feature state.
#include <gtest/gtest.h>

#include "pages/tab_pictures.h"

namespace {

using namespace tamsui;

// Zero stands for "no picture", so the zero rows check values that must leave the picture area
// empty. Within each duplex value the landscape picture is numbered one above the portrait one:
// "DuplexTumble" gives 12104 in portrait and 12105 in landscape.
TEST(TabPicturesTest, DuplexPicturesFollowTheSidesAndTheOrientation) {
  const struct {
    const char* duplex;
    const char* orientation;
    UINT bitmap;
  } cases[] = {
      {"None", "Portrait", 12102},           {"None", "Landscape", 12103},
      {"DuplexNoTumble", "Portrait", 12100}, {"DuplexNoTumble", "Landscape", 12101},
      {"DuplexTumble", "Portrait", 12104},   {"DuplexTumble", "Landscape", 12105},
      {"Booklet", "Portrait", 0},            {nullptr, "Portrait", 0},
      // An orientation that cannot be read shows nothing.
      {"DuplexTumble", nullptr, 0},
  };
  for (const auto& c : cases) {
    // The null rows need a substitute text here, because building a std::string from a null
    // pointer is undefined.
    SCOPED_TRACE(std::string(c.duplex ? c.duplex : "(none)") + " " + (c.orientation ? c.orientation : "(none)"));
    EXPECT_EQ(DuplexPictureFor(c.duplex, c.orientation), c.bitmap);
  }
}

// Colour, staple and fold answer 0 for a null or unknown option, while the print mode answers
// 12218 for both. A caller can therefore take 0 to mean "nothing to show" for the first three, but
// gets no such sign from the print mode.
TEST(TabPicturesTest, OptionPicturesHaveTheirOwnOrADefaultAndUnknownOnesShowNothing) {
  EXPECT_EQ(ColorModePictureFor("Color"), 12164u);
  EXPECT_EQ(ColorModePictureFor("Black"), 12165u);
  EXPECT_EQ(ColorModePictureFor(nullptr), 0u);
  EXPECT_EQ(StaplePictureFor("UpperLeftSingleLand"), 12161u);
  EXPECT_EQ(StaplePictureFor("MixStapleDouble"), 12155u);
  EXPECT_EQ(StaplePictureFor("Centre"), 0u);
  EXPECT_EQ(FoldPictureFor("BiFold"), 12107u);
  EXPECT_EQ(FoldPictureFor("ZFoldRight"), 12113u);
  EXPECT_EQ(FoldPictureFor(nullptr), 0u);
  // The print mode falls back to the standard picture.
  EXPECT_EQ(OutputModePictureFor("HighSpeed"), 12221u);
  EXPECT_EQ(OutputModePictureFor("Draft"), 12218u);
  EXPECT_EQ(OutputModePictureFor(nullptr), 12218u);
}

// The sources are ranked: an explicit choice beats the unit, and the unit beats the output
// options. "2Holes" with a three-hole unit and "Finisher3Holes" still counts 2, and "Auto" with
// "2_Holes" counts 2 against the same outputs. When the outputs decide and do not name three
// holes, as with plain "Finisher", the count is 2.
TEST(TabPicturesTest, PunchPicturesCountTheHolesFromTheChoiceOrTheHostsUnit) {
  const struct {
    const char* holes;
    const char* unit;
    const char* outputs;
    int count;
  } counts[] = {
      {"4Holes", "3_Holes", "", 4},
      {"3Holes", "", "", 3},
      {"2Holes", "3_Holes", "Finisher3Holes", 2},
      {"Auto", "3_Holes", "", 3},
      {"Auto", "2_Holes", "Finisher3Holes", 2},
      // "Auto" without a punch unit, or no choice at all: the output options.
      {"Auto", "", "Finisher3Holes", 3},
      {nullptr, nullptr, "Finisher3Holes", 3},
      {"", nullptr, "Finisher", 2},
  };
  for (const auto& c : counts) {
    SCOPED_TRACE(c.holes ? c.holes : "(none)");
    EXPECT_EQ(PunchHoleCount(c.holes, c.unit, c.outputs), c.count);
  }
  // The hole count is part of the lookup: "LeftPort" gives 12123 for two holes and 12125 for
  // three. "None" is a known choice with a picture of its own, unlike null or an unknown position,
  // which give 0 whatever the count.
  EXPECT_EQ(PunchPictureFor("LeftPort", 2), 12123u);
  EXPECT_EQ(PunchPictureFor("LeftPort", 3), 12125u);
  EXPECT_EQ(PunchPictureFor("TopLand", 4), 12143u);
  EXPECT_EQ(PunchPictureFor("None", 4), 12116u);
  EXPECT_EQ(PunchPictureFor("MixPunch", 3), 12130u);
  EXPECT_EQ(PunchPictureFor("Middle", 3), 0u);
  EXPECT_EQ(PunchPictureFor(nullptr, 3), 0u);
}

// The code packs one hexadecimal digit per feature, from the left: volume, signature, frames,
// pages, orientation. In 0x23211 the 2 is a sheet count, the 3 "RightSig", the next 2 frames
// shown, then 1 for one page and 1 for landscape. Portrait is 2 in the last digit although it is
// the fallback, which is why unreadable options give 0x11112.
TEST(TabPicturesTest, TheLayoutCodeTakesOneValuePerFeatureAndPicksItsPicture) {
  const struct {
    const char* orientation;
    const char* pages;
    // Stated in the negative: "False" means that frames are wanted and gives 2 in the middle
    // digit, "True" gives 1.
    const char* no_frames;
    const char* signature;
    const char* volume;
    std::uint32_t code;
    UINT bitmap;
  } cases[] = {
      {"Portrait", "4", "False", "None", "None", 0x11232, 11407},
      {"Portrait", "4", "True", "None", "None", 0x11132, 11406},
      {"Landscape", "16", "False", "None", "None", 0x11261, 11421},
      {"Landscape", "Booklet", "True", "None", "None", 0x11171, 11440},
      {"Portrait", "1", "True", "RightSigCenterStaple", "None", 0x15112, 11425},
      {"Portrait", "1", "True", "LeftSigFold", "20Sheets", 0x22112, 11430},
      {"Landscape", "1", "False", "RightSig", "1Sheet", 0x23211, 11435},
      // Unreadable or unknown options count as the first of their lists:
      // portrait, one page, no frames, no booklet, no sheet count.
      {nullptr, nullptr, nullptr, nullptr, nullptr, 0x11112, 11400},
      {"Upside", "3", "Maybe", "Centre", "21Sheets", 0x11112, 11400},
      {"Portrait", "1", "True", "None", "02Sheets", 0x11112, 11400},
      // A volume with one page per sheet and no booklet has no picture.
      {"Portrait", "4", "True", "None", "3Sheets", 0x21132, 0},
  };
  for (const auto& c : cases) {
    // The trace prints the code in decimal, so a failure in the first row appears as 70194 for
    // 0x11232.
    SCOPED_TRACE(c.code);
    const std::uint32_t code = LayoutCode(c.orientation, c.pages, c.no_frames, c.signature, c.volume);
    EXPECT_EQ(code, c.code);
    // The picture is looked up from the computed code and not from the expected one, so a wrong
    // code can make both checks fail; look at the first failure first.
    EXPECT_EQ(LayoutPictureFor(code), c.bitmap);
  }
}

}  // namespace

#include "pages/tab_dialogs.h"
#include "pscommon/rules/mixed_sizes.h"

namespace {

// Class 0 means that the size has no partner, and sizes are compared with their case, so "a3" is
// as unknown as "A5". The fold also needs a known orientation: A3 with "RotatedLandscape" keeps
// class 1 and partner A4 but has no fold. In class 1 landscape turns the fold to the left, while
// A4 in class 2 folds to the right in landscape.
TEST(MixedSizeTablesTest, TheFirstPagesSizeGivesItsPartnerAndItsZFold) {
  const struct {
    const char* size;
    const char* orientation;
    int paper_class;
    const char* partner;
    const char* fold;
  } cases[] = {
      {"A3", "Portrait", 1, "A4", "ZFoldRight"},     {"B4", "Landscape", 1, "B5", "ZFoldLeft"},
      {"A4", "Landscape", 2, "A3", "ZFoldRight"},    {"Letter", "Portrait", 2, "Tabloid", "ZFoldRight"},
      // The dialog's own classes put 16-kai with A3 and 8-kai with A4, unlike
      // the classes of the staple and punch rules.
      {"KV8-KAI", "Landscape", 2, "KV16-KAI", "ZFoldRight"},
      {"KV16-KAI", "Landscape", 1, "KV8-KAI", "ZFoldLeft"},
      {"KV8-KAI-GCO", "Landscape", 2, "KV16-KAI-GCO", "ZFoldRight"},
      {"KV16-KAI-GCO", "Portrait", 1, "KV8-KAI-GCO", "ZFoldRight"},
      {"A5", "Portrait", 0, nullptr, nullptr},       {"a3", "Portrait", 0, nullptr, nullptr},
      {"A3", "RotatedLandscape", 1, "A4", nullptr},  {nullptr, "Portrait", 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size ? c.size : "(none)");
    EXPECT_EQ(tamsui::MixedPaperClass(c.size), c.paper_class);
    // EXPECT_STREQ accepts null pointers and treats null and "" as different, so the null rows
    // demand a null answer, not an empty text.
    EXPECT_STREQ(tamsui::MixedPartnerSize(c.size), c.partner);
    EXPECT_STREQ(tamsui::ZFoldOptionFor(c.size, c.orientation), c.fold);
  }
}

// The comparison is of whole strings, so the order of the names counts as well as their presence.
// The list for both classes is the A3 list followed by the A4 list.
TEST(MixedSizeTablesTest, TheRulesClassesKeep8KaiWithA3) {
  EXPECT_EQ(pscommon::MixedSizeList(pscommon::MixedSizes::A3Class), "A3,B4,Tabloid,KV8-KAI,KV8-KAI-GCO");
  EXPECT_EQ(pscommon::MixedSizeList(pscommon::MixedSizes::A4Class), "A4,B5,Letter,KV16-KAI,KV16-KAI-GCO");
  EXPECT_EQ(pscommon::MixedSizeList(pscommon::MixedSizes::Both),
            "A3,B4,Tabloid,KV8-KAI,KV8-KAI-GCO,A4,B5,Letter,KV16-KAI,KV16-KAI-GCO");
}

}  // namespace
