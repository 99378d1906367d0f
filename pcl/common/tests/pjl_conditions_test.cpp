// Which item rows a header writes: the condition groups of a row, the
// comparisons and their failures, and the repeat check that makes rows with
// the same key alternatives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jobheader/pjl_builder.h"
#include "pjl_fixture.h"

using vorl::DDMID;

namespace {

// Settings the conditions test, all unsigned 16-bit values of the DEVMODE.

class PjlConditionTest : public PjlTest {
 protected:
  // A condition "setting op value" with a 16-bit unsigned operand.
  ModelValueItem U16(DDMID setting, std::uint8_t op, std::uint16_t value, std::uint8_t connector) {
    ModelValueItem item;
    item.setting = setting;
    item.op = op;
    item.connector = connector;
    item.operand.type = 3;
    item.operand.length = 2;
    item.operand.count = 1;
    operands_.push_back(std::make_unique<std::uint16_t>(value));
    item.operand.value = operands_.back().get();
    return item;
  }
  int Evaluate(const std::vector<ModelValueItem>& conditions, bool& applies) {
    return EvaluatePjlConditions(conditions, info_.settings, applies);
  }
  // Sets A, B and C to 1 when the flag is true, else 0.
  void Truths(bool a, bool b, bool c) {
    Set(DDMID::InputTray, a ? 1 : 0);
    Set(DDMID::OutputTray, b ? 1 : 0);
    Set(DDMID::FrontShift, c ? 1 : 0);
  }

