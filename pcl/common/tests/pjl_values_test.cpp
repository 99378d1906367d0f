// The values item rows write: settings formatted by their value type, and
// the computed values (page list, delayed-print time, job and user names,
// account code, user-defined paper).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jobheader/pjl_builder.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/model/model_query.h"
#include "pjl_fixture.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

using vorl::DDMID;

namespace {

// Checks the text of single PJL values without building a whole header. SetUp loads the sample
// model and points b_ at the fixture's model, base and job info, so whatever a test changes
// through Set or SetText is what the next Value call formats. Failures are compared as result
// codes, together with the empty text that goes with them. The tests of document and user names
// bypass b_ and call their functions directly, with input from an argument, the machine facts or
// the registry.
class PjlValueTest : public PjlTest {
 protected:
  void SetUp() override {
    PjlTest::SetUp();
    LoadModel();
    b_.model = &model_;
    b_.base = &base_;
    b_.info = &info_;
    // A fatal failure in SetUp keeps the test body from running, so no value is formatted with
    // feature bits that were not read.
    ASSERT_TRUE(ReadModelFeatureBits(&model_, b_.features));
  }
  // The value of an id as UTF-8-free plain bytes (ANSI or ASCII).
  std::string Value(DDMID id, int expected_result = 0) {
    PjlValue v;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A failing id still returns the text of v, which the callers expect to be
    // empty.
    EXPECT_EQ(GetPjlValue(b_, id, v), expected_result) << vorl::to_u16(id);
    if (v.ansi) return v.narrow;
    // Each UTF-16 unit is cut to one char, which holds for ASCII only: U+3042 would come out as
    // 0x42, "B".
    return std::string(v.wide.begin(), v.wide.end());
  }
  PjlBuild b_;
};

TEST_F(PjlValueTest, SettingsByValueType) {
  struct Case {
    DDMID id;
    std::int64_t value;
    const char* text;
  };
  // The numbers sit where a wrong width or sign would show: 65535 would read -1 as a signed 16-bit
  // number, -70000 would be cut to -4464, 4000000000 would turn negative in 32 signed bits, and
  // 200 would be -56 as a signed byte.
  for (const Case& c : {Case{DDMID::OwnerPromptStartsFromDefaults, 2, "OFF"},          // type 1: only 1 is "ON"
                        Case{DDMID::OwnerPromptStartsFromDefaults, 1, "ON"},
                        Case{DDMID::Copies, -3, "-3"},              // type 2
                        Case{DDMID::InputTray, 65535, "65535"},       // type 3
                        Case{DDMID::MarginLeft, -70000, "-70000"},  // type 4
                        Case{DDMID::AnnotationColor, 4000000000, "4000000000"},  // type 5
                        Case{DDMID::HalfTurn, 200, "200"},        // type 8
                        Case{DDMID::WatermarkFontHeight, -12, "-12"}}) {     // type 10, a member of a stored font
    SCOPED_TRACE(vorl::to_u16(c.id));
    Set(c.id, c.value);
    EXPECT_EQ(Value(c.id), c.text);
  }
  SetText(DDMID::WatermarkFontFace, u"Ari\"al");
  // Read without Value, which would drop the text_type flag. The quote in the name has become an
  // apostrophe, so it cannot close the quotes of a PJL line.
  PjlValue text;
  ASSERT_EQ(GetPjlValue(b_, DDMID::WatermarkFontFace, text), 0);
  EXPECT_TRUE(text.text_type);
  EXPECT_EQ(text.wide, u"Ari'al");
  EXPECT_EQ(Value(DDMID::WatermarkFont, kPjlBadValueType), "");  // a LOGFONTW
  EXPECT_EQ(Value(DDMID::ModelPaper, kPjlSettingOutOfRange), "");  // a pseudo id, in no range
}

TEST_F(PjlValueTest, PageListTakesDistinctValuesInRange) {
  // The second 5 is a duplicate, and 0, 1 and 9999 are out of range, which leaves 3 and 5 in
  // ascending order. The later 2 and 9998 are the lowest and highest pages accepted.
  const std::int64_t values[] = {5, 3, 5, 0, 1, 9999};
  for (unsigned i = 0; i < 6; ++i) Set(vorl::insert_page(i), values[i]);
  EXPECT_EQ(Value(DDMID::InsertPage1), "3:5");
  Set(vorl::insert_page(19), 9998);
  Set(vorl::insert_page(6), 2);
  EXPECT_EQ(Value(DDMID::InsertPage1), "2:3:5:9998");
}

TEST_F(PjlValueTest, DelayedPrintTodayOrTomorrow) {
  FixClock(2026, 3, 31, 10, 30, 0);
  Set(DDMID::DelayHour, 10);
  Set(DDMID::DelayMinute, 30);
  // A time equal to the clock's still counts as today; one minute earlier moves to the next day.
  EXPECT_EQ(Value(DDMID::PjlDelayedPrint), "2026:03:31:10:30");
  Set(DDMID::DelayMinute, 29);  // already past: tomorrow, in the next month
  EXPECT_EQ(Value(DDMID::PjlDelayedPrint), "2026:04:01:10:29");
  FixClock(2026, 12, 31, 23, 59, 0);
  Set(DDMID::DelayHour, 0);
  Set(DDMID::DelayMinute, 5);
  EXPECT_EQ(Value(DDMID::PjlDelayedPrint), "2027:01:01:00:05");
}

TEST_F(PjlValueTest, DocumentNameAsJobName) {
  struct Case {
    std::u16string name;
    bool double_byte;
    std::string job;
  };
  // Without the double-byte flag a name over 12 bytes gives no job name at all; with it, a longer
  // name is cut to 24 bytes, so the 30 characters end at "x".
  for (const Case& c : {Case{u"Fourteen chars", false, ""},  // over 12 bytes
                        Case{u"Fourteen chars", true, "Fourteen chars"},
                        Case{u"Twelve chars", false, "Twelve chars"},
                        Case{u"abcdefghijklmnopqrstuvwxyz0123", true, "abcdefghijklmnopqrstuvwx"},
                        Case{u"    ", true, ""},
                        Case{u"caf\u00e9", true, ""},       // 0xE9: not a name character
                        Case{u"\u00c9t\u00c9", false, "\xC9t\xC9"},
                        Case{u"a\"b", false, "a\"b"}}) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(PjlJobNameFromDocument(c.name.c_str(), c.double_byte), c.job);
  }
}

