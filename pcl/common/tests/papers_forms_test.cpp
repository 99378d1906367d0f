// Papers matched between the spooler's forms, the sample model's papers and
// DEVMODE papers; the user-defined paper slots; the supported DEVMODE fields.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "drivershared/handles.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_view.h"
#include "settings_fixture.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

using vorl::DDMID;

namespace {

// Holds its own copy of the name, so a wanted paper and a found one compare with == by text and
// not by pointer.
struct Paper {
  std::uint16_t index;
  std::uint16_t width;
  std::uint16_t height;
  std::u16string name;  // empty: none
  bool operator==(const Paper&) const = default;
};

// GoogleTest picks this up by argument-dependent lookup when an expectation on papers fails. Each
// UTF-16 unit is narrowed to one char, so only ASCII names print as they are.
void PrintTo(const Paper& p, std::ostream* os) {
  *os << "{" << p.index << ", " << p.width << ", " << p.height << ", \"" << std::string(p.name.begin(), p.name.end())
      << "\"}";
}

// Takes over an entry handed out, freeing its name.
Paper Take(PaperFormEntry& e) {
  // The name is copied before the entry is freed. A null name has to be caught here, because a
  // u16string cannot be built from a null pointer.
  Paper p{e.index, e.width, e.height, e.name ? std::u16string(e.name) : std::u16string()};
  FreePaperFormEntryName(&e);
  // Freeing must also clear the pointer, so the caller's entry is not left with a dangling name.
  EXPECT_EQ(e.name, nullptr);
  return p;
}

// Gives every test here an open sample printer on top of the model and settings of the base
// fixture. Forms are added through that same printer.
class PapersTest : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    AddSamplePrinter();
    // A fatal failure in SetUp keeps the test body from running, so the tests may use the printer
    // without a check of their own.
    ASSERT_NE(OpenSample(), nullptr);
  }
  // Adds a form of the size given in tenths of a millimetre.
  void AddForm(const char16_t* name, LONG width, LONG height) {
    // The spooler counts in thousandths of a millimetre, so 2100 tenths become 210000. The
    // imageable area covers the whole sheet, which leaves the form without margins.
    FORM_INFO_1W form{
        FORM_USER, const_cast<LPWSTR>(name), {width * 100, height * 100}, {0, 0, width * 100, height * 100}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  }
  // MatchPaperForm of {index, width, height, name}; index 0xFFFF in the
  // answer when nothing matched.
  Paper Match(Paper in, DWORD flags) {
    // The entry takes a pointer to writable characters, so the name is copied to a local that
    // lives until the call is over.
    std::u16string name = in.name;
    PaperFormEntry entry{in.index, in.width, in.height, name.empty() ? nullptr : name.data()};
    PaperFormEntry out;
    // Only 1 counts as a match. The answers 0 and -1 both end up as index 0xFFFF, so a test that
    // must tell a failure from no match calls MatchPaperForm itself.
    if (MatchPaperForm(model_, block_.data(), record_.data(), printer_, &entry, &out, flags) != 1)
      return Paper{0xFFFF, 0, 0, {}};
    return Take(out);
  }
  // Gives each slot a name of its own by adding a letter: with the prefix "Custom ", slot 0
  // becomes "Custom A" and slot 1 "Custom B".
  void NameSlots(std::u16string_view prefix) {
    for (std::uint16_t slot = 0; slot < kCustomPaperSlots; ++slot)
      SetText(vorl::custom_paper_name(slot),
              std::u16string(prefix) + static_cast<char16_t>(u'A' + slot));
  }
};

