// The held job modes on the sample model: what each job mode cannot go out
// without, read from the settings as the model's job header rows need them,
// the header that goes out once they are there (and none while they are
// not), the words that name what is missing, and the boxes' rules for a
// typed text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pclcommon/jobheader/held_jobs.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pjl_fixture.h"
#include "vplat/machine.h"

using vorl::DDMID;

namespace {

class HeldJobsTest : public PjlTest {
 protected:
  void SetUp() override {
    PjlTest::SetUp();
    Install(PCL_TEST_VORLRES, u"vorlres.vrs");
    LoadModel();
    PlainJob();
    ASSERT_TRUE(ReadModelFeatureBits(&model_, features_));
  }

  std::vector<DDMID> Missing(const WCHAR* document = nullptr) {
    std::vector<DDMID> ids;
    for (const HeldJobEntry* e : MissingHeldJobEntries(info_.settings, features_, document))
      ids.push_back(HeldJobFormOf(*e, features_).id);
    return ids;
  }

  ModelFeatureBits features_;
};

// Each held job mode with its entries given one by one: what is missing,
// and the header lines once nothing is (the model's rows for the mode).
TEST_F(HeldJobsTest, EachHeldJobNeedsWhatItsHeaderRowsCarry) {
  struct Text {
    DDMID id;
    const char16_t* text;
  };
  struct Number {
    DDMID id;
    std::int64_t value;
  };
  struct Case {
    const char* name;
    std::int32_t mode;
    std::vector<Text> texts;
    std::vector<Number> numbers;
    std::vector<DDMID> missing;
    std::vector<std::string> lines;  // the header's lines when nothing is missing
  };
  // The PIN "1234" in the printer's encoding, as the driver keeps it.
  const Case cases[] = {
      {"normal", 0, {}, {}, {}, {"@PJL SET JOBATTR=\"@JOBN=Quarterly report.docx\""}},
      {"secure, nothing", 1, {}, {}, {DDMID::SecureUserId, DDMID::SecureCodeEncoded}, {}},
      {"secure, no PIN", 1, {{DDMID::SecureUserId, u"ada01"}}, {}, {DDMID::SecureCodeEncoded}, {}},
      {"secure, blank user", 1, {{DDMID::SecureUserId, u"   "}, {DDMID::SecureCodeEncoded, u"eqwW5w=="}}, {},
       {DDMID::SecureUserId}, {}},
      {"secure", 1, {{DDMID::SecureUserId, u"ada01"}, {DDMID::SecureCodeEncoded, u"eqwW5w=="}}, {}, {},
       {"@PJL SET JOBATTR=\"@USID=ada01\"", "@PJL SET JOBATTR=\"@PWEN=eqwW5w==\"", "@PJL SET HOLD=ON"}},
      {"sample, nothing", 2, {}, {}, {DDMID::SecureUserId}, {}},
      {"sample", 2, {{DDMID::SecureUserId, u"ada01"}}, {}, {}, {"@PJL SET JOBATTR=\"@USID=ada01\"", "@PJL SET HOLD=ON"}},
      {"box, nothing", 3, {}, {}, {DDMID::AccountCode, DDMID::JobName}, {}},
      {"box 0", 3, {{DDMID::AccountCode, u"0"}, {DDMID::JobName, u"Boxjob"}}, {}, {DDMID::AccountCode}, {}},
      {"box 501", 3, {{DDMID::AccountCode, u"501"}, {DDMID::JobName, u"Boxjob"}}, {}, {DDMID::AccountCode}, {}},
      {"box, blank name", 3, {{DDMID::AccountCode, u"5"}, {DDMID::JobName, u"  "}}, {}, {DDMID::JobName}, {}},
      {"box", 3, {{DDMID::AccountCode, u"5"}, {DDMID::JobName, u"Boxjob"}}, {}, {},
       {"@PJL SET JOBATTR=\"@BXNO=5\"", "@PJL SET JOBATTR=\"@JOBN=Boxjob\""}},
      {"box named after its document", 3, {{DDMID::AccountCode, u"5"}}, {{DDMID::JobNameSource, 1}}, {},
       {"@PJL SET JOBATTR=\"@BXNO=5\"", "@PJL SET JOBATTR=\"@JOBN=Quarterly report.docx\""}},
      {"delayed 24:00", 4, {}, {{DDMID::DelayHour, 24}}, {DDMID::DelayHour}, {}},
      {"delayed 23:60", 4, {}, {{DDMID::DelayHour, 23}, {DDMID::DelayMinute, 60}}, {DDMID::DelayMinute}, {}},
      {"delayed 23:59", 4, {}, {{DDMID::DelayHour, 23}, {DDMID::DelayMinute, 59}}, {},
       {"@PJL SET JOBATTR=\"@TIME=2026:03:14:23:59\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(block_.begin(), block_.end(), 0);
    std::fill(record_.begin(), record_.end(), 0);
    PlainJob();
    Set(DDMID::JobType, c.mode);
    for (const Text& t : c.texts) SetText(t.id, t.text);
    for (const Number& n : c.numbers) Set(n.id, n.value);
    EXPECT_EQ(Missing(), c.missing);
    std::string header;
    const int built = Build(&header);
    if (!c.missing.empty()) {
      // No header goes out: a held job without them is no job to hold.
      EXPECT_EQ(built, kPjlHeldJobIncomplete);
      continue;
    }
    ASSERT_GE(built, 0);
    for (const std::string& line : c.lines) EXPECT_NE(header.find(line + "\n"), std::string::npos) << line << "\n" << header;
  }
}

// A box job named after its document needs a document whose name makes a
// job name; before the document is known it is not asked.
TEST_F(HeldJobsTest, ABoxJobNamedAfterItsDocumentNeedsANameTheDocumentMakes) {
  Set(DDMID::JobType, 3);
  Set(DDMID::JobNameSource, 1);
  SetText(DDMID::AccountCode, u"5");
  EXPECT_EQ(Missing(), std::vector<DDMID>{});
  EXPECT_EQ(Missing(u"Report"), std::vector<DDMID>{});
  EXPECT_EQ(Missing(u"   "), std::vector<DDMID>{DDMID::JobName});
  info_.document_name = u"   ";
  EXPECT_EQ(Build(nullptr), kPjlHeldJobIncomplete);
}

// The words say what the job mode lacks, never a scrambled text.
TEST_F(HeldJobsTest, TheWordsNameTheJobModeAndWhatItLacks) {
  ModelContext model{&model_, &base_, nullptr};
  Set(DDMID::JobType, 1);
  auto missing = MissingHeldJobEntries(info_.settings, features_, nullptr);
  EXPECT_EQ(HeldJobMissingText(&model, info_.settings, features_, missing),
            u"Job Type cannot be set to Secure Print while these settings stay as they are:\n"
            u"User ID: (no name)\nPIN: (no name)");
  Set(DDMID::JobType, 3);
  SetText(DDMID::AccountCode, u"501");
  SetText(DDMID::JobName, u"Boxjob");
  missing = MissingHeldJobEntries(info_.settings, features_, nullptr);
  EXPECT_EQ(HeldJobMissingText(&model, info_.settings, features_, missing),
            u"Job Type cannot be set to Box Print while these settings stay as they are:\nBox Number: 501");
}

// What the boxes take, by the table's forms and the resource file's
// character lists: the sample model has the long forms (double-byte names,
// encoded codes).
TEST_F(HeldJobsTest, TypedTextsAreCheckedByTheRulesOfTheirBox) {
  ModelFeatureBits short_forms = features_;
  SetFeatureBit(short_forms, ModelFeature::kJobNameDoubleByte, false);
  SetFeatureBit(short_forms, ModelFeature::kFaxEncodedTexts, false);
  struct Case {
    DDMID id;
    std::int32_t mode;
    bool long_form;
    const char16_t* text;
    HeldJobText found;
  };
  const Case cases[] = {
      {DDMID::SecureUserId, 1, true, u"alice", HeldJobText::kTaken},
      {DDMID::SecureUserId, 1, true, u"", HeldJobText::kTaken},
      {DDMID::SecureUserId, 1, true, u"j.doe-2_x y", HeldJobText::kTaken},
      {DDMID::SecureUserId, 1, true, u"   ", HeldJobText::kBlanks},
      {DDMID::SecureUserId, 1, true, u"a\"b", HeldJobText::kCharacters},
      {DDMID::SecureUserId, 1, true, u"ann@home", HeldJobText::kCharacters},
      {DDMID::SecureUserId, 1, true, u"abcdefghijklmnopqrstuvwx", HeldJobText::kTaken},
      {DDMID::SecureUserId, 1, true, u"abcdefghijklmnopqrstuvwxy", HeldJobText::kTooLong},
      {DDMID::SecureUserId, 2, false, u"abcdefgh", HeldJobText::kTaken},
      {DDMID::SecureUserId, 2, false, u"abcdefghi", HeldJobText::kTooLong},
      {DDMID::SecureCodeEncoded, 1, true, u"123456789012", HeldJobText::kTaken},
      {DDMID::SecureCodeEncoded, 1, true, u"1234567890123", HeldJobText::kTooLong},
      {DDMID::SecureCodeEncoded, 1, true, u"abcd", HeldJobText::kCharacters},
      {DDMID::SecureCode, 1, false, u"12345", HeldJobText::kTooLong},
      {DDMID::AccountCode, 3, true, u"5", HeldJobText::kTaken},
      {DDMID::AccountCode, 3, true, u"500", HeldJobText::kTaken},
      {DDMID::AccountCode, 3, true, u"0", HeldJobText::kRange},
      {DDMID::AccountCode, 3, true, u"501", HeldJobText::kRange},
      {DDMID::AccountCode, 3, true, u"1000", HeldJobText::kTooLong},
      {DDMID::AccountCode, 3, true, u"5a", HeldJobText::kCharacters},
      {DDMID::LongCodeEncoded, 3, true, u"12345678901234567890", HeldJobText::kTaken},
      {DDMID::LongCodeEncoded, 3, true, u"123456789012", HeldJobText::kTooShort},
      {DDMID::LongCode, 3, false, u"1234", HeldJobText::kTaken},
      {DDMID::LongCode, 3, false, u"123", HeldJobText::kTooShort},
      {DDMID::JobName, 3, true, u"Boxjob", HeldJobText::kTaken},
      {DDMID::JobName, 3, false, u"abcdefghijklmnopqrstuvwx", HeldJobText::kTaken},
      {DDMID::JobName, 3, true, u"    ", HeldJobText::kBlanks},
      {DDMID::JobName, 1, true, u"    ", HeldJobText::kTaken},
      {DDMID::JobName, 1, false, u"abcdefghijklm", HeldJobText::kTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(vorl::to_u16(c.id)) + " mode " + std::to_string(c.mode) + " \"" +
                 std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) + "\"");
    const HeldJobEntry* e = FindHeldJobEntry(c.id, c.mode);
    ASSERT_NE(e, nullptr);
    const HeldJobForm& form = HeldJobFormOf(*e, c.long_form ? features_ : short_forms);
    EXPECT_EQ(form.id, c.id);
    EXPECT_EQ(CheckHeldJobText(*e, form, c.text), c.found);
  }
}

// A typed text is converted to the code page as the job header converts it,
// exactly: a character the code page lacks is refused by name ("ő" is not
// taken as "o", nor full-width digits as digits), as is a character the
// box's tables refuse (a letter beyond A to Z, though the code page has it).
TEST_F(HeldJobsTest, ARefusedCharacterIsNamedAsTheCodePageHasIt) {
  struct Case {
    const char* acp;
    DDMID id;
    std::int32_t mode;
    const char16_t* text;
    HeldJobText found;
    std::u16string character;
  };
  const Case cases[] = {
      {"1252", DDMID::SecureUserId, 1, u"\u0151rs", HeldJobText::kCodePage, u"\u0151"},
      {"1252", DDMID::SecureUserId, 1, u"M\u00FCller", HeldJobText::kCharacters, u"\u00FC"},
      {"1252", DDMID::SecureUserId, 1, u"\u0160imon", HeldJobText::kCharacters, u"\u0160"},
      {"1252", DDMID::SecureUserId, 1, u"Stra\u00DFe", HeldJobText::kCharacters, u"\u00DF"},
      {"1252", DDMID::JobName, 1, u"\u0151rs", HeldJobText::kCodePage, u"\u0151"},
      {"1252", DDMID::JobName, 3, u"Box \U0001D11E", HeldJobText::kCodePage, u"\U0001D11E"},
      {"1252", DDMID::SecureCodeEncoded, 1, u"\uFF15\uFF16\uFF17\uFF18", HeldJobText::kCodePage, u"\uFF15"},
      {"1252", DDMID::SecureCodeEncoded, 1, u"12a4", HeldJobText::kCharacters, u"a"},
      {"932", DDMID::SecureUserId, 1, u"\u3042\u3044", HeldJobText::kTaken, u""},
      {"932", DDMID::SecureUserId, 1, u"\u00E9", HeldJobText::kCodePage, u"\u00E9"},
      {"932", DDMID::SecureCodeEncoded, 1, u"\uFF15\uFF16\uFF17\uFF18", HeldJobText::kCharacters, u"\uFF15"},
      {"65001", DDMID::SecureUserId, 1, u"\u00E9", HeldJobText::kCharacters, u"\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.acp) + " " + std::to_string(vorl::to_u16(c.id)));
    ASSERT_TRUE(vplat::set_machine_fact("ACP", c.acp));
    const HeldJobEntry* e = FindHeldJobEntry(c.id, c.mode);
    ASSERT_NE(e, nullptr);
    std::u16string character = u"untouched";
    EXPECT_EQ(CheckHeldJobText(*e, HeldJobFormOf(*e, features_), c.text, &character), c.found);
    EXPECT_EQ(character, c.character);
  }
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "1252"));
}

}  // namespace