TEST_F(PjlValueTest, DoubleByteJobNamesAreCutWhole) {
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kAnsiCodePage, "932"));
  // 23 single bytes, then a double-byte character that would be bytes 24-25.
  const std::u16string name = std::u16string(23, u'a') + u"\u3042";
  // A plain cut at 24 bytes would leave the lead byte 0x82 alone at the end, so the whole
  // character goes and 23 bytes remain.
  EXPECT_EQ(PjlJobNameFromDocument(name.c_str(), true), std::string(23, 'a'));
  EXPECT_EQ(PjlJobNameFromDocument(u"\u3042\u3044", true), "\x82\xA0\x82\xA2");
  EXPECT_EQ(PjlJobNameFromDocument(u"\u3042", false), "");  // double-byte characters need the bit
  EXPECT_EQ(PjlJobNameFromDocument(u"\u3000", true), "");   // a double-byte space alone
}

TEST_F(PjlValueTest, UserNames) {
  // SYSTEM is not reported as the user; the name comes from Winlogon's DefaultUserName instead.
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, "SYSTEM"));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t logged_on[] = u"grace";
  // sizeof counts the terminating NUL, which REG_SZ data should include.
  ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(logged_on),
                           sizeof logged_on),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(PjlUserName(), "grace");

  // The registry still holds "grace", yet a blank name or one with a control character gives the
  // fixed text: the Winlogon name does not replace every unusable name.
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, "   "));
  EXPECT_EQ(PjlUserName(), "UnknownUser");
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, "tab\tname"));
  EXPECT_EQ(PjlUserName(), "UnknownUser");
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, std::string(256, 'x')));
  EXPECT_EQ(PjlUserName(), std::string(255, 'x'));
}

TEST_F(PjlValueTest, AccountCodeWithoutLeadingZeros) {
  SetText(DDMID::AccountCode, u"0042");
  EXPECT_EQ(Value(DDMID::AccountCode), "42");
  SetText(DDMID::AccountCode, u"000");
  // A code of zeros only becomes an empty value with result 0, not an error.
  EXPECT_EQ(Value(DDMID::AccountCode), "");
}

TEST_F(PjlValueTest, JobNameSource) {
  SetText(DDMID::JobName, u"Payroll");
  EXPECT_EQ(Value(DDMID::JobName), "Payroll");
  Set(DDMID::JobNameSource, 1);  // the document name instead
  EXPECT_EQ(Value(DDMID::JobName), "Quarterly report.docx");
  // An unknown source fails instead of falling back to either name.
  Set(DDMID::JobNameSource, 2);
  EXPECT_EQ(Value(DDMID::JobName, kPjlBadJobNameSource), "");
}

TEST_F(PjlValueTest, FeedEdgeAndPaperKeywords) {
  Set(DDMID::FeedEdge, 2);
  EXPECT_EQ(Value(DDMID::MpTrayFeedEdge), "SEF");  // no tray feeds user-defined paper: the edge of 438
  Set(DDMID::MpTrayFeedEdge, 1);
  Set(DDMID::EndSheetOn, 1);
  Set(DDMID::EndSheetTray, 4);
  // FeedEdge is still 2, so "LEF" can only come from MpTrayFeedEdge.
  EXPECT_EQ(Value(DDMID::MpTrayFeedEdge), "LEF");  // tray 2 does: the edge of 412
  Set(DDMID::MpTrayPaper, 70);
  EXPECT_EQ(Value(DDMID::MpTrayPaper), "A6");
  Set(DDMID::MpTrayPaper, 4);  // no keyword
  EXPECT_EQ(Value(DDMID::MpTrayPaper, kPjlBadJobData), "");
}

TEST_F(PjlValueTest, UserDefinedPaperFromItsForm) {
  // An ASSERT inside the helper leaves only the helper; this wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(AddUserDefinedPaperForm());
  Set(DDMID::MpTrayPaper, 262);
  Set(DDMID::InsertSheetsTray, 4);   // fed from the tray whose edge is MpTrayFeedEdge
  Set(DDMID::MpTrayFeedEdge, 2);
  // Edge 2 writes the form's 210 x 297 mm as it stands, and edge 1 swaps the two numbers.
  EXPECT_EQ(Value(DDMID::MpTrayPaper), "UNFIXED:210:297");
  Set(DDMID::MpTrayFeedEdge, 1);
  EXPECT_EQ(Value(DDMID::MpTrayPaper), "UNFIXED:297:210");
  Set(DDMID::InsertSheetsTray, 7);  // neither source
  EXPECT_EQ(Value(DDMID::MpTrayPaper, kPjlBadJobData), "");
  Set(DDMID::InsertSheetsTray, 4);
  Set(DDMID::MpTrayPaper, 263);  // a slot without a form
  EXPECT_EQ(Value(DDMID::MpTrayPaper, kPjlBadJobData), "");
}

}  // namespace