// The tolerance is 10 inclusive and holds for each side: 2110 still matches 2100, while 2111 does
// not. A turned sheet is compared after swapping its sides, so 2970x2105 is 5 off 2100x2970. A
// size of 0x0 gets no special treatment and matches 10x10.
TEST(PaperSizes, MatchWithinTenTenthsInMatchingOrientation) {
  const struct {
    std::uint16_t w1, h1, w2, h2;
    BOOL match;
  } cases[] = {
      {2100, 2970, 2100, 2970, TRUE},  {2100, 2970, 2110, 2980, TRUE},  {2100, 2970, 2111, 2970, FALSE},
      {2100, 2970, 2970, 2105, TRUE},  // the second turned
      {2970, 2100, 2100, 2970, TRUE},  {2970, 2100, 2980, 2090, TRUE},  {1000, 1000, 1005, 1008, TRUE},
      {1000, 1000, 1008, 1011, FALSE}, {1000, 1200, 1000, 1000, FALSE}, {0, 0, 10, 10, TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w1 << "x" << c.h1 << " " << c.w2 << "x" << c.h2);
    EXPECT_EQ(PaperSizesMatch(c.w1, c.h1, c.w2, c.h2), c.match);
  }
  // Spooler micrometres to tenths of a millimetre.
  static_assert(MicrometresToTenthsMm(215900) == 2159);
  // The conversion rounds to the nearest tenth: 1047.75 goes up to 1048, and 984.25 in the next
  // line goes down to 984.
  static_assert(MicrometresToTenthsMm(104775) == 1048);
  static_assert(MicrometresToTenthsMm(98425) == 984);
  // Any form may be added: sizes beyond 16 bits of tenths, or negative ones,
  // are held at the range's end.
  for (const auto& [micrometres, tenths] : {std::pair<LONG, int>{6553500, 65535}, {6553600, 65535},
                                            {2147483647, 65535}, {-1000, 0}, {-2147483647 - 1, 0}}) {
    SCOPED_TRACE(micrometres);
    // 6553500 gives 65535, the last value that fits. 6553600 would give 65536, which wraps to 0 if
    // merely cut to 16 bits, so it has to be held at 65535.
    EXPECT_EQ(MicrometresToTenthsMm(micrometres), tenths);
  }
}

