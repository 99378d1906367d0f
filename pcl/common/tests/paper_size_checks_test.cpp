// Paper-size checks against the sample's trays, size pairs and the window of
// user-defined sizes.
#include "pclcommon/constraints/paper_size_checks.h"
#include "pclcommon/model/model_records.h"
#include "resolver_fixture.h"

using vorl::DDMID;

// Kinds 5 and 6 number their trays separately: key 1 is cassette 1 under kind 5 and the face-down
// tray under kind 6. A tray that exists but takes no user sizes gives 7, while an unknown key or
// kind gives 1, so a caller can tell the two apart.
TEST_F(ResolverTest, TrayRanges) {
  struct Case {
    const char* name;
    std::uint16_t kind, key;
    PclStatus status;
    std::uint16_t w1, h1, w2, h2;
  } const cases[] = {
      {"MP tray", 5, 4, 0, 900, 1400, 3200, 4572},
      {"cassette 1", 5, 1, 0, 1480, 2100, 2970, 4320},
      {"cassette 3 takes no user sizes", 5, 2, 7, 0, 0, 0, 0},
      {"face-down tray", 6, 1, 0, 900, 1400, 3200, 4572},
      {"finisher takes no user sizes", 6, 3, 7, 0, 0, 0, 0},
      {"key 0", 5, 0, 1, 0, 0, 0, 0},
      {"no such tray", 5, 99, 1, 0, 0, 0, 0},
      {"kind 10", 10, 9, 1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, so a range left over from an earlier tray cannot pass for the zeros
    // expected with status 1 or 7.
    std::uint16_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    EXPECT_EQ(GetPaperRange(model_, c.kind, c.key, &w1, &h1, &w2, &h2), c.status);
    EXPECT_EQ(w1, c.w1);
    EXPECT_EQ(h1, c.h1);
    EXPECT_EQ(w2, c.w2);
    EXPECT_EQ(h2, c.h2);
  }
}

TEST_F(ResolverTest, OrientationWindow) {
  ModelRuleRecord rule;
  SetNumber(DDMID::OutputPaper, 262);
  // Each size is tried upright and turned. 1500 x 1000 is too low upright but fits as 1000 x 1500,
  // so the turned-only action alone fires; 2000 x 3000 fits both ways and fires nothing. 3048 x
  // 4318 still fits upright and 3049 x 4318 does not, so the upper width is inclusive.
  struct Case {
    std::uint32_t w, h;
    PclStatus upright_only, turned_only, neither;
  } const cases[] = {
      {1500, 1000, 0, 1, 0}, {2000, 3000, 0, 0, 0}, {500, 500, 0, 0, 1}, {1000, 1397, 1, 0, 0},
      {3048, 4318, 1, 0, 0}, {3049, 4318, 0, 0, 1},
  };
  // Built once, before the sizes are set: the expected results differ from case to case, so the
  // context has to see settings changed after it was made.
  const SettingsContext context = Context();
  const ChangeItem change{DDMID::Orientation, kValueShort, nullptr};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // Only the two named settings change; OutputPaper stays 262, without which no check here would
    // fire.
    Set({{DDMID::CustomPaperWidth1, c.w}, {DDMID::CustomPaperHeight1, c.h}});
    EXPECT_EQ(CheckCustomSizeOrientation(0, &context, &change, &rule, kActionUprightOnly), c.upright_only);
    EXPECT_EQ(CheckCustomSizeOrientation(0, &context, &change, &rule, kActionTurnedOnly), c.turned_only);
    EXPECT_EQ(CheckCustomSizeOrientation(0, &context, &change, &rule, kActionNeitherWay), c.neither);
  }
  // An action that this check does not handle gives 2, distinct from 0 (does not fire) and 1
  // (fires).
  EXPECT_EQ(CheckCustomSizeOrientation(0, &context, &change, &rule, kActionCoverSheetTray), 2);
  // Mode 3 lets no check fire; a paper that is not user-defined neither.
  EXPECT_EQ(CheckCustomSizeOrientation(3, &context, &change, &rule, kActionNeitherWay), 0);
  // The size is still 3049 x 4318 from the last case, which fired for this action, so only the
  // paper number can account for the 0.
  SetNumber(DDMID::OutputPaper, 9);
  EXPECT_EQ(CheckCustomSizeOrientation(0, &context, &change, &rule, kActionNeitherWay), 0);
}

