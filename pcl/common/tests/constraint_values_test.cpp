// Change results, id lists, value comparison and the writing of change lists.
#include <cstring>
#include <string>

#include "pclcommon/settings/settings_records.h"
#include "resolver_fixture.h"
#include "vplat/machine.h"

using vorl::DDMID;

namespace {
using Ids = std::vector<std::uint16_t>;
}

// The pair 12 and 10 is merged in both orders and ends at 12 each time, so there the priority
// decides, not which kind came first.
TEST(ConflictKinds, MergeByPriority) {
  struct Case {
    std::uint16_t current, incoming, expected;
  } const cases[] = {
      {3, 9, 3},   // 300 against 270
      {5, 2, 2},   // 400 against 500
      {6, 1, 6},   {6, 15, 6},
      {4, 0, 4},   // kind 0 never replaces
      {0, 4, 4},   // an empty result takes any kind of the table
      {0, 99, 0},  // a kind outside the table never replaces
      {99, 4, 4},  // a current kind outside the table counts 0
      {12, 10, 12}, {10, 12, 12}, {13, 11, 13},
      {8, 8, 8},   // equal priority keeps the current kind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " then " + std::to_string(c.incoming));
    EXPECT_EQ(MergeConflictKind(c.current, c.incoming), c.expected);
  }
}

// An id list starts in the inline array of its ChangeResult and moves to a separate block once it
// outgrows that. Code must therefore read through the pointer and count, not through the inline
// array.
TEST(IdLists, GrowInStepsOfFiveAndKeepNoDuplicates) {
  ChangeResult* r = AllocChangeResult();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->first, r->first_inline);
  for (std::uint16_t id = 1; id <= 30; ++id) {
    ASSERT_EQ(AddIdToList(id, kRelatedInline, &r->related, &r->related_count), kResolveOk);
    // Adding an id that is already there counts as success: the status stays kResolveOk, and only
    // the count of 30 after 60 calls shows that nothing was added.
    ASSERT_EQ(AddIdToList(id, kRelatedInline, &r->related, &r->related_count), kResolveOk);  // duplicate
  }
  EXPECT_EQ(r->related_count, 30);
  EXPECT_NE(r->related, r->related_inline);
  for (std::uint16_t i = 0; i < 30; ++i) EXPECT_EQ(r->related[i], i + 1);
  // The first argument picks the list: id % 2 is 0 for even ids, which go to first, and 1 for odd
  // ids, which go to second.
  for (std::uint16_t id = 1; id <= 9; ++id) ASSERT_EQ(AddFiredRuleId(id % 2, r, id), kResolveOk);
  EXPECT_EQ(Ids(r->first, r->first + r->first_count), (Ids{2, 4, 6, 8}));
  EXPECT_EQ(Ids(r->second, r->second + r->second_count), (Ids{1, 3, 5, 7, 9}));

  // A copy holds the same ids in blocks of its own.
  ChangeResult* copy = AllocChangeResult();
  r->conflict_kind = conflict_kind::kRuleNotice;
  r->conflict_bits = 0x0802;
  ASSERT_EQ(CopyChangeResult(copy, r), kResolveOk);
  EXPECT_EQ(copy->conflict_kind, conflict_kind::kRuleNotice);
  EXPECT_EQ(copy->conflict_bits, 0x0802);
  // Both results are freed below, so a shared block would be released twice.
  EXPECT_NE(copy->related, r->related);
  EXPECT_EQ(Ids(copy->related, copy->related + copy->related_count), Ids(r->related, r->related + r->related_count));
  // Four ids still fit inline. The copy's pointer must lead to its own inline array; a copied
  // pointer value would lead into r and dangle once r is freed.
  EXPECT_EQ(copy->first, copy->first_inline);
  EXPECT_EQ(FreeChangeResult(copy), 1);
  EXPECT_EQ(FreeChangeResult(r), 1);
  EXPECT_EQ(FreeChangeResult(nullptr), 0);
  EXPECT_EQ(AddIdToList(1, 5, nullptr, nullptr), kResolveFailed);
}