// The ids form two separate runs: 262 to 266 are slots 0 to 4 (id minus 262), and 287 to 301 are
// slots 5 to 19 (id minus 282). The cases take both ends of each run and the ids just outside, for
// which 0xFFFF means no slot.
TEST(PaperSlots, IdsAndSlots) {
  const struct {
    std::uint16_t id;
    std::uint16_t slot;
  } cases[] = {{262, 0}, {266, 4}, {267, 0xFFFF}, {286, 0xFFFF}, {287, 5}, {301, 19}, {302, 0xFFFF}, {9, 0xFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(CustomPaperIdToIndex(c.id), c.slot);
    EXPECT_EQ(IsCustomPaperId(c.id), c.slot != 0xFFFF);
    if (c.slot != 0xFFFF) {
      EXPECT_EQ(CustomPaperSlotToId(c.slot), c.id);
    }
  }
  // Slot 19 is the last one, so 20 has no id and gives the same 0xFFFF as an id without a slot.
  EXPECT_EQ(CustomPaperSlotToId(20), 0xFFFF);
  EXPECT_TRUE(IsCustomPaperSizeSetting(DDMID::CustomPaperWidth1));
  EXPECT_TRUE(IsCustomPaperSizeSetting(vorl::custom_paper_height(19)));
  // Only widths and heights count as size settings; the name of the same slot does not.
  EXPECT_FALSE(IsCustomPaperSizeSetting(DDMID::CustomPaperName1));
}

// Id 288 lies one past 287, the id of slot 5, and so means slot 6. The lookup names the three
// settings of the slot, and ReadCustomPaperSlot then reads their values.
TEST_F(PapersTest, SlotsOfUserDefinedPapers) {
  const std::int16_t paper = 288;  // slot 6
  DDMID width_id = DDMID::None, height_id = DDMID::None, name_id = DDMID::None;
  WCHAR name[kCustomPaperNameChars] = {};
  ASSERT_EQ(FindCustomPaperSlot(&paper, kValueShort, &width_id, &height_id, &name_id, name, kCustomPaperNameChars), 1);
  // The width, height and name ids of one slot lie 0x14 apart, that is 20, the number of slots.
  EXPECT_EQ(vorl::to_u16(width_id), 0x1707);
  EXPECT_EQ(vorl::to_u16(height_id), 0x171B);
  EXPECT_EQ(vorl::to_u16(name_id), 0x172F);
  // Default names count from 1 while slots count from 0, so slot 6 is called "User Defined 7".
  EXPECT_EQ(std::u16string(name), u"User Defined 7");
  const std::int16_t a4 = 9;
  EXPECT_EQ(FindCustomPaperSlot(&a4, kValueShort, &width_id, &height_id, &name_id, name, kCustomPaperNameChars), 0);

  SetNumber(vorl::custom_paper_width(6), 1200);
  SetNumber(vorl::custom_paper_height(6), 1800);
  SetText(vorl::custom_paper_name(6), u"Poster");
  PaperFormEntry entry;
  ASSERT_EQ(
      ReadCustomPaperSlot(block_.data(), record_.data(), &paper, kValueShort, &entry, name, kCustomPaperNameChars), 1);
  EXPECT_EQ(entry.index, 288);
  EXPECT_EQ(entry.width, 1200);
  EXPECT_EQ(entry.height, 1800);
  // This compares addresses: the entry points into the caller's buffer and owns nothing. Such an
  // entry must not go through Take, which frees the name.
  EXPECT_EQ(entry.name, name);
  EXPECT_EQ(std::u16string(name), u"Poster");
  EXPECT_EQ(ReadCustomPaperSlot(block_.data(), nullptr, &paper, kValueShort, &entry, name, kCustomPaperNameChars), 0);
}

// A slot's size comes from its form only when the spooler hands over a whole
// form; every other answer leaves A4, and the settings follow the form.
TEST_F(PapersTest, SlotSizesAreReadFromWholeFormsOnly) {
  AddForm(u"User Defined 3", 1000, 1485);
  struct Case {
    const char* what;
    DWORD error;  // armed on GetFormW, 0 for none
    int count, skip;
    int answer;
    std::uint16_t width, length;
  };
  // The form is fetched in two GetFormW calls, one for the size and one for the data. The skip of
  // 1 in the last case lets the first call through and fails the second. The failing cases all
  // answer 0 and still fill in A4.
  const Case cases[] = {
      {"the form is read", 0, 0, 0, 1, 1000, 1485},
      {"the size cannot be asked", ERROR_INVALID_HANDLE, 1, 0, 0, 2100, 2970},
      {"a short buffer with no size told", ERROR_INSUFFICIENT_BUFFER, 1, 0, 0, 2100, 2970},
      {"the form cannot be fetched", ERROR_INSUFFICIENT_BUFFER, 1, 1, 0, 2100, 2970},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.error) vplat::inject_failure("GetFormW", c.error, c.count, c.skip);
    // Starting from 1 shows that both sizes are written even when the answer is 0.
    std::uint16_t width = 1, length = 1;
    EXPECT_EQ(ReadCustomSlotFormSize(printer_, 2, &width, &length), c.answer);
    // Cleared after each case, so an armed failure that was not used up cannot reach the next one.
    vplat::clear_failure("GetFormW");
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(length, c.length);
  }
  // A slot without a form of its own counts as A4.
  std::uint16_t width = 1, length = 1;
  EXPECT_EQ(ReadCustomSlotFormSize(printer_, 3, &width, &length), 0);
  EXPECT_EQ(width, 2100);
  EXPECT_EQ(length, 2970);
  // A missing output pointer gives -1, which keeps a wrong call apart from the 0 of a slot that
  // has no form.
  EXPECT_EQ(ReadCustomSlotFormSize(printer_, 2, nullptr, &length), -1);

  const SettingsView settings = SettingsView::OfBlock(block_.data(), record_.data());
  // Copies the form's size into the width and height settings of the slot. The view lies over the
  // same block and record that Number reads, so the new values show up there.
  ASSERT_TRUE(StoreCustomSlotSize(printer_, 2, settings));
  EXPECT_EQ(Number(vorl::custom_paper_width(2)), 1000u);
  EXPECT_EQ(Number(vorl::custom_paper_height(2)), 1485u);
}

