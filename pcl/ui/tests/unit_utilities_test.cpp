// vorlui's UI utilities: the keyed list, number texts and their parsing, the
// unit conversions, ANSI and double-byte texts with the character tables of
// the resource file, and the small file and registry services.
#include <gtest/gtest.h>

#include <climits>

#include "core/utilities/ansi_text.h"
#include "core/utilities/file_services.h"
#include "core/utilities/item_list.h"
#include "core/utilities/sheet_queries.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/module_setup.h"
#include "resource_host.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/module_services.h"

namespace {

using vorl::DDMID;

// Indexes and walking run in opposite directions: index 0 is the first node added, while ListFirst
// starts at the last. Both orders are checked on one list, and each step builds on the nodes the
// steps before it left.
TEST(ItemList, InsertionIndexesCountFromTheOldestNode) {
  int a = 0, b = 0, c = 0, x = 0;
  vorlui::ItemList* list = vorlui::ListCreate();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(vorlui::ListAdd(list, 1, 0, &a), 1);
  ASSERT_EQ(vorlui::ListAdd(list, 2, 7, &b), 1);
  ASSERT_EQ(vorlui::ListAdd(list, 3, 0, &c), 1);
  // A null payload is refused and adds no node, so a null from the lookups below means that no
  // node matched.
  EXPECT_EQ(vorlui::ListAdd(list, 4, 0, nullptr), 0);
  EXPECT_EQ(vorlui::ListCount(list), 3);
  EXPECT_EQ(vorlui::ListGetAt(list, 0), &a);
  EXPECT_EQ(vorlui::ListGetAt(list, 2), &c);
  EXPECT_EQ(vorlui::ListGetAt(list, 3), nullptr);
  // The new node takes index 1; newer nodes move up by one.
  ASSERT_EQ(vorlui::ListInsertAt(list, 1, 9, 0, &x), 1);
  EXPECT_EQ(vorlui::ListGetAt(list, 0), &a);
  EXPECT_EQ(vorlui::ListGetAt(list, 1), &x);
  EXPECT_EQ(vorlui::ListGetAt(list, 2), &b);
  EXPECT_EQ(vorlui::ListGetAt(list, 3), &c);
  // Four nodes are in the list by now, so index 4 is one past the newest; inserting there is
  // refused, not taken as an append.
  EXPECT_EQ(vorlui::ListInsertAt(list, 4, 9, 0, &x), 0);
  // The head is the newest node; walking goes to older ones.
  vorlui::ItemNode* next = nullptr;
  EXPECT_EQ(vorlui::ListFirst(list, &next), &c);
  // The same variable is the node to read and the place for the one after it: the call returns b,
  // the payload of the node that ListFirst left there, and moves next on.
  EXPECT_EQ(vorlui::ListNext(next, &next), &b);
  // A sub-key of 0xFFFF matches any.
  EXPECT_EQ(vorlui::ListFindPayload(list, 2, 8), nullptr);
  EXPECT_EQ(vorlui::ListFindPayload(list, 2, vorlui::kAnySubKey), &b);
  // Key and sub-key must both match. Only one node was added under 2 and 7, so the second removal
  // finds nothing.
  EXPECT_EQ(vorlui::ListRemove(list, 2, 7), 1);
  EXPECT_EQ(vorlui::ListRemove(list, 2, 7), 0);
  // With b gone the order is a, x, c. Removing index 1 drops x, and c moves down into its place.
  EXPECT_EQ(vorlui::ListRemoveAt(list, 1), 1);
  EXPECT_EQ(vorlui::ListGetAt(list, 1), &c);
  EXPECT_EQ(vorlui::ListCount(list), 2);
  // The list is passed by address so that the caller's pointer is cleared; the count below is
  // therefore asked of a null list and answers -1.
  EXPECT_EQ(vorlui::ListDestroy(&list), 1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(vorlui::ListCount(list), -1);
}

TEST(NumberText, FixedPointTexts) {
  struct Case {
    int decimals;
    bool is_signed;
    std::uint32_t flags;
    std::int32_t value;
    const char16_t* text;
  };
  // Adding 0x100 to 0x40 drops zeros at the end of the fraction: 120 with one decimal is 12.0 and
  // becomes "12", while 125 keeps its "12.5". Without it small values are filled up with zeros, so
  // 5 with two decimals is "0.05".
  const Case cases[] = {
      {2, true, 0x40, -1234, u"-12.34"}, {2, false, 0x40, 5, u"0.05"},         {1, true, 0x140, 120, u"12"},
      {1, true, 0x140, 125, u"12.5"},    {3, false, 0x40, -1, u"4294967.295"},  // unsigned: the bits as they stand
      {2, true, 0x100, 100, u""},                                               // 0x40 is required
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(vorlui::FormatFixedPointText(c.decimals, c.is_signed, c.flags, c.value), c.text);
  }
  // The first argument decides the decimals here: -7 stays whole with 0 and is read as tenths with
  // 1.
  EXPECT_EQ(vorlui::FormatValueText(0, true, 2, -7), u"-7");
  EXPECT_EQ(vorlui::FormatValueText(1, true, 2, -7), u"-0.7");
}

TEST(NumberText, ParsesOnlyWholeSignedDecimalNumbersOfThirtyTwoBits) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  // The accepted range joins the signed and the unsigned one, from -2147483648 to 4294967295.
  // Values above INT_MAX keep their 32 bits, so 4294967295 comes out as -1. One step beyond either
  // end is refused, as are blanks, a sign alone and anything after the digits.
  const Case cases[] = {
      {"0", true, 0},
      {"+12", true, 12},
      {"-0", true, 0},
      {"-2147483648", true, INT_MIN},
      {"4294967295", true, -1},
      {"0000000042", true, 42},
      {"4294967296", false, 0},
      {"-2147483649", false, 0},
      {"12345678901", false, 0},
      {"12a", false, 0},
      {"", false, 0},
      {"+", false, 0},
      {" 1", false, 0},
      {"1.5", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 99, so a call that reports success without storing a number is caught.
    std::int32_t v = 99;
    EXPECT_EQ(vorlui::ParseInt32Text(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(Units, StoredLengthsAndDisplayedValues) {
  // Tenths of a millimetre become hundredths of an inch, rounded to the nearest: 2100 / 2.54 =
  // 826.8, so 827. The negative value rounds to the same size.
  EXPECT_EQ(vorlui::ConvertMetricToInchValue(2100, DDMID::PaperWidth), 827);
  EXPECT_EQ(vorlui::ConvertMetricToInchValue(-2100, DDMID::PaperWidth), -827);
  // Shifts and creep stay within 19 hundredths.
  EXPECT_EQ(vorlui::ConvertMetricToInchValue(60, DDMID::FrontShift), 19);
  // Unlimited, 60 / 2.54 = 23.6 would give 24, so it is the limit that makes 19, and it holds for
  // both signs.
  EXPECT_EQ(vorlui::ConvertMetricToInchValue(-60, DDMID::BookletCreep), -19);
  // The way back multiplies: 850 * 2.54 = 2159 tenths of a millimetre.
  EXPECT_EQ(vorlui::ConvertInchToMetricValue(850), 2159);

  struct Case {
    DDMID setting;
    int direction;
    std::int32_t in;
    int converted;
    std::int32_t out;
  };
  // A colour balance is stored as its base doubled once for each step above -3: for the light one,
  // 2 is five steps up, 1 << 5 = 32, and for the middle one, 0 is three, 0x100 << 3 = 0x800.
  // Display counts the doublings back: 5 is passed by 1, 2, 4, 8 at the third, so it shows -3 + 3
  // = 0. Shifts are stored in tenths, and 455 shows as 45 because the division drops the rest.
  const Case cases[] = {
      {DDMID::FrontShift, vorlui::kToStored, 15, 1, 150},
      {DDMID::WatermarkAngle, vorlui::kToDisplay, 455, 1, 45},
      {DDMID::CyanBalanceLight, vorlui::kToStored, -3, 1, 1},  // base 1
      {DDMID::CyanBalanceLight, vorlui::kToStored, 2, 1, 32},
      {DDMID::CyanBalanceMiddle, vorlui::kToStored, 0, 1, 0x800},  // base 0x100
      {DDMID::CyanBalanceDark, vorlui::kToStored, -4, 1, 0x8000},  // below -3: half the base
      {DDMID::MagentaBalanceMiddle, vorlui::kToDisplay, 0x800, 1, 0},
      {DDMID::MagentaBalanceMiddle, vorlui::kToDisplay, 0x80, 1, -4},  // below the base
      {DDMID::YellowBalanceLight, vorlui::kToDisplay, 5, 1, 0},        // the first doubling that reaches it
      {DDMID::Copies, vorlui::kToStored, 3, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vorl::to_u16(c.setting));
    // A setting without a conversion answers 0 but still passes its value on; out starts at 0, so
    // the 3 of the Copies row must come from the call.
    std::int32_t out = 0;
    EXPECT_EQ(vorlui::ConvertValueForDisplay(c.direction, c.setting, c.in, out), c.converted);
    EXPECT_EQ(out, c.out);
  }
  int decimals = -1;
  // The second argument is the unit, 0 for millimetres and 1 for inches. User-defined sizes have
  // one decimal with 0 and two with 1, and a margin has two with 1, but BackShift keeps one even
  // there.
  EXPECT_EQ(vorlui::GetValueDecimals(DDMID::BackShift, 1, decimals), 1);
  EXPECT_EQ(decimals, 1);
  EXPECT_EQ(vorlui::GetValueDecimals(DDMID::EdgeShift2, 0, decimals), 1);
  EXPECT_EQ(decimals, 1);
  EXPECT_EQ(vorlui::GetValueDecimals(vorl::DDMID::MarginBottom, 1, decimals), 1);
  EXPECT_EQ(decimals, 2);
  // The user-defined paper sizes, which the common library shows with decimals.
  EXPECT_EQ(vorlui::GetValueDecimals(vorl::custom_paper_height(19), 0, decimals), 1);
  EXPECT_EQ(decimals, 1);
  EXPECT_EQ(vorlui::GetValueDecimals(vorl::custom_paper_width(0), 1, decimals), 1);
  EXPECT_EQ(decimals, 2);
  // The result tells whether the setting has decimals at all, so a plain count such as Copies
  // answers 0.
  EXPECT_EQ(vorlui::GetValueDecimals(DDMID::Copies, 1, decimals), 0);
}

// The numbers each range or length message takes, in its text's order.
TEST(NumberText, RangeMessagesTakeTheirNumbersInOneOrder) {
  using Args = std::array<ULONG_PTR, 4>;
  const WCHAR* name = u"Box Code";
  // A text travels in the argument array as its address, so the comparison below needs the very
  // same pointer and not merely equal characters.
  const auto text = reinterpret_cast<ULONG_PTR>(name);
  const struct {
    UINT message;
    Args args;
  } cases[] = {
      {425, {2, 33, 33, 16}},    // low, high, high, half of high
      {737, {text, 33, 0, 0}},   // the field's name, high
      {445, {2, 33, 0, 0}},      // low, high
      {743, {2, 33, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(vorlui::RangeMessageArguments(c.message, 2, 33, name), c.args) << c.message;
  // Without a name, 737 names an empty field rather than reading a number as text.
  EXPECT_NE(vorlui::RangeMessageArguments(737, 2, 33)[0], 0u);
}

TEST(SheetQueries, FeatureLevelsAndMarginRecords) {
  ModelFeatureBits bits;
  EXPECT_EQ(vorlui::GetOptionalFeatureLevel(bits), 0);
  SetFeatureBit(bits, ModelFeature::kOptionalFeatures, true);
  EXPECT_EQ(vorlui::GetOptionalFeatureLevel(bits), 1);
  // The level is 2 once the cover sheet bit joins the optional features bit, which stays set from
  // the step before.
  SetFeatureBit(bits, ModelFeature::kCoverSheets, true);
  EXPECT_EQ(vorlui::GetOptionalFeatureLevel(bits), 2);
  // Both flags start at 9, a value neither should keep, so the checks show that the call writes
  // the two of them.
  std::int32_t flags[2] = {9, 9};
  bits = {};
  SetFeatureBit(bits, ModelFeature::kUsUnitLabels, true);
  vorlui::GetUnitDisplayFlags(bits, true, flags);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);
  // The first flag needs the model's bit and a true second argument together; the bit is still set
  // here, and the flag is 0.
  vorlui::GetUnitDisplayFlags(bits, false, flags);
  EXPECT_EQ(flags[0], 0);

  vorlui::MarginRecord record;
  const std::int32_t all[4] = {1, 2, 3, 4}, one = 9;
  EXPECT_TRUE(vorlui::SetMarginRecord(record, vorlui::kAllMargins, all));
  // A single margin is chosen by an index from zero, so 2 replaces the third value. Index 5 is
  // refused, and the record read back below shows 9 in that one place only.
  EXPECT_TRUE(vorlui::SetMarginRecord(record, 2, &one));
  EXPECT_FALSE(vorlui::SetMarginRecord(record, 5, &one));
  std::int32_t got[4] = {};
  EXPECT_TRUE(vorlui::GetMarginRecord(record, vorlui::kAllMargins, got));
  EXPECT_EQ(std::vector<std::int32_t>(got, got + 4), (std::vector<std::int32_t>{1, 2, 9, 4}));
}

TEST(FileServices, PathAndTextPieces) {
  EXPECT_EQ(vorlui::GetFileNamePart(u"c:\\dir\\file.txt"), u"file.txt");
  EXPECT_EQ(vorlui::GetFileNamePart(u"file.txt"), u"file.txt");
  EXPECT_EQ(vorlui::CutAtParenthesis(u"A4 (210 x 297)"), u"A4 ");
  EXPECT_EQ(vorlui::CutAtParenthesis(u"A4"), u"A4");
  std::u16string out;
  // The text runs from the first opening mark to the last closing one, so inner pairs stay in it.
  EXPECT_TRUE(vorlui::ExtractDelimitedText(u"x[a[b]c]y", u'[', u']', out));
  EXPECT_EQ(out, u"a[b]c");
  // Nothing between the marks is still a success with an empty text; only the result tells this
  // from marks that are missing or in the wrong order.
  EXPECT_TRUE(vorlui::ExtractDelimitedText(u"[]", u'[', u']', out));
  EXPECT_EQ(out, u"");
  EXPECT_FALSE(vorlui::ExtractDelimitedText(u"]x[", u'[', u']', out));
  EXPECT_FALSE(vorlui::ExtractDelimitedText(u"[", u'[', u']', out));
  std::u16string text = u"abc";
  vorlui::AppendStringBounded(text, u"defgh", 6);  // five characters and the terminator
  EXPECT_EQ(text, u"abcde");
  // Five characters and the terminator already fill the six units, so a further append leaves the
  // text as it was.
  vorlui::AppendStringBounded(text, u"x", 6);
  EXPECT_EQ(text, u"abcde");
}

// The resource texts through vorlui's module state.
using ResourceTextTest = vorlui_test::ResourceHostTest;

TEST_F(ResourceTextTest, TextsAndBoxesFromTheResourceFile) {
  const ULONG_PTR args[3] = {reinterpret_cast<ULONG_PTR>(u"1"), reinterpret_cast<ULONG_PTR>(u"9"),
                             reinterpret_cast<ULONG_PTR>(u"mm")};
  WCHAR out[32] = {};
  EXPECT_EQ(vorlui::FormatResourceString(out, 32, 730, args), 1);
  EXPECT_EQ(std::u16string(out), u"1 - 9 mm");
  // Kept only when shorter than the capacity less one.
  EXPECT_EQ(vorlui::FormatResourceString(out, 9, 730, args), 0);
  // "1 - 9 mm" has eight characters, and a capacity of 9 less one is 8, so it is not shorter and
  // is refused. The buffer is emptied, or the text of the call before would still stand in it.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(vorlui::FormatRangeWithUnit(-50, 1275, 2, 1), u"-0.50 - 12.75 in");
  EXPECT_EQ(vorlui::FormatRangeWithUnit(0, 30, 0, 0), u"0 - 30 mm");

  // The answer is queued before the box is shown, and the call below returns it as the button
  // pressed. kGivenText in place of a string number makes the function take the text passed beside
  // it: here the caption comes from string 265 and the body from the caller.
  vplat::answer_message_boxes({IDCANCEL});
  EXPECT_EQ(vorlui::ShowResourceMessageBox(nullptr, 265, nullptr, MB_OKCANCEL, vorlui::kGivenText, u"Body"), IDCANCEL);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Vorl Printer Driver");
  EXPECT_EQ(boxes[0].text, u"Body");
  // A caption string that is missing shows nothing.
  EXPECT_EQ(vorlui::ShowResourceMessageBox(nullptr, 64999, nullptr, MB_OK, vorlui::kGivenText, u"Body"), -1);
  // An empty body also shows nothing. -1 is no button's identifier, so callers can tell it from an
  // answer.
  EXPECT_EQ(vorlui::ShowResourceMessageBox(nullptr, vorlui::kGivenText, u"Caption", MB_OK, vorlui::kGivenText, u""),
            -1);
}

TEST_F(ResourceTextTest, HexListsEndWithFourZeros) {
  // The list of string numbers ends at 0. The bytes of its strings are joined in the order given,
  // and the four zeros come once, after the last; a null list gives the four zeros alone.
  const UINT ids[] = {9236, 9241, 0};
  EXPECT_EQ(vorlui::LoadHexByteList(ids), (std::vector<std::uint8_t>{0x81, 0x40, 0x22, 0, 0, 0, 0}));
  EXPECT_EQ(vorlui::LoadHexByteList(nullptr), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(ResourceTextTest, LeadingAndQuoteCharacters) {
  struct Case {
    std::uint32_t flags;
    std::size_t limit;
    const char* in;
    bool ok;
    const char* out;
  };
  // Flag 0x40 takes out a single quote and refuses a text with two. What follows the quote is
  // measured against the limit: "cde" is 3 long and fails at 2, and passes once 0x200 is added.
  const Case cases[] = {
      {0x11, 8, "*name", true, "name"},    // a leading character dropped
      {0x21, 8, "&name", false, "&name"},  // or refused
      {0x01, 8, "na*me", true, "na*me"},   // only at the start
      {0x40, 8, "ab\"cd", true, "abcd"},   // the quote removed
      {0x40, 8, "a\"b\"c", false, "a\"b\"c"},
      {0x40, 2, "ab\"cde", false, "ab\"cde"},  // what follows the quote is longer than the limit
      {0x240, 2, "ab\"cde", true, "abcde"},
      {0x40, 8, "\"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string text = c.in;
    EXPECT_EQ(vorlui::StripQuoteText(c.flags, c.limit, text), c.ok);
    // A refused text is compared only where it has to end up empty, as with the lone quote.
    if (c.ok || std::string(c.out).empty()) {
      EXPECT_EQ(text, c.out);
    }
  }
}

TEST_F(ResourceTextTest, TypedTextsAgainstTheCharacterTables) {
  // The tables hold bytes of code page 932, so the page is set before any text is converted and
  // looked up in them.
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  // Digits and letters; the double-byte range 8140-9FFC with 8145 forbidden.
  const std::uint8_t single[] = {'0', '9', 'A', 'Z', 'a', 'z', ' ', ' ', 0, 0, 0, 0};
  // Like the lists LoadHexByteList builds, each table closes with four zeros. A double-byte range
  // takes four bytes, its first and its last character.
  const std::uint8_t double_ranges[] = {0x81, 0x40, 0x9F, 0xFC, 0, 0, 0, 0};
  const std::uint8_t double_forbidden[] = {0x81, 0x45, 0, 0, 0, 0};
  const std::uint8_t single_forbidden[] = {'x', 0, 0, 0, 0};
  const vorlui::CharacterTables tables{single, double_ranges, single_forbidden, double_forbidden};
  struct Case {
    const char16_t* text;
    std::uint32_t flags;
    bool ok;
  };
  // A character must lie in a range and not be forbidden: "box" fails on x although a to z is
  // allowed. Flag 0x200 lets an empty text pass, and 0x100 refuses one made of blanks alone, while
  // a single other character among them is enough.
  const Case cases[] = {
      {u"Abc12", 0, true},
      {u"Ab-c", 0, false},    // not in a single-byte range
      {u"box", 0, false},     // a forbidden byte
      {u"\u3042", 0, true},   // 82A0 in 932
      {u"\u30FB", 0, false},  // 8145, forbidden
      {u"\uFF21", 0, true},   // 8260
      {u"", 0, false},
      {u"", 0x200, true},
      {u"  ", 0x100, false},       // blanks only
      {u"\u3000 ", 0x100, false},  // with the double-byte blank 8140
      {u"\u3000a", 0x100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.text));
    EXPECT_EQ(vorlui::ValidateInputText(c.text, tables, c.flags, 32), c.ok);
  }
  // Without double-byte ranges no double-byte character is allowed.
  EXPECT_FALSE(vorlui::ValidateInputText(u"\u3042", {single, {}, {}, {}}, 0, 32));
}

TEST_F(ResourceTextTest, AnsiLengthsNeverSplitACharacter) {
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  // The letters take one byte each and U+3042 takes two in 932: 1 + 2 + 1 = 4.
  EXPECT_EQ(vorlui::GetAnsiByteLength(u"a\u3042b"), 4);
  std::u16string text = u"a\u3042\u3044b";
  // The cut falls at three bytes, below the limit of 4. The last b would fit in the byte left over
  // but is not moved up, since the text is only shortened from its end.
  vorlui::TruncateAnsiBytes(4, text);
  EXPECT_EQ(text, u"a\u3042");  // the second double-byte character would need bytes 4 and 5
  // The literal is split because a hexadecimal escape takes every hex digit after it: joined, \x2A
  // and b would be read as one number.
  std::string ansi =
      "a*\x82\x2A"
      "b*";  // 822A is one double-byte character
  // The second byte of the double-byte character has the value of '*', so the removal must step by
  // characters; going byte by byte would take it out and leave 82 alone.
  vorlui::RemoveCharacters(ansi, "*");
  EXPECT_EQ(ansi,
            "a\x82\x2A"
            "b");
}

TEST_F(ResourceTextTest, DirectoriesAndTheMachineRegistry) {
  // None of the three directories has been made before in this test, so the call has to create the
  // parents as well as the last one.
  vorlui::CreateDirectoryPath(u"c:\\one\\two\\three");
  EXPECT_TRUE(vorlui::IsDirectoryUsable(u"c:\\one\\two\\three"));
  EXPECT_FALSE(vorlui::IsDirectoryUsable(u"c:\\one\\missing"));
  EXPECT_TRUE(vorlui::CanWriteMachineRegistry());
  // The same check has just succeeded, so the access-denied error given to RegOpenKeyExW is what
  // turns the answer to false.
  vplat::inject_failure("RegOpenKeyExW", ERROR_ACCESS_DENIED, 1);
  EXPECT_FALSE(vorlui::CanWriteMachineRegistry());
}

}  // namespace
