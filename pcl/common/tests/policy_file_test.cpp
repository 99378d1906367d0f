// The administrator policy file: its section, keys and values, the switch
// bundles, the lookups of one setting, the writing of a policy into settings,
// and broken lines, which are skipped and traced.
#include <gtest/gtest.h>

#include <memory>

#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/policy_file.h"
#include "pclcommon/settings/settings_access.h"
#include "settings_fixture.h"
#include "vplat/bytes.h"

using vorl::DDMID;

// Compares flags as well as setting and value, so an entry that is enforced instead of default
// fails a test even when its number is right. The operators and printers stand at global scope
// because std::vector and gtest find them by argument-dependent lookup, which would not look into
// the unnamed namespace below.
bool operator==(const PolicyFeatureEntry& a, const PolicyFeatureEntry& b) {
  return a.setting == b.setting && a.value == b.value && a.flags == b.flags;
}
bool operator==(const PolicySwitchEntry& a, const PolicySwitchEntry& b) {
  return a.id == b.id && a.value == b.value;
}
// gtest calls this when a comparison fails. The flags go out in hex, and the stream is set back to
// decimal so that the entries printed after this one stay readable.
void PrintTo(const PolicyFeatureEntry& e, std::ostream* os) {
  *os << "{" << vorl::to_u16(e.setting) << ", " << e.value << ", 0x" << std::hex << e.flags << std::dec << "}";
}
void PrintTo(const PolicySwitchEntry& e, std::ostream* os) { *os << "{" << e.id << ", " << e.value << "}"; }

namespace {

struct PolicyDeleter {
  // unique_ptr calls its deleter for non-null pointers only, so the null that LoadPolicyFile gives
  // for a missing file does not reach FreePolicy.
  void operator()(PolicyRecord* p) const { FreePolicy(p); }
};
using Policy = std::unique_ptr<PolicyRecord, PolicyDeleter>;

// kSection has to match this name as PolicySectionName turns it: the hyphen and the space become
// underscores, giving KV_C3550_PCL6. Change both together.
constexpr std::u16string_view kModel = u"KV-C3550 PCL6";
constexpr char kSection[] = "[KV_C3550_PCL6]\r\n";

class PolicyFileTest : public SettingsModelTest {
 protected:
  // Writes the body as the policy file and loads it back from disk, so each call replaces the file
  // of the call before. The caller owns the result.
  Policy Parse(std::string_view body, std::u16string_view model = kModel) {
    WritePolicy(body);
    return Policy(LoadPolicyFile(model, DriverPath(u"VORLBASE.cfg").c_str()));
  }
  // For cases that need only the model's own section; cases about the choice of section give Parse
  // the whole file.
  Policy ParseSection(std::string_view lines) { return Parse(std::string(kSection) + std::string(lines)); }