TEST(IdLists, FixedArrayKeepsRoomForItsTerminator) {
  std::uint16_t ids[20] = {};
  // Slots 0 to 18 get 100 to 118; clearing slot 18 then leaves the 18 ids 100 to 117, ended by a
  // zero.
  for (std::uint16_t i = 0; i < 19; ++i) ids[i] = static_cast<std::uint16_t>(100 + i);
  ids[18] = 0;  // 18 ids: one more fits
  AddUniqueToIdList(7, ids, 20);
  EXPECT_EQ(ids[18], 7);
  EXPECT_EQ(ids[19], 0);
  AddUniqueToIdList(8, ids, 20);  // 19 ids: nothing more
  EXPECT_EQ(ids[19], 0);
  // 100 already stands in slot 0 and the list is full, so the terminator in slot 19 must survive
  // this call too.
  AddUniqueToIdList(100, ids, 20);
  EXPECT_EQ(ids[19], 0);
}

// Operands arrive as untyped pointers, so the type number alone tells how to read them: the bits
// 0xFFFF sort below 1 as type 2 and above 1 as type 3. Differing types are refused even when both
// sides point to the same bytes, and flags and text allow equality tests but no ordering.
TEST(CompareValues, ByTypeAndOperator) {
  const std::uint16_t u_small = 0x0001;
  const std::uint16_t u_big = 0xFFFF;  // -1 signed, 65535 unsigned
  const std::uint32_t flag0 = 0;
  const std::uint32_t flag1 = 1;
  const std::uint8_t b = 5;
  struct Case {
    const char* name;
    std::uint8_t op;
    std::uint16_t ta;
    const void* a;
    std::uint16_t tb;
    const void* b;
    PclStatus expected;
  } const cases[] = {
      {"signed 16: -1 < 1", 3, 2, &u_big, 2, &u_small, kCompareTrue},
      {"unsigned 16: 65535 < 1", 3, 3, &u_big, 3, &u_small, kCompareFalse},
      {"unsigned 16: >=", 6, 3, &u_big, 3, &u_small, kCompareTrue},
      {"equal aliases", 12, 3, &u_small, 3, &u_small, kCompareTrue},
      {"not equal", 2, 3, &u_small, 3, &u_big, kCompareTrue},
      {"flag equal", 1, 1, &flag0, 1, &flag0, kCompareTrue},
      {"flag order refused", 3, 1, &flag0, 1, &flag1, kCompareOperatorRefused},
      {"types differ", 1, 2, &u_small, 3, &u_small, kCompareTypesDiffer},
      {"value missing", 1, 3, nullptr, 3, &u_small, kCompareMissing},
      {"pair operator", 9, 3, &u_small, 3, &u_small, kCompareNotComparable},
      {"operator 13", 13, 3, &u_small, 3, &u_small, kCompareNotComparable},
      {"byte <=", 4, 8, &b, 8, &b, kCompareTrue},
      {"text equal", 1, 6, u"Draft", 6, u"Draft", kCompareTrue},
      {"text differs", 2, 6, u"Draft", 6, u"Drafts", kCompareTrue},
      {"text order refused", 5, 6, u"a", 6, u"b", kCompareOperatorRefused},
      {"type 7", 1, 7, &flag0, 7, &flag0, kCompareNotComparable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompareSettingValue(c.op, c.ta, c.a, c.tb, c.b), c.expected);
  }
}

// A nonzero first argument drops the fraction without rounding: -125 over 10 gives -12.5, or -12
// when whole. Type 3 reads the same 16 bits unsigned, so -125 prints as 65536 - 125 = 65411.
TEST(NoticeValues, Formats) {
  const std::uint16_t minus125 = static_cast<std::uint16_t>(-125);
  const std::uint16_t plus125 = 125;
  const std::uint32_t five = 5;
  struct Case {
    int whole;
    std::uint32_t divisor;
    std::uint16_t type;
    const void* value;
    const char16_t* expected;
  } const cases[] = {
      {0, 10, 2, &minus125, u"-12.5"}, {1, 10, 2, &minus125, u"-12"}, {0, 1, 3, &plus125, u"125"},
      {0, 100, 5, &five, u"0.05"},     {0, 1, 2, &minus125, u"-125"}, {0, 1, 3, &minus125, u"65411"},
      {0, 1, 6, u"text", u"text"},
  };
  for (const auto& c : cases) {
    WCHAR text[32] = {};
    // The call gets no buffer size, so the caller has to provide enough room for the text.
    ASSERT_EQ(FormatValueForNotice(c.whole, text, c.divisor, c.type, c.value), 1);
    EXPECT_EQ(std::u16string(text), std::u16string(c.expected));
  }
  WCHAR text[8] = {};
  EXPECT_EQ(FormatValueForNotice(0, text, 1, 7, &five), 0);
}