  std::vector<std::unique_ptr<std::uint16_t>> operands_;
};

TEST_F(PjlConditionTest, Groups) {
  constexpr std::uint8_t kAnd = 1, kOr = 2, kEnd = 3, kEndGroup = 4, kZero = 0;
  struct Case {
    const char* what;
    std::uint8_t connectors[3];
    bool a, b, c;
    bool applies;
  };
  const Case cases[] = {
      // (A or B) and C
      {"A|B & C: A and C", {kOr, kAnd, kEndGroup}, true, false, true, true},
      {"A|B & C: B and C", {kOr, kAnd, kEndGroup}, false, true, true, true},
      {"A|B & C: A only", {kOr, kAnd, kEndGroup}, true, false, false, false},
      {"A|B & C: C only", {kOr, kAnd, kEndGroup}, false, false, true, false},
      // A then B without an end: a failed first condition fails the row
      {"A(1) B(0): B only", {kAnd, kZero, kZero}, false, true, false, false},
      {"A(1) B(0): both", {kAnd, kZero, kZero}, true, true, false, true},
      // two groups: A; C
      {"A(1) B(3) C(4): C only", {kAnd, kEnd, kEndGroup}, false, false, true, true},
      {"A(1) B(3) C(4): A and B", {kAnd, kEnd, kEndGroup}, true, true, false, true},
      {"A(1) B(3) C(4): A only", {kAnd, kEnd, kEndGroup}, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Truths(c.a, c.b, c.c);
    const DDMID settings[3] = {DDMID::InputTray, DDMID::OutputTray, DDMID::FrontShift};
    std::vector<ModelValueItem> conditions;
    const std::size_t n = c.connectors[2] == kZero && c.connectors[1] == kZero ? 2 : 3;
    for (std::size_t i = 0; i < n; ++i) conditions.push_back(U16(settings[i], 1, 1, c.connectors[i]));
    bool applies = !c.applies;
    ASSERT_EQ(Evaluate(conditions, applies), 0);
    EXPECT_EQ(applies, c.applies);
  }
  bool applies = false;
  ASSERT_EQ(Evaluate({}, applies), 0);
  EXPECT_TRUE(applies);  // a row without conditions
}

TEST_F(PjlConditionTest, Operators) {
  Set(DDMID::InputTray, 5);
  struct Case {
    std::uint8_t op;
    std::uint16_t operand;
    int result;
    bool holds;
  };
  for (const Case& c : {Case{1, 5, 0, true}, Case{7, 5, 0, true}, Case{12, 4, 0, false}, Case{2, 4, 0, true},
                        Case{3, 6, 0, true}, Case{4, 5, 0, true}, Case{5, 5, 0, false}, Case{6, 5, 0, true},
                        Case{0, 5, kPjlBadOperator, false}, Case{9, 5, kPjlBadOperator, false},
                        Case{13, 5, kPjlBadOperator, false}}) {
    SCOPED_TRACE(static_cast<int>(c.op));
    bool holds = !c.holds;
    EXPECT_EQ(ComparePjlCondition(U16(DDMID::InputTray, c.op, c.operand, 3), info_.settings, holds),
              c.result);
    if (c.result == 0) {
      EXPECT_EQ(holds, c.holds);
    }
  }
}

TEST_F(PjlConditionTest, ComparisonFailures) {
  bool holds = false;
  // A byte setting is handed out as unsigned 16 bits: an 8-bit operand is of another type.
  ModelValueItem byte_operand = U16(DDMID::JobType, 1, 0, 3);
  byte_operand.operand.type = 8;
  byte_operand.operand.length = 1;
  EXPECT_EQ(ComparePjlCondition(byte_operand, info_.settings, holds), kPjlOperandTypeMismatch);
  // An operand of the right type but the wrong size.
  ModelValueItem short_operand = U16(DDMID::InputTray, 1, 0, 3);
  short_operand.operand.length = 1;
  EXPECT_EQ(ComparePjlCondition(short_operand, info_.settings, holds), kPjlBadValueSize);
  // A flag knows only "equal" and "not equal".
  ModelValueItem flag = U16(DDMID::BookletSubsetJobs, 3, 0, 3);
  const std::int32_t one = 1;
  flag.operand.type = 1;
  flag.operand.length = 4;
  flag.operand.value = &one;
  EXPECT_EQ(ComparePjlCondition(flag, info_.settings, holds), kPjlBadFlagOrTextOperator);
  // An id in no range of the setting table (a pseudo id naming a model record).
  EXPECT_EQ(ComparePjlCondition(U16(DDMID::ModelPaper, 1, 0, 3), info_.settings, holds),
            kPjlSettingOutOfRange);
  // A condition without an operand never holds.
  ModelValueItem empty = U16(DDMID::InputTray, 1, 0, 3);
  empty.operand.count = 0;
  holds = true;
  EXPECT_EQ(ComparePjlCondition(empty, info_.settings, holds), 0);
  EXPECT_FALSE(holds);
}

TEST_F(PjlConditionTest, TextCondition) {
  SetText(DDMID::JobCopyFileName, u"ada");
  ModelValueItem text = U16(DDMID::JobCopyFileName, 1, 0, 3);
  const WCHAR* ada = u"ada";
  text.operand.type = 6;
  text.operand.length = 8;
  text.operand.value = ada;
  bool holds = false;
  ASSERT_EQ(ComparePjlCondition(text, info_.settings, holds), 0);
  EXPECT_TRUE(holds);
  text.op = 2;
  ASSERT_EQ(ComparePjlCondition(text, info_.settings, holds), 0);
  EXPECT_FALSE(holds);
}

ModelText Text(std::u16string_view s) {
  ModelText t;
  t.size = static_cast<std::uint16_t>(2 * (s.size() + 1));
  t.chars.reset(new WCHAR[s.size() + 1]);
  std::copy(s.begin(), s.end(), t.chars.get());
  t.chars[s.size()] = 0;
  return t;
}

void FillRow(ModelPjlItemRecord& row, std::u16string_view name, std::u16string_view text, DDMID setting) {
  row.name = Text(name);
  if (!text.empty()) row.text = Text(text);
  row.setting = setting;
}

TEST(PjlRepeatCheck, KeysOfRows) {
  struct Case {
    const char* what;
    std::u16string name, text;
    DDMID setting;
    bool jobattr;
    PjlKeySort sort;
    std::u16string key;
  };
  const Case cases[] = {
      {"JOBATTR value id and text", u"@PJL SET JOBATTR=", u"@JOAU=", DDMID::PjlUserName, true,
       PjlKeySort::kAttributeWhole,
       u"@JOAU="},
      {"JOBATTR fixed attribute", u"@PJL SET JOBATTR=", u"\"@FOO=ON\"", DDMID::None, true, PjlKeySort::kAttributeCut,
       u"@FOO="},
      {"JOBATTR fixed text without =", u"@PJL SET JOBATTR=", u"@FOO", DDMID::None, true, PjlKeySort::kNone, u""},
      {"other command in JOBATTR mode", u"@PJL SET DUPLEX=", u"ON", DDMID::None, true, PjlKeySort::kName,
       u"@PJL SET DUPLEX="},
      {"outside JOBATTR mode", u"@PJL SET JOBATTR=", u"@JOAU=", DDMID::PjlUserName, false, PjlKeySort::kName,
       u"@PJL SET JOBATTR="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelPjlItemRecord row;
    FillRow(row, c.name, c.text, c.setting);
    const PjlRowKey key = GetPjlRowKey(row, c.jobattr);
    EXPECT_EQ(key.sort, c.sort);
    EXPECT_EQ(key.key, c.key);
  }
}

TEST(PjlRepeatCheck, AlternativesAndLongKeys) {
  PjlItemMemory memory;
  const PjlRowKey duplex{PjlKeySort::kName, u"@PJL SET DUPLEX="};
  // The first alternative fails: the second is no repeat.
  RememberPjlRow(memory, duplex, false);
  EXPECT_FALSE(IsPjlRepeat(memory, duplex));
  // It holds: the next one with the same key is a repeat.
  RememberPjlRow(memory, duplex, true);
  EXPECT_TRUE(IsPjlRepeat(memory, duplex));
  // A key cut at '=' repeats when found inside the remembered attribute.
  RememberPjlRow(memory, {PjlKeySort::kAttributeWhole, u"@FOO=ON"}, true);
  EXPECT_TRUE(IsPjlRepeat(memory, {PjlKeySort::kAttributeCut, u"@FOO="}));
  EXPECT_FALSE(IsPjlRepeat(memory, {PjlKeySort::kAttributeCut, u"@BAR="}));
  // A key of 128 characters is not kept.
  RememberPjlRow(memory, {PjlKeySort::kName, std::u16string(128, u'x')}, true);
  EXPECT_FALSE(memory.written);
  EXPECT_TRUE(memory.name_key.empty());
}

}  // namespace