  std::uint16_t Flags(DDMID id, const PolicyRecord* p) {
    // Starts at a value no test expects, so a lookup that forgets to write its output shows up
    // instead of passing as 0.
    std::uint16_t flags = 0xFFFF;
    (void)GetPolicyFlags(id, p, &flags);  // a setting the policy does not name reads 0
    return flags;
  }
  // The policy's default of a setting read as u16; -1 when it gives none.
  int Default(DDMID id, const PolicyRecord* p) {
    // The fill makes a lookup that reports success without writing read as 0xEEEE, not as a
    // believable small number.
    alignas(8) std::uint8_t slot[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // -1 lies outside the range of a u16, so "no value" cannot be mistaken for a policy default of
    // 0.
    if (!GetPolicyDefault(id, p, slot, kValueUShort)) return -1;
    return vbytes::load_u16(slot);
  }
};

// Words match in any case. Otherwise the leading digits count, so "12abc" is 12 and "007" is 7,
// while "-1" begins with no digit and is unknown. Unknown text also gives 0, so only the flag
// tells it from "off".
TEST(PolicyValues, WordsNumbersAndTheRest) {
  const struct {
    std::u16string_view text;
    std::int32_t value;
    bool known;
  } cases[] = {
      {u"on", 1, true},         {u"OFF", 0, true},       {u"True", 1, true},      {u"false", 0, true},
      {u"auto_color", 0, true}, {u"gray", 1, true},      {u"Color", 2, true},     {u"hide", 0, true},
      {u"dimout", 1, true},     {u"show", 2, true},      {u"normal_print", 0, true},
      {u"secure_print", 1, true}, {u"sample_print", 2, true}, {u"box_print", 3, true},
      {u"DELAY_PRINT", 4, true}, {u"12abc", 12, true},   {u"007", 7, true},       {u"abc", 0, false},
      {u"", 0, false},          {u"-1", 0, false},       {u"grey", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    // Set to the opposite of the expected answer, so the check fails if ParsePolicyValue leaves it
    // untouched.
    bool known = !c.known;
    EXPECT_EQ(ParsePolicyValue(c.text, &known), c.value);
    EXPECT_EQ(known, c.known);
  }
  EXPECT_EQ(PolicySectionName(u"Model-100 Series/A"), u"Model_100_Series_A");
}

TEST_F(PolicyFileTest, FeaturesAndSwitchesAsRead) {
  const struct {
    const char* what;
    std::string file;
    // Expected in the exact order of the record, which is not simply the file's lines reversed:
    // with duplex, ColorMode and popup_user in the file, Duplex still comes before ColorMode. The
    // reading follows an order of its own.
    std::vector<PolicyFeatureEntry> features;
    // Values are kept as read: SECURE_PRINT=2 is stored as 2 here, and whether a switch is on is
    // decided at lookup.
    std::vector<PolicySwitchEntry> switches;
  } cases[] = {
      {"enforced beats default",
       std::string(kSection) + "ColorMode.enforced=gray\r\nColorMode.default=color\r\n",
       {{DDMID::ColorMode, 1, kPolicyEnforced}},
       {}},
      {"display words without regard to case",
       std::string(kSection) + "punch.display=Hide\r\nstaple.display=DIMOUT\r\nbanner.display=show\r\n",
       {{DDMID::PunchPosition, 0, kPolicyHide}, {DDMID::StaplePosition, 0, kPolicyDimOut},
        {DDMID::CoverSheet, 0, kPolicyShow}},
       {}},
      {"entries in the reverse of the reading order",
       std::string(kSection) + "duplex.default=1\r\nColorMode.DEFAULT=2\r\npopup_user.enforced=on\r\n",
       {{DDMID::AccountOwnerPrompt, 1, kPolicyEnforced}, {DDMID::Duplex, 1, kPolicyDefault},
        {DDMID::ColorMode, 2, kPolicyDefault}},
       {}},
      {"switches",
       std::string(kSection) + "USE_SPECIAL1=1\r\nMONOCOLOR_PRINT=on\r\nSECURE_PRINT=2\r\nlog=1\r\n",
       {},
       {{999, 1}, {2, 2}, {1, 1}, {0, 1}}},
      {"the model's section", "[KV_C3550_PCL6]\r\nbanner.default=1\r\n[default]\r\nbanner.default=2\r\n",
       {{DDMID::CoverSheet, 1, kPolicyDefault}},
       {}},
      {"the default section when the model's has no keys",
       "[KV_C3550_PCL6]\r\n[default]\r\nbanner.default=2\r\n[Other]\r\nbanner.default=0\r\n",
       {{DDMID::CoverSheet, 2, kPolicyDefault}},
       {}},
      {"a file without either section", "[Other]\r\nbanner.default=0\r\n", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Policy p = Parse(c.file);
    // A file with no matching section still gives a policy, only an empty one; null is the answer
    // for a missing file.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->features, c.features);
    EXPECT_EQ(p->switches, c.switches);
  }
}

// A switch that is on outranks even an enforced line for the same setting, and it also reaches
// settings the file never names.
TEST_F(PolicyFileTest, LookupsTakeSwitchBundlesFirst) {
  Policy p = ParseSection(
      "ColorMode.enforced=color\r\nstaple.default=9\r\nJobType.enforced=12abc\r\npunch.display=Hide\r\n"
      "MONOCOLOR_PRINT=1\r\n");
  ASSERT_NE(p, nullptr);
  // The bundle of MONOCOLOR_PRINT: 270 enforced at 1 and dimmed, 1295 enforced at 0.
  EXPECT_EQ(Flags(DDMID::ColorMode, p.get()), kPolicyEnforced | kPolicyDimOut);
  // The file's own line says color, which is 2; the 1 comes from the bundle.
  EXPECT_EQ(Default(DDMID::ColorMode, p.get()), 1);
  // No line names this setting, so both its flags and its value come from the bundle.
  EXPECT_EQ(Flags(DDMID::ColorCountCheck, p.get()), kPolicyEnforced);
  EXPECT_EQ(Default(DDMID::ColorCountCheck, p.get()), 0);
  // Translated values: staple 9 is setting value 10; 12 has no pair for 334.
  EXPECT_EQ(Default(DDMID::StaplePosition, p.get()), 10);
  // The value is read as 12 and cannot be translated, yet the setting still counts as enforced.
  // Code that sees the flag must therefore still check that a value came back.
  EXPECT_EQ(Flags(DDMID::JobType, p.get()), kPolicyEnforced);
  EXPECT_EQ(Default(DDMID::JobType, p.get()), -1);
  // Display only: flags, no value.
  EXPECT_EQ(Flags(DDMID::PunchPosition, p.get()), kPolicyHide);
  EXPECT_EQ(Default(DDMID::PunchPosition, p.get()), -1);
  // Not named at all.
  EXPECT_EQ(Flags(DDMID::Duplex, p.get()), 0);
  EXPECT_EQ(GetPolicyFlags(DDMID::Duplex, p.get(), nullptr), 0);
  // A null policy must still write the output, or the 0xFFFF from the helper would show here.
  EXPECT_EQ(Flags(DDMID::ColorMode, nullptr), 0);
  EXPECT_EQ(Default(DDMID::ColorMode, nullptr), -1);

  // A switch value other than 1 leaves the switch off.
  p = ParseSection("ColorMode.enforced=color\r\nMONOCOLOR_PRINT=2\r\n");
  // With the switch off, the feature's own line is visible again: enforced only, without the
  // dimming, and with value 2.
  EXPECT_EQ(Flags(DDMID::ColorMode, p.get()), kPolicyEnforced);
  EXPECT_EQ(Default(DDMID::ColorMode, p.get()), 2);
  EXPECT_EQ(Flags(DDMID::ColorCountCheck, p.get()), 0);
}

TEST_F(PolicyFileTest, AppliedIntoSettingsByMode) {
  const Policy p = ParseSection(
      "duplex.enforced=1\r\nstaple.default=9\r\nMONOCOLOR_PRINT=1\r\nColorMode.enforced=color\r\n"
      "Special1.default=1\r\nfont_subst.enforced=0\r\nbanner.enforced=7\r\n");
  ASSERT_NE(p, nullptr);
  // The starting values differ from what the policy should write (Duplex 1 becomes 2,
  // ColorCountCheck 1 becomes 0), so an entry that is not applied is noticed. CoverSheet is set to
  // show that it stays as it was.
  SetNumber(DDMID::Duplex, 1);
  SetNumber(DDMID::ColorCountCheck, 1);
  SetNumber(DDMID::CoverSheet, 1);
  // Enforced values only.
  EXPECT_EQ(ApplyPolicy(p.get(), block_.data(), record_.data(), kPolicyApplyEnforced), 1);
  EXPECT_EQ(Number(DDMID::Duplex), 2u);     // file value 1 is dmDuplex 2
  EXPECT_EQ(Number(DDMID::ColorMode), 1u);    // the bundle comes after the feature's 2
  EXPECT_EQ(Number(DDMID::ColorCountCheck), 0u);
  EXPECT_EQ(Number(DDMID::FontSubstitution), 2u);    // file value 0 is setting value 2
  EXPECT_EQ(Number(DDMID::StaplePosition), 0u);    // a default only
  EXPECT_EQ(Number(DDMID::ColorCountOn), 0u);
  EXPECT_EQ(Number(DDMID::CoverSheet), 1u);    // 7 has no pair: not applied
  // Defaults too.
  EXPECT_EQ(ApplyPolicy(p.get(), block_.data(), record_.data(), kPolicyApplyAll), 1);
  EXPECT_EQ(Number(DDMID::StaplePosition), 10u);
  // Set by Special1.default=1, which the run for enforced values passed over.
  EXPECT_EQ(Number(DDMID::ColorCountOn), 1u);
  // Without the record, the record's settings are left out.
  SetNumber(DDMID::ColorCountOn, 0);
  // A missing record is no error: the result is still 1, and the settings kept in the block are
  // still handled.
  EXPECT_EQ(ApplyPolicy(p.get(), block_.data(), nullptr, kPolicyApplyAll), 1);
  EXPECT_EQ(Number(DDMID::ColorCountOn), 0u);
  EXPECT_EQ(ApplyPolicy(nullptr, block_.data(), record_.data(), kPolicyApplyAll), 0);
}

TEST_F(PolicyFileTest, BrokenLinesAreSkippedAndTraced) {
  // Turns the trace on, so it has to be written before the parse whose messages are checked below.
  WriteMachineFile(DriverPath(u"vorl.cfg"), "[DEFAULT]\r\nLog=0x1\r\n");
  const Policy p = ParseSection(
      "ColorMode.enforced\r\n"                                        // no '='
      "=3\r\n"                                                        // no key
      "JobType.default=secure_print_and_far_too_long_a_value\r\n"     // 37 characters
      "Foo.default=1\r\n"                                             // no such feature
      "punch.display=invisible\r\n"                                   // no such display
      "staple.default=maybe\r\n"                                      // neither word nor number
      "duplex.enforced=1\r\n"
      "duplex.enforced=2\r\n"                                         // repeated
      "; a comment\r\n"
      "\x01\x02garbage\r\n"
      "banner.default=on\r\n");
  ASSERT_NE(p, nullptr);
  // Only three lines leave an entry. "maybe" is not dropped but kept as 0, and the first of the
  // two duplex lines wins, so its value is 1 and not 2.
  const std::vector<PolicyFeatureEntry> expected = {
      {DDMID::StaplePosition, 0, kPolicyDefault}, {DDMID::CoverSheet, 1, kPolicyDefault}, {DDMID::Duplex, 1,
       kPolicyEnforced}};
  EXPECT_EQ(p->features, expected);
  EXPECT_TRUE(p->switches.empty());

  // Closed before the file is read back, so that the messages traced so far are in it.
  CloseTraceLog();
  const std::string log = ReadMachineFile(u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt");
  // Each message is searched for as part of the log, so whatever else stands on its line does not
  // matter.
  for (const char* line : {"Policy file: line without '=' skipped: ColorMode.enforced",
                           "Policy file: line without a key skipped: =3",
                           "Policy file: value longer than 31 characters skipped: JobType.default",
                           "Policy file: unknown key ignored: Foo.default",
                           "Policy file: display value ignored: punch.display",
                           "Policy file: value read as 0: staple.default",
                           "Policy file: repeated key ignored: duplex.enforced"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // The well-formed banner line after the broken ones is read without a message.
  EXPECT_EQ(log.find("banner"), std::string::npos);
}

TEST_F(PolicyFileTest, FoundBesideTheModelAndLoadedWithIt) {
  ASSERT_NE(OpenSample(), nullptr);
  EXPECT_EQ(model_->policy, nullptr);  // no file, no policy
  std::u16string path;
  ASSERT_TRUE(GetPolicyFilePath(model_, path));
  EXPECT_EQ(path, DriverPath(u"VORLBASE.cfg"));
  EXPECT_EQ(LoadPolicyFile(kModel, path.c_str()), nullptr);

  // The policy is read while the model is opened, so the file has to exist before the second
  // OpenSample.
  WritePolicy(std::string(kSection) + "SECURE_PRINT=1\r\n");
  ASSERT_NE(OpenSample(), nullptr);
  ASSERT_NE(model_->policy, nullptr);
  std::uint16_t flags = 0;
  // JobType is not named in the file. The entry comes from the bundle of SECURE_PRINT, which shows
  // that the model's policy goes through the same lookup as one loaded directly.
  EXPECT_EQ(GetPolicyFlags(DDMID::JobType, model_->policy, &flags), 1);
  EXPECT_EQ(flags, kPolicyEnforced | kPolicyDimOut);
  EXPECT_FALSE(GetPolicyFilePath(nullptr, path));
}

}  // namespace