// Each search looks only at the field its match kind names. A hit gives the model's own data and
// not the input: 2105x2975 comes back as 2100x2970, and a turned 2970x2100 comes back upright. A
// search by name without a name is a failure, even though index 9 is filled in, and not a mere
// miss.
TEST_F(PapersTest, ModelPapersByKeySizeAndName) {
  const struct {
    const char* what;
    int match;
    Paper in;
    Paper out;  // index 0 when none
    std::uint16_t error;
  } cases[] = {
      {"key", kMatchPaperKey, {13, 0, 0, {}}, {13, 1820, 2570, u"B5 (JIS)"}, 0},
      {"size", kMatchPaperSize, {0, 2105, 2975, {}}, {9, 2100, 2970, u"A4"}, 0},
      {"size turned", kMatchPaperSize, {0, 2970, 2100, {}}, {9, 2100, 2970, u"A4"}, 0},
      {"name", kMatchPaperName, {0, 0, 0, u"Envelope DL"}, {27, 1100, 2200, u"Envelope DL"}, 0},
      {"name compared exactly", kMatchPaperName, {0, 0, 0, u"envelope dl"}, {0, 0, 0, {}}, kModelUiNotFound},
      {"no such key", kMatchPaperKey, {10, 0, 0, {}}, {0, 0, 0, {}}, kModelUiNotFound},
      {"name without a name", kMatchPaperName, {9, 0, 0, {}}, {0, 0, 0, {}}, kModelUiFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string name = c.in.name;
    PaperFormEntry in{c.in.index, c.in.width, c.in.height, name.empty() ? nullptr : name.data()};
    PaperFormEntry out;
    // Starts at a value no case expects, so a successful search has to write 0 itself.
    std::uint16_t error = 0xFF;
    const int found = FindModelPaper(model_, DDMID::PaperSize, c.match, &in, &out, &error);
    EXPECT_EQ(found, c.out.index != 0);
    EXPECT_EQ(error, c.error);
    if (found) {
      // Only a hit hands out a name to be freed.
      EXPECT_EQ(Take(out), c.out);
    }
  }
}

// The size and the name of the default paper are looked up separately, so both are checked after
// each change of country.
TEST_F(PapersTest, DefaultPaperFollowsTheCountry) {
  std::uint16_t width = 0, height = 0, max_width = 0, max_height = 0, error = 0xFF;
  SetFact(vplat::fact::kCountry, "49");
  ASSERT_EQ(GetDefaultPaperSize(model_, DDMID::PaperSize, &width, &height, &error), 1);
  EXPECT_EQ(width, 2100);
  EXPECT_EQ(height, 2970);
  GlobalPtr<WCHAR> name(GetDefaultPaperName(model_, DDMID::PaperSize, &error));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name.get()), u"A4");

  SetFact(vplat::fact::kCountry, "1");  // a letter-paper country
  ASSERT_EQ(GetDefaultPaperSize(model_, DDMID::PaperSize, &width, &height, &error), 1);
  EXPECT_EQ(width, 2159);
  EXPECT_EQ(height, 2794);
  name.reset(GetDefaultPaperName(model_, DDMID::PaperSize, &error));
  EXPECT_EQ(std::u16string(name.get()), u"Letter");

  // A user-defined paper: its smallest and its largest size.
  const std::int16_t slot5 = 287;
  // Id 287 is slot 5. A user-defined paper has a range of sizes, so the first pair receives the
  // lower bound and the second pair the upper one.
  ASSERT_EQ(GetPaperSizesForValue(model_, DDMID::PaperSize, &slot5, &width, &height, &max_width, &max_height, &error),
            1);
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 1400);
  EXPECT_EQ(max_width, 3200);
  EXPECT_EQ(max_height, 4572);
  const std::int16_t none = 10;
  EXPECT_EQ(GetPaperSizesForValue(model_, DDMID::PaperSize, &none, &width, &height, nullptr, nullptr, &error), 0);
  // The error here is kModelUiFailed, whereas FindModelPaper reports kModelUiNotFound for the same
  // paper 10.
  EXPECT_EQ(error, kModelUiFailed);
}