TEST_F(ResolverTest, ConditionSizeAgainstTheInputTray) {
  // Output paper: PaperSize (OutputPaper is kOutputPaperAsDocument), slot 0 3000 x 2000; input tray:
  // InputTray is kInputTrayAsDefaultSource, so DefaultSource names cassette 1 (1480-2970 x 2100-4320).
  Set({{DDMID::OutputPaper, 267},
       {DDMID::PaperSize, 262},
       {DDMID::CustomPaperWidth1, 3000},
       {DDMID::CustomPaperHeight1, 2000},
       {DDMID::InputTray, 258},
       {DDMID::DefaultSource, 1},
       {DDMID::SecondSourceTray, 11}});
  const SettingsContext context = Context();
  const ChangeItem change{DDMID::Orientation, kValueShort, nullptr};
  // Upright, 3000 is over the cassette's 2970 and 2000 is under its 2100, so both dimensions fail.
  struct Case {
    std::uint8_t op;
    PclStatus status;
    std::uint16_t bits;
  } const cases[] = {
      {7, kSizeDoesNotFit, 0x0001 | 0x0002 | 0x0004 | 0x0008},  // not upright
      {10, kSizeDoesNotFit, 0x000F},
      {11, kSizeFits, 0},  // turned: 2000 within the widths, 3000 within the heights
      {12, kSizeFits, 0},
      {8, kSizeDoesNotFit, 0x0001 | 0x0002 | 0x0010},  // the feeder takes no user sizes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    ModelValueItem item;
    item.op = c.op;
    // Starts with all bits set to show that the result is overwritten, even with 0 when the size
    // fits. CheckRangeAction instead adds to the bits it is given.
    std::uint16_t bits = 0xFFFF;
    EXPECT_EQ(CheckConditionSize(&context, &change, &item, &bits), c.status);
    EXPECT_EQ(bits, c.bits);
  }
  // A change of the output paper to a standard size: not user-defined.
  std::uint16_t a4 = 9;
  // The pending change outranks the stored OutputPaper, which still leads to the 3000 x 2000 paper
  // that op 7 refused above.
  const ChangeItem to_a4{DDMID::OutputPaper, kValueUShort, &a4};
  ModelValueItem item;
  item.op = 7;
  // The bits pointer may be null when only the status is wanted.
  EXPECT_EQ(CheckConditionSize(&context, &to_a4, &item, nullptr), kSizeFits);
}

TEST_F(ResolverTest, RangeActions) {
  Set({{DDMID::OutputPaper, 262},
       {DDMID::CustomPaperWidth1, 3300},
       {DDMID::CustomPaperHeight1, 2000},
       {DDMID::InputTray, 4},
       {DDMID::OutputTray, 1},
       {DDMID::SecondSourceTray, 1},
       {DDMID::SecondSourceOn, 0},
       {DDMID::CoverSheet, 0},
       {DDMID::CoverSheetTray, 4},
       {DDMID::MpTrayPaper, 262},
       {DDMID::ExtraTrayPaper, 8},
       {DDMID::CoverSheetsTray, 4},
       {DDMID::EndSheetTray, 1},
       {DDMID::InsertSheetsTray, 4}});
  const SettingsContext context = Context();
  const ChangeItem change{DDMID::Orientation, kValueShort, nullptr};
  ModelRuleRecord rule;
  // The code picks a pair of paper and tray, and the bits name the settings involved. For 0x1400
  // only two tray bits are added, because EndSheetTray is 1 while CoverSheetsTray and
  // InsertSheetsTray are 4.
  struct Case {
    const char* name;
    std::uint16_t code;
    PclStatus status;
    std::uint16_t bits;
  } const cases[] = {
      // A check that fires adds its bits to those given (0x8000 here).
      {"output paper in tray 4 (3300 > 3200)", 0x0400, 1, 0x8000 | 0x0002 | 0x0008},
      {"389 switched off", 0x0800, 0, 0},
      {"333 switched off", 0x2400, 0, 0},
      {"output paper in the face-down tray", 0x0C00, 1, 0x8000 | 0x0002 | 0x0020},
      {"410 in tray 4, 407 and 409 name it", 0x1400, 1, 0x8000 | 0x0040 | 0x0100 | 0x0400},
      {"411 (A3) in tray 264: no such tray", 0x1800, 2, 0x8000},
      {"411 (A3) in the face-down tray", 0x1C00, 0, 0},
      {"410 in the face-down tray", 0x2000, 1, 0x8000 | 0x0040 | 0x0020},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rule.flags = c.code;
    // The starting bit separates three outcomes: status 1 keeps it and adds more, status 2 leaves
    // it alone, and status 0 clears the whole word.
    std::uint16_t bits = 0x8000;
    EXPECT_EQ(CheckRangeAction(0, &context, &change, &rule, &bits), c.status);
    EXPECT_EQ(bits, c.bits);
  }
  // Switched on, 389 names cassette 1: 3300 wide does not fit it.
  Set({{DDMID::SecondSourceOn, 1}});
  rule.flags = 0x0800;
  std::uint16_t bits = 0;
  EXPECT_EQ(CheckRangeAction(0, &context, &change, &rule, &bits), 1);
  EXPECT_EQ(bits, 0x0002 | 0x0010);
  // A tray that takes no user-defined sizes refuses even a size within its range.
  Set({{DDMID::CustomPaperWidth1, 2000}, {DDMID::OutputTray, 3}});
  // 2000 x 2000 lies within the face-down tray's range, so the size itself is no ground for
  // refusal. GetPaperRange reports 7 for output tray 3, and the check turns that into an ordinary
  // 1.
  rule.flags = 0x0C00;
  bits = 0;
  EXPECT_EQ(CheckRangeAction(0, &context, &change, &rule, &bits), 1);
  EXPECT_EQ(bits, 0x0002 | 0x0020);
}