TEST_F(ResolverTest, ChangeListsWriteInOrder) {
  const SettingsContext context = Context();
  std::int16_t duplex = 2;
  const WCHAR* name = u"Confidential";
  std::uint32_t unit = 1;
  // Items hold addresses, so the variables must outlive them, and a later change to a variable
  // changes the item. For text the address is that of the pointer variable, not of the characters.
  const ChangeItem items[] = {{DDMID::Duplex, kValueShort, &duplex},
                              {DDMID::WatermarkName, kValueText, &name},
                              {DDMID::DuplexUnit, kValueInt32, &unit}};
  std::uint16_t inline_ids[kChangeListInline] = {};
  std::uint16_t* list = inline_ids;
  std::uint16_t count = 0;
  EXPECT_EQ(ApplyChangeList(&context, &list, &count, 3, items), kResolveApplied);
  EXPECT_EQ(Ids(list, list + count), SettingIds({DDMID::Duplex, DDMID::WatermarkName, DDMID::DuplexUnit}));
  EXPECT_EQ(Number(DDMID::Duplex), 2u);
  EXPECT_EQ(Text(DDMID::WatermarkName), u"Confidential");
  EXPECT_EQ(Number(DDMID::DuplexUnit), 1u);
  // An empty change list has a status of its own, apart from both success and failure.
  EXPECT_EQ(ApplyChangeList(&context, &list, &count, 0, items), kResolveNoneApplied);
  // Without a list the first item is written, then the call fails.
  duplex = 3;
  EXPECT_EQ(ApplyChangeList(&context, nullptr, nullptr, 1, items), kResolveFailed);
  // Duplex is already 3 although the call failed: earlier writes are not rolled back, so
  // kResolveFailed does not mean that nothing changed.
  EXPECT_EQ(Number(DDMID::Duplex), 3u);
  // The id and the pointer are good here; value type 7 alone makes the write fail.
  const ChangeItem wrong{DDMID::Duplex, 7, &duplex};
  EXPECT_EQ(SetValueFromChange(&context, &wrong), kResolveFailed);
  ReleaseIdList(inline_ids, kChangeListInline, &list, &count);

  // The stored value against a change.
  std::int16_t three = 3;
  const ChangeItem same{DDMID::Duplex, kValueShort, &three};
  // This matches because the failed call above left 3 in the store; the item reads three again on
  // the next call, when it holds 1.
  EXPECT_EQ(CompareWithStoredValue(&context, &same), kCompareTrue);
  three = 1;
  EXPECT_EQ(CompareWithStoredValue(&context, &same), kCompareFalse);
}

// The two lowest 16-bit values act as markers, and the resolved default is written back through
// the item's pointer, so the caller's variable changes.
TEST_F(ResolverTest, DefaultMarkersTakeTheModelDefaults) {
  // The paper default expected below depends on the country, so it is set before any default is
  // resolved.
  SetFact(vplat::fact::kCountry, "49");  // an A4 country
  const SettingsContext context = Context();
  std::int16_t own = -32768;
  ChangeItem duplex{DDMID::Duplex, kValueShort, &own};
  ASSERT_EQ(ResolveChangeItemDefault(&context, &duplex), kResolveOk);
  EXPECT_EQ(own, 1);  // simplex
  std::int16_t paper = -32767;
  ChangeItem other{DDMID::OutputPaper, kValueShort, &paper};
  ASSERT_EQ(ResolveChangeItemDefault(&context, &other), kResolveOk);
  EXPECT_EQ(paper, 9);  // A4, the default of PaperSize
  std::int16_t plain = 5;
  // 5 is no marker and stays as it is, yet the status is kResolveOk as well; it does not tell
  // whether a value was replaced.
  ChangeItem none{DDMID::Duplex, kValueShort, &plain};
  ASSERT_EQ(ResolveChangeItemDefault(&context, &none), kResolveOk);
  EXPECT_EQ(plain, 5);
}
