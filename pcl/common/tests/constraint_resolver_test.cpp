// The resolver on the rules of the sample model and of its test variant.
#include <cstring>
#include <string>

#include "model_test_files.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stamps/stamps_store.h"
#include "resolver_fixture.h"

using vorl::DDMID;

namespace {

using Ids = std::vector<std::uint16_t>;

// One change to try: `stored` is written first, then `value` is proposed for `id`. With `plain` at
// 1 the rules of the option that the value names are left out, which the two feeder tray cases
// without the feeder show. The last three fields are the expected kind and the two lists of fired
// rules.
struct SampleCase {
  const char* name;
  std::initializer_list<std::pair<DDMID, std::uint32_t>> stored;
  DDMID id;
  std::uint16_t type;
  std::uint32_t value;
  int plain;
  std::uint16_t kind;
  Ids first;
  Ids second;
};

}  // namespace

// Rule numbers of the sample are the rules' keys, which equal their positions
// there. Each rule hangs on the options it concerns, where the value finds it.
TEST_F(ResolverTest, SampleRulesReportKindsAndFiredRules) {
  // Rules 5 and 6 both concern box print: without any storage both fire, and with just the RAM
  // disk only 6 is left. Two rules may fire at once, yet the result has a single kind, that of the
  // higher rank.
  const SampleCase cases[] = {
      {"duplex without the unit", {{DDMID::DuplexUnit, 0}, {DDMID::PaperSize, 9}}, DDMID::Duplex, kValueShort, 2, 0,
       1, {1}, {}},
      {"duplex with the unit", {{DDMID::DuplexUnit, 1}, {DDMID::PaperSize, 9}}, DDMID::Duplex, kValueShort, 2, 0, 0,
       {}, {}},
      {"simplex is no conflict", {{DDMID::DuplexUnit, 0}, {DDMID::PaperSize, 9}}, DDMID::Duplex, kValueShort, 1, 0, 0,
       {}, {}},
      {"duplex on an envelope", {{DDMID::DuplexUnit, 1}, {DDMID::PaperSize, 20}}, DDMID::Duplex, kValueShort, 3, 0, 3,
       {8}, {}},
      // Kind 1 (800) outranks kind 3 (300) whatever the order.
      {"duplex on an envelope without the unit", {{DDMID::DuplexUnit, 0}, {DDMID::PaperSize, 27}}, DDMID::Duplex,
       kValueShort, 2, 0, 1, {1, 8}, {}},
      {"staple on an envelope without stapler", {{DDMID::Stapler, 0}, {DDMID::PaperSize, 27}}, DDMID::StaplePosition,
       kValueUShort, 1, 0, 1, {2, 7}, {}},
      {"staple with the stapler on A4", {{DDMID::Stapler, 1}, {DDMID::PaperSize, 9}}, DDMID::StaplePosition,
       kValueUShort, 1, 0, 0, {}, {}},
      // Two conditions joined by "and": both storages missing.
      {"box print without storage", {{DDMID::HardDisk, 0}, {DDMID::RamDisk, 0}}, DDMID::JobType, kValueUShort, 3, 0,
       1, {5, 6}, {}},
      {"box print with a RAM disk", {{DDMID::HardDisk, 0}, {DDMID::RamDisk, 1}}, DDMID::JobType, kValueUShort, 3, 0,
       1, {6}, {}},
      // The option's own rule is found through the value; the feature has none.
      {"feeder tray without the feeder", {{DDMID::LargeCapacityFeeder, 0}}, DDMID::InputTray, kValueUShort, 11, 0, 1,
       {9}, {}},
      {"feeder tray, plain lookup", {{DDMID::LargeCapacityFeeder, 0}}, DDMID::InputTray, kValueUShort, 11, 1, 0, {},
       {}},
      {"feeder tray with the feeder", {{DDMID::LargeCapacityFeeder, 1}}, DDMID::InputTray, kValueUShort, 11, 0, 0, {},
       {}},
      // A booklet asks to be printed on both sides while it is one-sided.
      {"booklet, one-sided", {{DDMID::PageLayout, 0}, {DDMID::Duplex, 1}}, DDMID::PageLayout, kValueUShort, 2, 0, 3,
       {12}, {}},
      // A booklet's sheet turns on its short edge: Long Edge is asked about too.
      {"booklet, long edge", {{DDMID::PageLayout, 0}, {DDMID::Duplex, 2}}, DDMID::PageLayout, kValueUShort, 2, 0, 3,
       {12}, {}},
      {"booklet, short edge", {{DDMID::PageLayout, 0}, {DDMID::Duplex, 3}}, DDMID::PageLayout, kValueUShort, 2, 0,
       0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.stored);
    // A change that finds no rules keeps the previous result (see AnEarlierResultIsReplaced).
    // Without this call "feeder tray, plain lookup" would still show kind 1 and rule 9 from the
    // case before it.
    ClearChangeResult(result_);
    ASSERT_EQ(Change(kResolveNormal, c.id, c.type, c.value, c.plain), kResolveOk);
    EXPECT_EQ(result_->conflict_kind, c.kind);
    EXPECT_EQ(Ids(result_->first, result_->first + result_->first_count), c.first);
    EXPECT_EQ(Ids(result_->second, result_->second + result_->second_count), c.second);
  }
}