// Form indexes count from 1 in the order the spooler lists them. There are 118 forms at the start,
// so the first one a test adds becomes 119.
TEST_F(PapersTest, SpoolerForms) {
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  ASSERT_EQ(EnumFormsAlloc(printer_, &forms, &needed, &count), 1);
  EXPECT_EQ(count, 118u);
  // The names are stored in the same buffer behind the structures, so the size needed exceeds that
  // of the structures alone.
  EXPECT_GT(needed, 118 * sizeof(FORM_INFO_1W));
  GlobalFree(forms);
  {
    // The failure lasts to the end of this block, so the forms below can be listed again. Both
    // functions report a failed listing as 3.
    vplat::ScopedFailure failure("EnumFormsW", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(EnumFormsAlloc(printer_, &forms, &needed, &count), 3);
    WCHAR* name = nullptr;
    EXPECT_EQ(ReadFormName(printer_, 9, &name), 3);
  }
  AddForm(u"8K", 2730, 3940);  // form 119, named like a model paper

  // ReadFormName answers 1 with a name, 2 for an index past the last form (120 here) and 10 for
  // the invalid index 0. The name stays null unless the answer is 1.
  const struct {
    DWORD index;
    int builtin;
    int read;
    const char16_t* name;
  } cases[] = {
      {0, 0, 10, nullptr}, {1, 1, 1, u"Letter"}, {9, 1, 1, u"A4"}, {118, 1, 1, u"PRC Envelope #10 Rotated"},
      {119, 0, 1, u"8K"},  {120, 0, 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(IsBuiltinForm(printer_, c.index), c.builtin);
    WCHAR* name = nullptr;
    EXPECT_EQ(ReadFormName(printer_, c.index, &name), c.read);
    EXPECT_EQ(name ? std::u16string(name) : std::u16string(), c.name ? std::u16string(c.name) : std::u16string());
    if (name) GlobalFree(name);
  }
  // A null output pointer is answered like index 0, with 10.
  EXPECT_EQ(ReadFormName(printer_, 9, nullptr), 10);
}

// Answer 1 gives a paper id, and 2 means that the form exists but no model paper goes with it. The
// indexes 0 and 500, which belong to no form, give 10. An added form is tied to the model by its
// name, which is how form 119 becomes paper 257.
TEST_F(PapersTest, FormsToModelPaperIds) {
  AddForm(u"8K", 2730, 3940);     // 119
  AddForm(u"Poster", 5000, 7000);  // 120
  const struct {
    DWORD index;
    int result;
    std::uint16_t paper;
  } cases[] = {
      {9, 1, 9},       // built in, and a model paper
      {10, 2, 0},      // "A4 Small": built in, but no model paper
      {119, 1, 257},   // a user's form named like the model's 8K
      {120, 2, 0},
      {0, 10, 0},
      {500, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    std::uint16_t paper = 0;
    EXPECT_EQ(FormIndexToPaperId(printer_, c.index, &paper), c.result);
    EXPECT_EQ(paper, c.paper);
  }
  EXPECT_TRUE(IsModelPaperId(printer_, 9));
  // 301 is the id of the last user-defined slot; such ids count as model papers too.
  EXPECT_TRUE(IsModelPaperId(printer_, 301));
  EXPECT_FALSE(IsModelPaperId(printer_, 10));
  EXPECT_EQ(PaperIdToFormIndex(9), 9u);
}

TEST_F(PapersTest, DevmodePaperToForm) {
  // Without this, slot 0 would keep its default name "User Defined 1". The form of that name added
  // next would then be taken for a slot's, and the case that asks for it by name would get A4.
  NameSlots(u"Custom ");
  AddForm(u"User Defined 1", 2100, 2970);  // 119: the size of A4, the name of a model paper
  AddForm(u"8x10", 2032, 2540);            // 120
  constexpr DWORD kSize = DM_PAPERWIDTH | DM_PAPERLENGTH;
  // A size comes first if its flags are set and both sides are nonzero; otherwise the index is
  // tried and then the name. Where several forms share a size, the asked name can decide, as with
  // 119 against A4. Index 256 stands for a user-defined size: it turns into a form of that size if
  // there is one, else it stays 256 and loses its name.
  const struct {
    const char* what;
    Paper in;
    DWORD flags;
    Paper out;
  } cases[] = {
      {"a form by its index", {9, 0, 0, {}}, DM_PAPERSIZE, {9, 2100, 2970, u"A4"}},
      {"by name", {0, 0, 0, u"Letter"}, DM_FORMNAME, {1, 2159, 2794, u"Letter"}},
      {"the index fails, the name holds", {300, 0, 0, u"Legal"}, DM_PAPERSIZE | DM_FORMNAME, {5, 2159, 3556, u"Legal"}},
      {"a model paper's size: the first form named like a model paper", {0, 2100, 2970, {}}, kSize,
       {9, 2100, 2970, u"A4"}},
      {"by size, turned", {0, 2970, 2100, {}}, kSize, {9, 2100, 2970, u"A4"}},
      {"by size, the asked index named unlike any model paper", {10, 2100, 2970, {}}, kSize | DM_PAPERSIZE,
       {9, 2100, 2970, u"A4"}},
      {"by size, the asked name", {0, 2100, 2970, u"User Defined 1"}, kSize | DM_FORMNAME,
       {119, 2100, 2970, u"User Defined 1"}},
      {"a user's form", {0, 2032, 2540, {}}, kSize, {120, 2032, 2540, u"8x10"}},
      {"a user-defined size with no form", {256, 1200, 1800, u"Letter"}, DM_PAPERSIZE | DM_FORMNAME,
       {256, 1200, 1800, {}}},
      {"a user-defined size with a form", {256, 2159, 2794, {}}, DM_PAPERSIZE, {1, 2159, 2794, u"Letter"}},
      {"a size without width falls back to the index", {9, 0, 2970, {}}, kSize | DM_PAPERSIZE,
       {9, 2100, 2970, u"A4"}},
      {"no paper fields", {9, 2100, 2970, u"A4"}, DM_ORIENTATION, {0xFFFF, 0, 0, {}}},
      {"no such form", {400, 0, 0, u"No Such Form"}, DM_PAPERSIZE | DM_FORMNAME, {0xFFFF, 0, 0, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Match(c.in, c.flags), c.out);
  }

  // A name that begins with a slot's name is not taken by name: the first
  // form named like a model paper wins.
  SetText(vorl::custom_paper_name(3), u"User Defined");
  // The parentheses around the expected Paper keep the macro from splitting its arguments at the
  // commas inside the braces.
  EXPECT_EQ(Match({0, 2100, 2970, u"User Defined 1"}, kSize | DM_FORMNAME), (Paper{9, 2100, 2970, u"A4"}));
}

// A form that is neither built in nor named like a model paper is replaced, even when it was asked
// for by its index. Its size leads to a model paper, and that paper's name leads to the form to
// use.
TEST_F(PapersTest, FormsThatDoNotStand) {
  AddForm(u"Big Sheet", 2730, 3940);  // 119: the size of the model's 8K, under another name
  // Not built in, not named like a model paper, and no form carries the name
  // of the model's paper of its size: a user-defined size.
  EXPECT_EQ(Match({119, 0, 0, {}}, DM_PAPERSIZE), (Paper{256, 2730, 3940, {}}));

  // Once a form carries the model paper's name, that form stands for it.
  AddForm(u"8K", 2730, 3940);  // 120
  // The question is the same as before, but the answer moves from 256 to form 120.
  EXPECT_EQ(Match({119, 0, 0, {}}, DM_PAPERSIZE), (Paper{120, 2730, 3940, u"8K"}));

  PaperFormEntry entry{77, 2970, 2100, nullptr};  // "A4 Rotated": built in, stands as it is
  EXPECT_EQ(ResolvePaperForm(model_, block_.data(), record_.data(), printer_, &entry), 1);
  EXPECT_EQ(entry.index, 77);
  PaperFormEntry in{9, 0, 0, nullptr};
  PaperFormEntry out;
  EXPECT_EQ(FindSystemFormPaper(model_, block_.data(), record_.data(), printer_, 2, &in, &out), 0);
  // A search by name does not fall back on index 9 when the entry has no name; it finds nothing.
  EXPECT_EQ(FindSystemFormPaper(model_, block_.data(), record_.data(), printer_, kFormSearchByName, &in, &out), 0);
}

// Forms that cannot be read are no answer of a match: a DEVMODE merged over
// them would take some other paper.
TEST_F(PapersTest, FormsThatCannotBeReadFailTheMatch) {
  const struct {
    const char* what;
    std::uint16_t index, width, height;
    const char16_t* name;
    DWORD flags;
  } cases[] = {
      {"by index", 9, 0, 0, nullptr, DM_PAPERSIZE},
      {"by name", 0, 0, 0, u"A4", DM_FORMNAME},
      {"by size", 0, 2100, 2970, nullptr, DM_PAPERWIDTH | DM_PAPERLENGTH},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string name = c.name ? c.name : u"";
    PaperFormEntry entry{c.index, c.width, c.height, c.name ? name.data() : nullptr};
    PaperFormEntry out;
    vplat::ScopedFailure forms("EnumFormsW");
    EXPECT_EQ(MatchPaperForm(model_, block_.data(), record_.data(), printer_, &entry, &out, c.flags), -1);
    // A failed match hands out no name, so there is nothing for the caller to free.
    EXPECT_EQ(out.name, nullptr);
  }
  PaperFormEntry entry{9, 0, 0, nullptr};
  vplat::ScopedFailure forms("EnumFormsW");
  // Even the built-in index 9 cannot be resolved without the list of forms.
  EXPECT_EQ(ResolvePaperForm(model_, block_.data(), record_.data(), printer_, &entry), -1);
}

// The slot's name must be the beginning of the text, not the reverse: "Custom B wide" starts with
// "Custom B", while "Custom" is shorter than every slot name and fails.
TEST_F(PapersTest, SlotNamesArePrefixes) {
  NameSlots(u"Custom ");
  EXPECT_EQ(IsCustomPaperSlotName(block_.data(), record_.data(), u"Custom B wide"), 1);
  EXPECT_EQ(IsCustomPaperSlotName(block_.data(), record_.data(), u"Custom"), 0);
  EXPECT_EQ(IsCustomPaperSlotName(block_.data(), record_.data(), u"Letter"), 0);
  EXPECT_EQ(IsCustomPaperSlotName(block_.data(), nullptr, u"Custom B"), 0);  // the read fails
  SetText(vorl::custom_paper_name(7), u"");  // an empty name is a prefix of every text
  EXPECT_EQ(IsCustomPaperSlotName(block_.data(), record_.data(), u"Letter"), 1);
}

TEST_F(PapersTest, SupportedDevmodeFieldsBySystem) {
  constexpr DWORD kUnconditional = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE |
                                   DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION |
                                   DM_COLLATE;
  // The low digit is 3 and not F because DM_PAPERLENGTH (4) and DM_PAPERWIDTH (8) are not among
  // the unconditional fields.
  static_assert(kUnconditional == 0xFF13);
  constexpr DWORD kConditional = DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;
  // Platform 2 is the NT line and 1 the Windows 9x line. DM_FORMNAME goes with platform 2 alone.
  // The conditional fields need a version above 4.0 and a model, so 4.10 has them while both 4.0
  // systems do not. Version 3.51 is turned down with an empty mask.
  const struct {
    const char* what;
    const char* version;
    const char* platform;
    bool with_model;
    int result;
    DWORD mask;
  } cases[] = {
      {"Windows 10", "10.0.19045", "2", true, 1, kUnconditional | DM_FORMNAME | kConditional},
      {"Windows 2000", "5.0.2195", "2", true, 1, kUnconditional | DM_FORMNAME | kConditional},
      {"Windows 10, no device flag", "10.0.19045", "2", false, 1, kUnconditional | DM_FORMNAME},
      {"NT 4", "4.0.1381", "2", true, 1, kUnconditional | DM_FORMNAME},
      {"Windows 98", "4.10.1998", "1", true, 1, kUnconditional | kConditional},
      {"Windows 95", "4.0.950", "1", true, 1, kUnconditional},
      {"NT 3.51", "3.51.1057", "2", true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFact(vplat::fact::kOsVersion, c.version);
    SetFact(vplat::fact::kOsPlatformId, c.platform);
    // All bits start set, so the 3.51 case shows that the mask is cleared even when the answer is
    // 0.
    DWORD mask = 0xFFFFFFFF;
    EXPECT_EQ(GetSupportedDmFields(c.with_model ? model_ : nullptr, &mask, kDmUsageDefaults), c.result);
    EXPECT_EQ(mask, c.mask);
  }
  // The table closes with a row whose field is 0.
  EXPECT_EQ(kDmFieldsTable.back().field, 0u);
}

}  // namespace