TEST_F(ResolverTest, PaperSizeLimitsOfTheUserDefinedPaper) {
  // The user-defined papers take 900 x 1400 to 3200 x 4572.
  SetNumber(DDMID::OutputPaper, 262);
  const SettingsContext context = Context();
  const ChangeItem change{DDMID::Orientation, kValueShort, nullptr};
  ModelRuleRecord rule;
  // The limits are inclusive: 900 x 1400 passes, and 3200 x 4573 fires for a single unit of
  // height. One dimension out of range is enough, as 800 x 1500 shows.
  struct Case {
    std::uint32_t w, h;
    PclStatus fires;
  } const cases[] = {{800, 1500, 1}, {2000, 2000, 0}, {900, 1400, 0}, {3200, 4573, 1}};
  for (const auto& c : cases) {
    Set({{DDMID::CustomPaperWidth1, c.w}, {DDMID::CustomPaperHeight1, c.h}});
    EXPECT_EQ(CheckPaperSizeLimits(0, &context, &change, &rule), c.fires) << c.w << " x " << c.h;
  }
  // The size left by the loop is 3200 x 4573, which fired for paper 262; a standard paper ignores
  // it.
  SetNumber(DDMID::OutputPaper, 9);
  EXPECT_EQ(CheckPaperSizeLimits(0, &context, &change, &rule), 0);
}

TEST_F(ResolverTest, PrintableLimits) {
  // Margins 42 on every side; printable 816 x 1316 up to 3116 x 4488.
  const SettingsContext context = Context();
  // The size is first brought within 900 x 1400 to 3200 x 4572, then loses both margins: 2100 - 84
  // = 2016, 3300 becomes 3200 - 84 = 3116, and 500 becomes 900 - 84 = 816.
  struct Case {
    std::uint32_t w, h, pw, ph;
  } const cases[] = {
      {2100, 1500, 2016, 1416}, {3300, 4600, 3116, 4488}, {500, 500, 816, 1316},
  };
  for (const auto& c : cases) {
    Set({{DDMID::CustomPaperWidth1, c.w}, {DDMID::CustomPaperHeight1, c.h}});
    std::uint32_t pw = 0, ph = 0;
    ASSERT_EQ(GetPaperPrintableLimits(&context, 262, &pw, &ph), 0);
    EXPECT_EQ(pw, c.pw);
    EXPECT_EQ(ph, c.ph);
  }
  std::uint32_t pw = 0, ph = 0;
  // A standard paper uses its own size, not the 500 x 500 still set: 2100 - 84 = 2016 and 2970 -
  // 84 = 2886.
  ASSERT_EQ(GetPaperPrintableLimits(&context, 9, &pw, &ph), 0);
  EXPECT_EQ(pw, 2016u);
  EXPECT_EQ(ph, 2886u);
  EXPECT_EQ(GetPaperPrintableLimits(&context, 4242, &pw, &ph), 1);
  std::uint16_t size[2] = {};
  // Here 1 means that the size was found, whereas GetPaperPrintableLimits returns 0 for success
  // and 1 for an unknown paper. The size is in tenths of a millimetre, width first.
  ASSERT_EQ(GetPaperIdSize(&context, 8, size), 1);
  EXPECT_EQ(size[0], 2970);
  EXPECT_EQ(size[1], 4200);
}