// The list holds the settings that the rules look at, not just those of fired rules: with the unit
// present and paper 9, neither of the first two rules fires, and their settings are listed all the
// same.
TEST_F(ResolverTest, RelatedSettingsListTheRulesConditions) {
  Set({{DDMID::DuplexUnit, 1}, {DDMID::PaperSize, 9}});
  ASSERT_EQ(Change(kResolveNormal, DDMID::Duplex, kValueShort, 2, 0), kResolveOk);
  // duplex-needs-unit looks at the duplex unit, two-sided-not-on-envelopes
  // at the paper size, booklet-stays-short-edge at the layout.
  EXPECT_EQ(Ids(result_->related, result_->related + result_->related_count),
            SettingIds({DDMID::DuplexUnit, DDMID::PaperSize, DDMID::PageLayout}));
}

TEST_F(ResolverTest, AStoredValueStandsForAMissingValue) {
  Set({{DDMID::DuplexUnit, 0}, {DDMID::Duplex, 2}});
  // The last argument says that no value is given, so the 0 is not used. The stored 2 is judged in
  // its place and conflicts just as a proposed 2 would.
  ASSERT_EQ(Change(kResolveNormal, DDMID::Duplex, kValueShort, 0, 0, nullptr, false), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 1);
}

// The result object carries over from call to call. A caller that wants to know about one change
// alone has to clear it first, because a successful return does not mean that it was written anew.
TEST_F(ResolverTest, AnEarlierResultIsReplaced) {
  Set({{DDMID::DuplexUnit, 0}, {DDMID::Duplex, 1}});
  ASSERT_EQ(Change(kResolveNormal, DDMID::Duplex, kValueShort, 2, 0), kResolveOk);
  ASSERT_EQ(result_->conflict_kind, 1);
  // A setting that the model does not describe gives back the previous result.
  ASSERT_EQ(Change(kResolveNormal, DDMID::CoverSheetsTray, kValueUShort, 2, 1), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 1);
  EXPECT_EQ(result_->first_count, 1);
  // A setting with rules that do not fire empties it.
  ASSERT_EQ(Change(kResolveNormal, DDMID::Duplex, kValueShort, 1, 0), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 0);
  EXPECT_EQ(result_->first_count, 0);
}

TEST_F(ResolverTest, MissingArgumentsAndPrinter) {
  // Any non-null pointer serves as the start value; it is never followed. It shows that the call
  // without a printer still sets the list to null before it fails.
  std::uint16_t* involved = reinterpret_cast<std::uint16_t*>(this);
  std::uint16_t v = 2;
  EXPECT_EQ(ApplySettingChange(0, printer_, nullptr, block_.data(), record_.data(), nullptr, DDMID::Duplex, 2, &v,
                               result_, nullptr, 1),
            kResolveFailed);
  EXPECT_EQ(ApplySettingChange(0, printer_, model_, block_.data(), record_.data(), nullptr, DDMID::Duplex, 2, &v,
                               nullptr, nullptr, 1),
            kResolveFailed);
  EXPECT_EQ(ApplySettingChange(0, nullptr, model_, block_.data(), record_.data(), nullptr, DDMID::Duplex, 2, &v,
                               result_, &involved, 1),
            kResolveFailed);
  EXPECT_EQ(involved, nullptr);
}

// The proposed value picks one rule, and the three stored settings are the inputs A, B and C of
// its conditions. The keys run against the values: 1 picks rule 13, 2 rule 12, 3 rule 11 and 4
// rule 10. In "A and (B or C)" B and C together do not make up for a missing A, and a rule with
// two groups fires when just one of them holds.
TEST_F(ResolverTest, ConditionGroups) {
  UseResolverModel();
  struct Case {
    const char* name;
    std::uint16_t value;  // of SecondSourceTray: picks the rule
    std::uint32_t a, b, c;  // CoverSheetsTray, EndSheetTray, InsertSheetsTray
    std::uint16_t fired;  // key, 0 none
  } const cases[] = {
      {"A or B: A", 1, 1, 0, 0, 13},       {"A or B: B", 1, 0, 1, 0, 13},
      {"A or B: neither", 1, 0, 0, 0, 0},  {"A and B: both", 2, 1, 1, 0, 12},
      {"A and B: A only", 2, 1, 0, 0, 0},  {"A and B: B only", 2, 0, 1, 0, 0},
      {"A and (B or C): A, C", 3, 1, 0, 1, 11}, {"A and (B or C): A, B", 3, 1, 1, 0, 11},
      {"A and (B or C): B, C", 3, 0, 1, 1, 0},  {"A and (B or C): A", 3, 1, 0, 0, 0},
      {"two groups: second", 4, 0, 1, 0, 10},   {"two groups: none", 4, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Set({{DDMID::CoverSheetsTray, c.a}, {DDMID::EndSheetTray, c.b}, {DDMID::InsertSheetsTray, c.c}});
    ClearChangeResult(result_);
    ASSERT_EQ(Change(kResolveNormal, DDMID::SecondSourceTray, kValueUShort, c.value, 1), kResolveOk);
    EXPECT_EQ(Ids(result_->first, result_->first + result_->first_count), c.fired ? Ids{c.fired} : Ids{});
    EXPECT_EQ(result_->conflict_kind, c.fired ? 2 : 0);
  }
}

// Both groups of rule 10 hold here, so evaluation must not stop at the first that does: the
// settings of both are listed. The changed setting comes after them, and DDMID::None ends the
// list.
TEST_F(ResolverTest, InvolvedListsEveryHoldingGroupAndTheChange) {
  UseResolverModel();
  Set({{DDMID::CoverSheetsTray, 1}, {DDMID::EndSheetTray, 1}});
  std::uint16_t* involved = nullptr;
  ASSERT_EQ(Change(kResolveNormal, DDMID::SecondSourceTray, kValueUShort, 4, 1, &involved), kResolveOk);
  EXPECT_EQ(TakeList(involved), SettingIds({DDMID::CoverSheetsTray, DDMID::EndSheetTray, DDMID::SecondSourceTray, DDMID::None}));

  Set({{DDMID::CoverSheetsTray, 0}, {DDMID::EndSheetTray, 0}});
  involved = reinterpret_cast<std::uint16_t*>(this);
  ASSERT_EQ(Change(kResolveNormal, DDMID::SecondSourceTray, kValueUShort, 4, 1, &involved), kResolveOk);
  // When nothing fires the caller gets a null pointer, not a list with only the end mark. The
  // start value above makes sure that the call itself wrote the null.
  EXPECT_EQ(involved, nullptr);
}

// Value 5 sets off rules 9 and 8, and their flags decide which of them a mode sees. Normal mode
// sees both and reports kind 7, as 700 outranks 580. Default resolution drops rule 9, direct
// walking drops rule 8, and the mode without conditions drops both because both have conditions.
TEST_F(ResolverTest, ModesPassRulesOverByTheirFlags) {
  UseResolverModel();
  Set({{DDMID::CoverSheetsTray, 1}, {DDMID::SecondSourceTray, 0}});
  struct Case {
    std::uint16_t mode;
    Ids fired;
    std::uint16_t kind;
  } const cases[] = {
      {kResolveNormal, {9, 8}, 7},    // kinds 7 (700) and 14 (580)
      {kResolveDefaults, {8}, 14},    // 0x0200: not in default resolution
      {kResolveDirect, {9}, 7},       // 0x0100: not when walked directly
      {kResolveNoConditions, {}, 0},  // no rule with conditions holds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ClearChangeResult(result_);
    ASSERT_EQ(Change(c.mode, DDMID::SecondSourceTray, kValueUShort, 5, 1), kResolveOk);
    EXPECT_EQ(Ids(result_->first, result_->first + result_->first_count), c.fired);
    EXPECT_EQ(result_->conflict_kind, c.kind);
  }
}

// Rule 5 has no conditions, so it also fires in the mode that passes over rules with conditions.
// Values 0 and 1 give the same result, so the trigger's own value is not compared for such a rule.
TEST_F(ResolverTest, ARuleWithoutConditionsFiresWhateverItsTrigger) {
  UseResolverModel();
  for (std::uint16_t mode : {kResolveNormal, kResolveNoConditions}) {
    for (std::uint32_t value : {0u, 1u}) {
      SCOPED_TRACE(mode * 10 + value);
      ClearChangeResult(result_);
      ASSERT_EQ(Change(mode, DDMID::ExtraTrayPaper, kValueUShort, value, 1), kResolveOk);
      EXPECT_EQ(result_->conflict_kind, 4);
      EXPECT_EQ(Ids(result_->first, result_->first + result_->first_count), Ids{5});
    }
  }
}

TEST_F(ResolverTest, DefaultResolutionKeepsAStoredConflict) {
  // Stored: two-sided without the unit, a kind-1 conflict already.
  Set({{DDMID::DuplexUnit, 0}, {DDMID::Duplex, 2}});
  std::uint16_t* involved = reinterpret_cast<std::uint16_t*>(this);
  // In this mode the stored value is judged first. As 2 already breaks the rule that 3 would
  // break, the change brings no new conflict: the kind stays 0 and no list is made.
  ASSERT_EQ(Change(kResolveDefaults, DDMID::Duplex, kValueShort, 3, 0, &involved), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 0);
  EXPECT_EQ(involved, nullptr);

  // Without a stored conflict the new value is judged.
  Set({{DDMID::Duplex, 1}});
  ASSERT_EQ(Change(kResolveDefaults, DDMID::Duplex, kValueShort, 3, 0, &involved), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 1);
  EXPECT_EQ(TakeList(involved), SettingIds({DDMID::DuplexUnit, DDMID::Duplex, DDMID::None}));
}

// The variant's first-pass rules are keyed against their positions: the walk
// and ApplyRuleSetsByIds must both read a number as the key.
TEST_F(ResolverTest, RuleNumbersAreKeys) {
  UseResolverModel();
  Set({{DDMID::DuplexUnit, 0}, {DDMID::PaperSize, 9}, {DDMID::Duplex, 1}});
  ASSERT_EQ(Change(kResolveNormal, DDMID::Duplex, kValueShort, 2, 1), kResolveOk);
  ASSERT_EQ(Ids(result_->first, result_->first + result_->first_count), Ids{22});
  ASSERT_EQ(result_->conflict_kind, 1);

  // Change only reports and leaves the stored value at 1. It is set to 2 here so that the rule's
  // write back to 1 can be seen.
  SetNumber(DDMID::Duplex, 2);
  std::uint16_t inline_ids[kChangeListInline] = {};
  // The list starts in the local array, but its pointer and count go in by address, so the calls
  // may change both. ReleaseIdList at the end is given the array as well as the pointer.
  std::uint16_t* list = inline_ids;
  std::uint16_t count = 0;
  const SettingsContext context = Context();
  // The rule numbers that the walk reported are passed on as they are, which works only if both
  // functions take them as keys. Read as a position, 22 would name another rule or none.
  EXPECT_EQ(ApplyRuleSetsByIds(1, &context, &list, &count, result_->first_count, result_->first), kResolveApplied);
  EXPECT_EQ(Number(DDMID::Duplex), 1u);
  // This list is read by its count, not up to a DDMID::None as the involved lists are.
  EXPECT_EQ(Ids(list, list + count), SettingIds({DDMID::Duplex}));

  // A key that no rule has.
  const std::uint16_t missing = 99;
  EXPECT_EQ(ApplyRuleSetsByIds(1, &context, &list, &count, 1, &missing), kResolveFailed);
  // Rules without value items write nothing.
  const std::uint16_t group_rule = 13;
  // Rule 13 exists but has no values to write, which is answered differently from an unknown key:
  // the caller can tell "nothing to do" from a failure.
  EXPECT_EQ(ApplyRuleSetsByIds(1, &context, &list, &count, 1, &group_rule), kResolveNoneApplied);
  ReleaseIdList(inline_ids, kChangeListInline, &list, &count);
}

TEST_F(ResolverTest, ApplyModeWritesTheFiredRulesValues) {
  UseResolverModel();
  Set({{DDMID::LargeCapacityFeeder, 0}, {DDMID::InputTray, 1}});
  ModelRecordKind kind{};
  ModelRecordPtr option;
  const std::uint16_t tray = 11;
  // The rule hangs on option 11, not on the input tray's feature, so the record has to be looked
  // up through the value.
  ASSERT_EQ(FindModelRecordByValue(true, model_->model, model_->base, DDMID::InputTray, &tray, kind, option), kPclOk);
  const SettingsContext context = Context();
  std::uint16_t value = 11;
  // The item holds only a pointer, so `value` must live until the evaluation is done.
  const ChangeItem change{DDMID::InputTray, kValueUShort, &value};
  std::uint16_t inline_ids[kChangeListInline] = {};
  std::uint16_t* applied = inline_ids;
  std::uint16_t count = 0;
  // The second argument is 0 for applying and 1 for collecting. Applying needs a list with its
  // count to note the written settings, and no result object.
  ASSERT_EQ(EvaluateRuleList(kResolveNormal, 0, 0, printer_, &context, &change, nullptr, option.get(), &applied,
                             &count, nullptr, nullptr),
            kResolveOk);
  // The rule's own value 258 replaces the stored 1. The proposed 11 is not what ends up in the
  // setting.
  EXPECT_EQ(Number(DDMID::InputTray), 258u);
  EXPECT_EQ(Ids(applied, applied + count), SettingIds({DDMID::InputTray}));
  ReleaseIdList(inline_ids, kChangeListInline, &applied, &count);
}

// The steps build on each other: Set changes single settings, and the papers and trays set at the
// start stay in force until a later step replaces them.
TEST_F(ResolverTest, SizeChecksAsRuleActionsAndConditions) {
  UseResolverModel();
  // User-defined slot 0 (paper 262) as the output paper through PaperSize.
  Set({{DDMID::OutputPaper, 267},
       {DDMID::PaperSize, 262},
       {DDMID::CustomPaperWidth1, 2500},
       {DDMID::CustomPaperHeight1, 2000},
       {DDMID::CoverSheetsTray, 4},
       {DDMID::EndSheetTray, 1},
       {DDMID::InsertSheetsTray, 4},
       {DDMID::OutputTray, 1}});
  // 2500 wide lies outside the pair's widths 1000-2000.
  ASSERT_EQ(Change(kResolveNormal, DDMID::CoverSheetTray, kValueUShort, 1, 1), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 10);
  EXPECT_EQ(result_->conflict_bits, 0x0002);
  // 1500 lies inside 1000-2000, so the same change no longer conflicts. Only the width was
  // altered, so it alone caused the conflict above.
  Set({{DDMID::CustomPaperWidth1, 1500}});
  ASSERT_EQ(Change(kResolveNormal, DDMID::CoverSheetTray, kValueUShort, 1, 1), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 0);

  // Paper 410 user-defined 3300 x 2000 does not fit tray 4 (900-3200 wide);
  // 407 and 409 name tray 4.
  Set({{DDMID::CustomPaperWidth1, 3300}});
  // The face-down tray (up to 3200 wide) refuses it too.
  ASSERT_EQ(Change(kResolveNormal, DDMID::MpTrayPaper, kValueUShort, 262, 1), kResolveOk);
  EXPECT_EQ(Ids(result_->first, result_->first + result_->first_count), (Ids{7, 6}));
  // Both fired rules add their reasons to one word by OR, here 0x0560, so a single bit does not
  // tell which rule it came from.
  EXPECT_EQ(result_->conflict_bits, 0x0040 | 0x0100 | 0x0400 | 0x0020);
  EXPECT_EQ(result_->conflict_kind, 12);  // 555 against 500
  // A3 fits tray 4, but the finisher tray takes no user-defined sizes.
  Set({{DDMID::OutputTray, 3}});
  // The proposed paper 8 takes the place of the user-defined one, so rule 7, the check against
  // tray 4, no longer fires. Rule 6 remains because of the output tray.
  ASSERT_EQ(Change(kResolveNormal, DDMID::MpTrayPaper, kValueUShort, 8, 1), kResolveOk);
  EXPECT_EQ(Ids(result_->first, result_->first + result_->first_count), Ids{6});
  EXPECT_EQ(result_->conflict_bits, 0x0060);
  EXPECT_EQ(result_->conflict_kind, 12);

  // Operator 7: the user-defined paper against the input tray, upright.
  Set({{DDMID::CustomPaperWidth1, 2500}, {DDMID::InputTray, 11}});  // the feeder takes no user-defined sizes
  ASSERT_EQ(Change(kResolveNormal, DDMID::EndSheetTray, kValueUShort, 1, 1), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 11);
  EXPECT_EQ(result_->conflict_bits, 0x0001 | 0x0002 | 0x0008);
  // Tray 4 takes widths of 900-3200, so the 2500 that the feeder refused is accepted.
  Set({{DDMID::InputTray, 4}});
  ASSERT_EQ(Change(kResolveNormal, DDMID::EndSheetTray, kValueUShort, 1, 1), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 0);
}

// These checks run on the sample model, in part without a rule in its database. A conflict may
// come without a list: LockedSwitch answers kind 6 for a plain 0 and names no settings. The poster
// case joins both sources in one list, the stamp name from the built-in rule and the pages per
// sheet from the model's rule, with the changed setting last.
TEST_F(ResolverTest, BuiltInRules) {
  SetText(DDMID::WatermarkName, u"Draft");
  Set({{DDMID::PageLayout, 0}});
  struct Case {
    const char* name;
    DDMID id;
    bool has_value;
    std::uint32_t value;
    std::uint16_t kind;
    Ids involved;
  } const cases[] = {
      {"1284 always", DDMID::LockedSwitch, true, 0, 6, {}},
      // The stamp's built-in rule and the poster's one page a sheet.
      {"poster with a stamp", DDMID::PageLayout, true, 1, 3,
       SettingIds({DDMID::WatermarkName, DDMID::PagesPerSheet, DDMID::PageLayout, DDMID::None})},
      {"layout normal", DDMID::PageLayout, true, 0, 0, {}},
      {"stamp choice with a name", DDMID::WatermarkFirstPageOnly, false, 0, 0, {}},
      {"1333", DDMID::UiBuildsPjlHeaders, true, 1, 0, {}},
      {"293 other value", DDMID::ColorManagement, true, 1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Some of the cases end with kind 0, so a result left by an earlier case would be taken for
    // theirs.
    ClearChangeResult(result_);
    std::uint16_t* involved = nullptr;
    // The type has to suit the setting, so it is chosen by id: 32 bits for LockedSwitch and
    // UiBuildsPjlHeaders, an unsigned 16-bit value for the others.
    const std::uint16_t type = c.id == DDMID::LockedSwitch ? kValueULong
                               : c.id == DDMID::UiBuildsPjlHeaders ? kValueInt32
                                                                          : kValueUShort;
    ASSERT_EQ(Change(kResolveNormal, c.id, type, c.value, 0, &involved, c.has_value), kResolveOk);
    EXPECT_EQ(result_->conflict_kind, c.kind);
    EXPECT_EQ(TakeList(involved), c.involved);
  }
  // Without a stamp name the choice is refused.
  SetText(DDMID::WatermarkName, u"");
  std::uint16_t* involved = nullptr;
  ASSERT_EQ(Change(kResolveNormal, DDMID::WatermarkFirstPageOnly, kValueInt32, 0, 0, &involved, false), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 1);
  // The poster tiles are listed although the layout is normal, because the check looks at them as
  // well as at the name. The related list has the same two settings, but neither the change nor
  // the end mark.
  EXPECT_EQ(TakeList(involved), SettingIds({DDMID::PosterTiles, DDMID::WatermarkName, DDMID::WatermarkFirstPageOnly, DDMID::None}));
  EXPECT_EQ(Ids(result_->related, result_->related + result_->related_count), SettingIds({DDMID::PosterTiles, DDMID::WatermarkName}));
  // 293 takes only its own type.
  EXPECT_EQ(Change(kResolveNormal, DDMID::ColorManagement, kValueShort, 3, 0), kResolveFailed);
}

// A rule loop in a model database ends with an error and leaves the settings
// as they were.
TEST_F(ResolverTest, ResolutionOnCopiesEndsARuleLoop) {
  UseResolverModel();
  Set({{DDMID::InsertSheetsTray, 0}});
  // These copies are for comparing afterwards. The call is given the fixture's own block and
  // record, which it updates when it succeeds, as the next test shows.
  const auto block = block_;
  const auto record = record_;
  std::uint16_t value = 1;
  std::uint16_t* changed = reinterpret_cast<std::uint16_t*>(this);
  // One change sets off the next without coming to rest. The number of rounds is limited, so the
  // call ends with an error of its own instead of running on.
  EXPECT_EQ(ResolveChangeOnCopy(printer_, model_, block_.data(), record_.data(), DDMID::InsertSheetsTray, kValueUShort,
                                &value, result_, &changed, kDefaultResolveRounds),
            kResolveRuleLoop);
  EXPECT_EQ(changed, nullptr);
  EXPECT_TRUE(block == block_);
  EXPECT_TRUE(record == record_);
}

TEST_F(ResolverTest, ResolutionOnCopiesFollowsDependentChanges) {
  // A booklet is two-sided: 16 follows 321, and the unit is there.
  Set({{DDMID::PageLayout, 0}, {DDMID::Duplex, 1}, {DDMID::DuplexUnit, 1}, {DDMID::PaperSize, 9}});
  std::uint16_t value = 2;
  std::uint16_t* changed = nullptr;
  // The booklet's rule fires on the one-sided setting and writes 3, short edge, to Duplex. That
  // follow-up is then judged in its turn; with the unit present and 3 allowed for a booklet,
  // nothing more changes.
  ASSERT_EQ(ResolveChangeOnCopy(printer_, model_, block_.data(), record_.data(), DDMID::PageLayout, kValueUShort,
                                &value, result_, &changed, kDefaultResolveRounds),
            kResolveOk);
  EXPECT_EQ(Number(DDMID::PageLayout), 2u);
  EXPECT_EQ(Number(DDMID::Duplex), 3u);
  // The kind still reports the conflict that was met on the way, although the settings now agree.
  // Callers can use it to tell the user why Duplex changed too.
  EXPECT_EQ(result_->conflict_kind, 3);
  // Here the requested setting comes first and those that followed from it come after, the other
  // way round from the involved lists.
  EXPECT_EQ(TakeList(changed), SettingIds({DDMID::PageLayout, DDMID::Duplex, DDMID::None}));

  // Two-sided without the unit is written back to one-sided: no change is left.
  Set({{DDMID::PageLayout, 0}, {DDMID::Duplex, 1}, {DDMID::DuplexUnit, 0}});
  value = 2;
  ASSERT_EQ(ResolveChangeOnCopy(printer_, model_, block_.data(), record_.data(), DDMID::Duplex, kValueShort, &value,
                                result_, &changed, kDefaultResolveRounds),
            kResolveOk);
  EXPECT_EQ(Number(DDMID::Duplex), 1u);
  EXPECT_EQ(result_->conflict_kind, 1);
  // The rule writes 1, which is what was stored before the call, so start and end are equal and no
  // list is made. Only the kind tells that the request was turned down.
  EXPECT_EQ(changed, nullptr);
}

// Rule 23 has more than one trigger value, and both 8 and 16 set it off. Value 5 belongs to rules
// 8 and 9 of ModesPassRulesOverByTheirFlags; with CoverSheetsTray at 7 they stay quiet, so the
// expected list is empty.
TEST_F(ResolverTest, ATriggerOfSeveralValuesIsNarrowedToTheChange) {
  UseResolverModel();
  Set({{DDMID::CoverSheetsTray, 7}, {DDMID::EndSheetTray, 0}});
  struct Case {
    std::uint32_t value;
    bool fires;
  } const cases[] = {{8, true}, {16, true}, {5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ClearChangeResult(result_);
    ASSERT_EQ(Change(kResolveNormal, DDMID::SecondSourceTray, kValueUShort, c.value, 1), kResolveOk);
    EXPECT_EQ(Ids(result_->first, result_->first + result_->first_count), c.fires ? Ids{23} : Ids{});
    EXPECT_EQ(result_->conflict_kind, c.fires ? 9 : 0);
  }
}

TEST_F(ResolverTest, StampCommandsCountTheStoredStamps) {
  SetText(DDMID::WatermarkName, u"Draft");
  Set({{DDMID::PageLayout, 0}});
  const SettingsContext context = Context();
  const ChangeItem add{DDMID::StampAdd, kValueUShort, nullptr};
  std::uint16_t reason = 0;
  // The six built-in stamps are stored on first use.
  EXPECT_EQ(CheckStampLimit(printer_, &context, &add, nullptr, &reason), 3);
  std::uint16_t* involved = nullptr;
  ASSERT_EQ(Change(kResolveNormal, DDMID::StampAdd, kValueUShort, 0, 0, &involved, false), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 0);
  EXPECT_EQ(involved, nullptr);
  // "Draft" is a stored stamp: the check passes; an unknown name is refused.
  ASSERT_EQ(Change(kResolveNormal, DDMID::StampCheck, kValueUShort, 0, 0, &involved, false), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 1);  // a built-in name answers 3, not 1
  EXPECT_EQ(TakeList(involved), SettingIds({DDMID::PosterTiles, DDMID::WatermarkName, DDMID::StampCheck, DDMID::None}));

  // 26 stamps, "User A" to "User Z", join the six built-in ones and bring the store to 32, where a
  // further one is refused.
  for (int i = 0; i < 26; ++i) {
    StampRecord record{};
    const std::u16string name = u"User " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    // The name is copied without its end mark. The record was zeroed above, so the six characters,
    // 12 bytes, are followed by a 0.
    std::memcpy(record.name, name.data(), name.size() * 2);
    record.text[0] = u'x';
    ASSERT_EQ(WriteStamp(printer_, &record, model_), kStampOk);
  }
  EXPECT_EQ(CheckStampLimit(printer_, &context, &add, nullptr, &reason), 11);
  EXPECT_EQ(reason, 3);
  ASSERT_EQ(Change(kResolveNormal, DDMID::StampAdd, kValueUShort, 0, 0, &involved, false), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 8);
  EXPECT_EQ(TakeList(involved), SettingIds({DDMID::WatermarkName, DDMID::StampAdd, DDMID::None}));
  // A user's stamp passes the check with kind 0, where the built-in "Draft" gave kind 1 although
  // it is stored too.
  SetText(DDMID::WatermarkName, u"User C");
  ASSERT_EQ(Change(kResolveNormal, DDMID::StampCheck, kValueUShort, 0, 0, &involved, false), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 0);

  // With a poster layout a stamp cannot be added.
  Set({{DDMID::PageLayout, 1}});
  // The store is still full, but the poster layout decides: kind 1 with the poster tiles is
  // reported, not kind 8 with the stamp name.
  ASSERT_EQ(Change(kResolveNormal, DDMID::StampAdd, kValueUShort, 0, 0, &involved, false), kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 1);
  EXPECT_EQ(TakeList(involved), SettingIds({DDMID::PosterTiles, DDMID::StampAdd, DDMID::None}));

  const ChangeItem stamp{DDMID::AdjustmentObjectKind, kValueUShort, nullptr};
  EXPECT_EQ(CheckStampLimit(printer_, &context, &stamp, nullptr, &reason), 9);
  // A setting that has nothing to do with stamps answers 1, even with the store full and a poster
  // layout set.
  const ChangeItem other{DDMID::Duplex, kValueShort, nullptr};
  EXPECT_EQ(CheckStampLimit(printer_, &context, &other, nullptr, &reason), 1);
}

TEST_F(ResolverTest, StampChoiceNotice) {
  SetText(DDMID::WatermarkName, u"Draft");
  WCHAR* line1 = nullptr;
  WCHAR* line2 = nullptr;
  std::uint16_t count = 0;
  ChangeItem* items = nullptr;
  // The notice has one line for the present stamp and one for the choice of none, along with the
  // changes that carry out that choice: an empty name and an empty text.
  ASSERT_EQ(BuildStampChoiceNotice(block_.data(), record_.data(), &line1, &line2, &count, &items), kResolveOk);
  EXPECT_EQ(std::u16string(line1), u"\n\tStamp : Draft");
  EXPECT_EQ(std::u16string(line2), u"\n\tStamp : None");
  ASSERT_EQ(count, 2);
  EXPECT_EQ(items[0].id, DDMID::WatermarkName);
  EXPECT_EQ(items[1].id, DDMID::WatermarkText);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(items[i].type, kValueText);
    // Each value is an allocated cell that holds a pointer to an allocated text. The text must be
    // freed first, since its address is in the cell, and the array of items goes after both.
    WCHAR* text = *static_cast<WCHAR**>(items[i].value);
    EXPECT_EQ(text[0], 0);
    GlobalFree(text);
    GlobalFree(items[i].value);
  }
  GlobalFree(items);
  GlobalFree(line1);
  GlobalFree(line2);
  EXPECT_EQ(BuildStampChoiceNotice(block_.data(), record_.data(), &line1, nullptr, &count, &items), kResolveFailed);
}

// A filter is a list of setting ids ended by 0. A change whose setting is not in it is accepted
// but not evaluated, so the call returns kResolveOk and the missing unit goes unreported.
TEST_F(ResolverTest, AFilterLimitsWhatIsEvaluated) {
  Set({{DDMID::DuplexUnit, 0}, {DDMID::PaperSize, 9}});
  std::int16_t duplex = 2;
  const std::uint16_t other[] = {vorl::to_u16(DDMID::StaplePosition), 0};
  // The duplex setting stands second, so the whole list has to be searched, not just its first
  // entry.
  const std::uint16_t own[] = {vorl::to_u16(DDMID::PunchPosition), vorl::to_u16(DDMID::Duplex), 0};
  ASSERT_EQ(ApplySettingChange(kResolveNormal, printer_, model_, block_.data(), record_.data(), other, DDMID::Duplex,
                               kValueShort, &duplex, result_, nullptr, 0),
            kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 0);
  ASSERT_EQ(ApplySettingChange(kResolveNormal, printer_, model_, block_.data(), record_.data(), own, DDMID::Duplex,
                               kValueShort, &duplex, result_, nullptr, 0),
            kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 1);
  // The previous result's related settings (the duplex unit and the paper
  // size) let a change through.
  const std::uint16_t related[] = {vorl::to_u16(DDMID::PaperSize), 0};
  // This call depends on the one before it: Duplex is not in the filter, and only the related
  // settings left in result_ let it through. Clearing the result in between would shut it out.
  ASSERT_EQ(ApplySettingChange(kResolveNormal, printer_, model_, block_.data(), record_.data(), related, DDMID::Duplex,
                               kValueShort, &duplex, result_, nullptr, 0),
            kResolveOk);
  EXPECT_EQ(result_->conflict_kind, 1);
}

// What must be passed depends on the mode: collecting needs a result, applying needs a list with
// its count. A list and its count belong together, so one without the other is refused.
TEST_F(ResolverTest, RuleListArguments) {
  const SettingsContext context = Context();
  std::int16_t duplex = 2;
  const ChangeItem change{DDMID::Duplex, kValueShort, &duplex};
  ModelRecordKind kind{};
  ModelRecordPtr feature;
  // No value is given, so this finds the feature itself and not one of its options.
  ASSERT_EQ(FindModelRecordByValue(true, model_->model, model_->base, DDMID::Duplex, nullptr, kind, feature), kPclOk);
  std::uint16_t* list = nullptr;
  EXPECT_EQ(EvaluateRuleList(0, 1, 0, printer_, &context, &change, nullptr, feature.get(), nullptr, nullptr, nullptr,
                             nullptr),
            kResolveFailed);  // collect mode without a result
  EXPECT_EQ(EvaluateRuleList(0, 0, 0, printer_, &context, &change, result_, feature.get(), nullptr, nullptr, nullptr,
                             nullptr),
            kResolveFailed);  // apply mode without a list
  EXPECT_EQ(EvaluateRuleList(0, 1, 0, printer_, &context, &change, result_, feature.get(), nullptr, nullptr, &list,
                             nullptr),
            kResolveFailed);  // a list without its count
  ModelRecordPtr paper;
  // Paper 9 is a valid record of the model, so the failure below comes from its kind and not from
  // a failed lookup.
  ASSERT_EQ(FindModelRecord(true, model_->model, model_->base, ModelRecordKind::kPaper, 9, 0, paper), kPclOk);
  EXPECT_EQ(EvaluateRuleList(0, 1, 0, printer_, &context, &change, result_, paper.get(), nullptr, nullptr, nullptr,
                             nullptr),
            kResolveFailed);  // a record that has no rule lists
}

// Found by fuzzing: a model whose option of a 16-bit setting holds a 32-bit
// value. The change's two bytes were compared over the option's four.
TEST_F(ResolverTest, AChangeIsComparedWithAWiderOptionWithinItsOwnBytes) {
  using K = ModelRecordKind;
  using vtest::cat;
  using vtest::hex;
  // The smallest model for this case: feature 13 with a single option whose value is a 32-bit 7,
  // stored as 07 00 00 00. Its first two bytes equal the 16-bit 7 of the change, so a comparison
  // does not stop early at a difference.
  const mtest::Database db = mtest::Layout(
      mtest::FileHeader("DB", ":1.0.0", 0x1600, "KV-TEST", ""), mtest::Items(),
      {
          {K::kSettingFeature, 2, 13, cat({mtest::Inverted("Paper Source"), hex(R"(
               02 01 00 00 00                  # enumeration, default option 1, no size pair
               04 00 00 00 01 00 01 00         # option 1
               02 00 00 00 00 00   02 00 00 00 00 00
               00 00                           # no blob
             )"), mtest::Inverted("")})},
          {K::kSettingFeatureOption, 2, 1, cat({mtest::Inverted("Tray 7"), hex(R"(
               00 00 00 00 00 00   02 00 00 00 00 00   02 00 00 00 00 00
               04 04 00  07 00 00 00           # type 4 (i32): 7
               00 00
             )")})},
      });
  ModelFile model{};
  ModelFile base{};
  ASSERT_EQ(LoadModelDatabaseFromBytes(db.model, db.base, &model, &base), kPclOk);
  ModelContext context{&model, &base, nullptr};
  // The change's value on its own, so that a read past its two bytes shows.
  auto value = std::make_unique<std::uint16_t>(7);
  // The heap block is exactly two bytes long, so comparing all four bytes of the option would run
  // past its end, which a memory checker reports.
  EXPECT_EQ(ApplySettingChange(kResolveNormal, printer_, &context, block_.data(), record_.data(), nullptr,
                               DDMID::DefaultSource, kValueShort, value.get(), result_, nullptr, 0),
            kResolveOk);
  // The database holds no rules, so no conflict can arise whether or not the option is matched.
  EXPECT_EQ(result_->conflict_kind, 0);
  (void)UnloadModelDatabaseFiles(&model, &base);
}
