// Option lists of the sample model: a range, an enumeration, the copies and
// stamp and face-name lists of the descriptors, paper lists with their size
// texts; the accessors; and the check of icon DIBs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "byte_compare.h"
#include "defaults/settings_model_hooks.h"
#include "drivershared/handles.h"
#include "model_test_files.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/defaults/option_icons.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_access.h"
#include "settings_fixture.h"
#include "vplat/bytes.h"
#include "vplat/kernel.h"

using vorl::DDMID;

namespace {

// Frees a list when its List goes out of scope. A unique_ptr does not call its deleter for null,
// so a refused list needs no special care.
struct ListDeleter {
  void operator()(OptionList* list) const { FreeOptionList(list); }
};
using List = std::unique_ptr<OptionList, ListDeleter>;

// For a list of type kValueText the value bytes of an entry hold a pointer to the text, not the
// characters. Copying the pointer out with memcpy makes no demand on the alignment of those bytes.
const WCHAR* ValueText(const OptionEntry* e) {
  const WCHAR* p = nullptr;
  std::memcpy(&p, e->value, sizeof p);
  return p;
}

class OptionListTest : public SettingsModelTest {
 protected:
  // The defaults are built into block_ and record_, which Build hands to the list builder, so the
  // model must be open first. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    SettingsModelTest::SetUp();
    SetFact(vplat::fact::kCountry, "49");
    ASSERT_NE(OpenSample(), nullptr);
    ASSERT_EQ(BuildDefaultSettings(model_, block_.data(), record_.data(), u"Office Colour"), 1);
  }
  // The units are a by-value parameter whose address is passed on, so that address is good only
  // during the call. The default {0, 0} means millimetres.
  List Build(DDMID id, PaperUnits units = {0, 0}, std::int16_t arg = 0, const void* pass = nullptr) {
    return List(BuildOptionListForUi(nullptr, model_, id, resources_, arg, pass, block_.data(), record_.data(),
                                     &units));
  }
  static std::u16string TextOf(const OptionList* list, std::int32_t n) {
    const WCHAR* t = GetOptionItemText(list, n);
    // The marker keeps an item without a text apart from an item whose text is empty.
    return t ? std::u16string(t) : std::u16string(u"<none>");
  }
  static std::int32_t NumberOf(const OptionList* list, std::int32_t n) {
    // The value type belongs to the list and not to the entry, so all values of a list are decoded
    // alike. The entry is used without a null check: n must be a valid index of a list that has
    // entries.
    return TypedValueToInt(static_cast<std::uint16_t>(list->value_type), GetOptionEntry(list, n)->value);
  }
};

TEST_F(OptionListTest, RangeOfTheModel) {
  const List list = Build(DDMID::Brightness);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->id, DDMID::Brightness);
  EXPECT_EQ(GetOptionListKind(list.get()), kOptionListRange);
  EXPECT_EQ(GetOptionListCount(list.get()), 3);
  EXPECT_EQ(list->value_type, kValueShort);
  EXPECT_EQ(std::u16string(list->display_name), u"Brightness Adjustment");
  // A range always fills its three entries in this order, so the index alone tells the minimum,
  // the maximum and the step apart.
  const struct {
    const char16_t* text;
    std::int32_t value;
  } entries[] = {{u"Minimum", 0}, {u"Maximum", 10}, {u"Step", 1}};
  for (std::int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TextOf(list.get(), i), entries[i].text);
    EXPECT_EQ(NumberOf(list.get(), i), entries[i].value);
    EXPECT_EQ(GetOptionItemIcon(list.get(), i), nullptr);
  }
}

TEST_F(OptionListTest, EnumerationOfTheModel) {
  const List list = Build(DDMID::ColorMode);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, kOptionListEnum);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->value_type, kValueUShort);
  EXPECT_EQ(std::u16string(list->display_name), u"Color Mode");
  EXPECT_EQ(TextOf(list.get(), 0), u"Auto Color");
  EXPECT_EQ(TextOf(list.get(), 1), u"Grayscale");
  EXPECT_EQ(TextOf(list.get(), 2), u"Color");
  EXPECT_EQ(NumberOf(list.get(), 2), 2);
  // Valid indexes run from 0 to count - 1; one past the end and a negative index both give null
  // instead of an entry.
  EXPECT_EQ(GetOptionItem(list.get(), 3), nullptr);
  EXPECT_EQ(GetOptionItem(list.get(), -1), nullptr);
  EXPECT_EQ(TextOf(list.get(), 3), u"<none>");
}

TEST_F(OptionListTest, CopiesFromTheDescriptor) {
  const List list = Build(DDMID::Copies);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, kOptionListRange);
  ASSERT_EQ(list->count, 3);
  // Unlike the lists read from the model's own features, this one has no display name, and its
  // entry texts are the numbers themselves.
  EXPECT_EQ(list->display_name, nullptr);
  EXPECT_EQ(list->value_type, kValueShort);
  EXPECT_EQ(TextOf(list.get(), 0), u"1");
  EXPECT_EQ(TextOf(list.get(), 1), u"999");  // the model's copies limit
  EXPECT_EQ(TextOf(list.get(), 2), u"1");
  EXPECT_EQ(NumberOf(list.get(), 1), 999);
}

TEST_F(OptionListTest, PaperListShowsTheSizesOfUserDefinedPapers) {
  // Sizes are in tenths of a millimetre, so 1200 is 120 mm. Slots count from 0 and follow the 22
  // papers of the model: slot 5 is entry 22 + 5 = 27, and the 20 slots end at entry 41, which
  // makes 42 entries.
  SetNumber(vorl::custom_paper_width(5), 1200);  // slot 5: paper 287
  SetNumber(vorl::custom_paper_height(5), 1800);
  SetText(vorl::custom_paper_name(5), u"Poster");
  // Inches are first rounded to hundredths: 1800 * 100 / 254 = 708.7 gives 709, shown as 7.09.
  // With one decimal the last digit is cut off and not rounded, so 7.09 becomes 7.0.
  const struct {
    const char* what;
    PaperUnits units;
    const char16_t* slot0;
    const char16_t* slot5;
  } cases[] = {
      {"millimetres", {0, 0}, u"User Defined 1 210 x 297 mm", u"Poster 120 x 180 mm"},
      {"inches", {1, 0}, u"User Defined 1 8.27 x 11.69 in", u"Poster 4.72 x 7.09 in"},
      {"inches with one decimal", {1, 1}, u"User Defined 1 8.2 x 11.6 in", u"Poster 4.7 x 7.0 in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const List list = Build(DDMID::PaperSize, c.units);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 42);
    EXPECT_EQ(TextOf(list.get(), 0), u"Letter");  // papers of the model keep their names
    EXPECT_EQ(TextOf(list.get(), 6), u"A4");
    EXPECT_EQ(TextOf(list.get(), 22), c.slot0);
    EXPECT_EQ(NumberOf(list.get(), 27), 287);
    EXPECT_EQ(TextOf(list.get(), 27), c.slot5);
    // "User Defined " has 13 characters, so the replaced character is the slot number: the last
    // slot reads "User Defined 20" with the same default size as slot 0.
    EXPECT_EQ(TextOf(list.get(), 41), std::u16string(c.slot0).replace(13, 1, u"20"));
  }

  const List list = Build(DDMID::PaperSize);
  ASSERT_NE(list, nullptr);
  // The text searched for need only be the beginning of an item: entry 22 reads "User Defined 1
  // 210 x 297 mm". Entries 31 to 40, User Defined 10 to 19, begin with it too, and the earlier
  // entry has to win. By the same rule an empty text finds entry 0, while a null text or a null
  // list finds nothing.
  EXPECT_EQ(FindOptionItem(list.get(), u"User Defined 1"), GetOptionEntry(list.get(), 22));  // not 10-19
  EXPECT_EQ(FindOptionItem(list.get(), u"Env"), GetOptionEntry(list.get(), 11));
  EXPECT_EQ(FindOptionItem(list.get(), u""), GetOptionEntry(list.get(), 0));
  EXPECT_EQ(FindOptionItem(list.get(), u"Zzz"), nullptr);
  EXPECT_EQ(FindOptionItem(list.get(), nullptr), nullptr);
  EXPECT_EQ(FindOptionItem(nullptr, u"A4"), nullptr);
}

TEST_F(OptionListTest, StampNamesFromTheStore) {
  List list = Build(DDMID::WatermarkNameList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, kOptionListEnum);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->value_type, kValueText);
  EXPECT_EQ(TextOf(list.get(), 0), u"None");  // resource text 426
  // What is shown and what is stored differ for the first entry: the user sees "None", but the
  // value is the empty text.
  EXPECT_EQ(std::u16string(ValueText(GetOptionEntry(list.get(), 0))), u"");
  EXPECT_EQ(TextOf(list.get(), 1), u"Confidential");
  EXPECT_EQ(std::u16string(ValueText(GetOptionEntry(list.get(), 1))), u"Confidential");
  EXPECT_EQ(TextOf(list.get(), 2), u"Draft");

  // A list switched to kind 6 leaves its values to whoever put them there.
  std::vector<const WCHAR*> values;
  // The pointers have to be collected while the list still exists. After the switch of kind,
  // freeing the list leaves the texts allocated, and the test frees each one with GlobalFree;
  // without the switch they would be freed twice.
  for (std::int32_t i = 0; i < list->count; ++i) values.push_back(ValueText(GetOptionEntry(list.get(), i)));
  EXPECT_EQ(SetOptionListKind(list.get(), kOptionListTyped), 1);
  list.reset();
  for (const WCHAR* v : values) GlobalFree(const_cast<WCHAR*>(v));

  // Without the stamps store there is no stamp list.
  const SettingsModelHooks none;
  SetSettingsModelHooks(&none);
  EXPECT_EQ(Build(DDMID::WatermarkNameList), nullptr);
}

TEST_F(OptionListTest, FaceNamesPassedThrough) {
  // The builder gets the names as an array through the pass argument and their number through arg.
  // Each name becomes both the text and the value of its entry.
  const WCHAR* faces[] = {u"Arial", u"Courier New"};
  const List list = Build(DDMID::WatermarkFontFace, {0, 0}, 2, faces);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, kOptionListEnum);
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(TextOf(list.get(), 1), u"Courier New");
  EXPECT_EQ(std::u16string(ValueText(GetOptionEntry(list.get(), 1))), u"Courier New");
  EXPECT_EQ(Build(DDMID::AnnotationFontFace, {0, 0}, 0, faces), nullptr);  // no count given
}

TEST_F(OptionListTest, SettingsWithoutAList) {
  EXPECT_EQ(Build(DDMID::PrintQuality), nullptr);  // no member of a descriptor group
  EXPECT_EQ(Build(DDMID::DeviceName), nullptr);  // a descriptor without list hooks
  EXPECT_EQ(Build(DDMID::WatermarkName), nullptr);  // a member the model has no feature for

  EXPECT_EQ(GetOptionListKind(nullptr), kOptionListNone);
  EXPECT_EQ(SetOptionListKind(nullptr, 2), 0);
  // A null list counts as -1, so it cannot be mistaken for a list with 0 entries.
  EXPECT_EQ(GetOptionListCount(nullptr), -1);
  EXPECT_EQ(GetOptionEntry(nullptr, 0), nullptr);
  EXPECT_EQ(GetOptionItemText(nullptr, 0), nullptr);
  EXPECT_EQ(GetOptionItemIcon(nullptr, 0), nullptr);
  EXPECT_EQ(GetOptionItemData(nullptr, 0), nullptr);
  EXPECT_EQ(FreeOptionList(nullptr), 0);

  // The shape alone, without entries.
  OptionListExtra extra{1, nullptr};
  const DescriptorEntry* entry = nullptr;
  // The count is filled in although no entries are allocated, so a count above 0 does not prove
  // that there are entries. GetOptionEntry has to check for that itself and gives null for index
  // 0. The call also hands back the descriptor entry of the setting.
  List shape(BuildOptionList(nullptr, model_, DDMID::Orientation, resources_, 0, block_.data(), record_.data(), &entry,
                             &extra));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(extra.cleared, 0u);
  EXPECT_EQ(shape->count, 2);
  EXPECT_EQ(shape->entries, nullptr);
  EXPECT_EQ(GetOptionEntry(shape.get(), 0), nullptr);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->id, DDMID::Orientation);
}

// Found by fuzzing: a model whose options of one setting hold a text and a
// number. The list's one value type decides how its values are freed, so the
// text was never freed (and a number would have been freed as a text); such
// a list is refused.
TEST_F(OptionListTest, OptionsOfMixedValueTypesAreRefused) {
  using K = ModelRecordKind;
  using vtest::cat;
  using vtest::hex;
  // Writes the fields of an option record: the inverted name, three groups of six bytes, the value
  // and an empty closing text. The value starts with its type byte and a two-byte length: 06 05 00
  // announces a text of five bytes with its terminator, 02 02 00 a 16-bit number.
  auto option = [](const char* name, const char* value) {
    return cat({mtest::Inverted(name), hex("00 00 00 00 00 00   02 00 00 00 00 00   02 00 00 00 00 00"), hex(value),
                hex("00 00")});
  };
  // Both options belong to the same setting, and each is valid by itself; only the pair of types,
  // 6 and 2, makes the list impossible.
  const mtest::Database db = mtest::Layout(
      mtest::FileHeader("DB", ":1.0.0", 0x1600, "KV-TEST", ""), mtest::Items(),
      {
          {K::kSettingFeature, 2, 16, cat({mtest::Inverted("Duplex"), hex(R"(
               02 01 00 00 00                  # enumeration, default option 1, no size pair
               06 00 00 00 02 00 01 00 02 00   # options 1 and 2
               02 00 00 00 00 00   02 00 00 00 00 00
               00 00                           # no blob
             )"), mtest::Inverted("")})},
          {K::kSettingFeatureOption, 2, 1, option("Text", "06 05 00  AC 9A 9C 8D FF")},  // text "Secr"
          {K::kSettingFeatureOption, 2, 2, option("Number", "02 02 00  01 00")},        // i16 1
      });
  // These files are separate from the sample model of the fixture, so the test has to unload them
  // itself.
  ModelFile model{};
  ModelFile base{};
  ASSERT_EQ(LoadModelDatabaseFromBytes(db.model, db.base, &model, &base), kPclOk);
  ModelContext context{&model, &base, nullptr};
  const PaperUnits units{0, 0};
  // The List is a temporary that ends with this statement, so a list built by mistake would be
  // freed before the model files are unloaded below.
  EXPECT_EQ(List(BuildOptionListForUi(nullptr, &context, DDMID::Duplex, resources_, 0, nullptr, block_.data(),
                                      record_.data(), &units)),
            nullptr);
  (void)UnloadModelDatabaseFiles(&model, &base);
}

TEST(TypedValues, AsText) {
  WCHAR out[40];
  const std::int32_t i32 = -70000;
  const std::uint32_t u32 = 70000;
  const std::int16_t i16 = -5;
  const std::uint16_t u16 = 65535;
  const std::uint8_t u8 = 200;
  // The type decides how many bytes are read, so each pointer leads to a variable of just that
  // width. Types 1, 4 and 10 all read a signed 32-bit number. For type 6 the pointer is the text
  // itself, not the address of a pointer as in the value bytes of a list entry.
  const struct {
    std::uint16_t type;
    const void* value;
    const char16_t* text;  // null: no text
  } cases[] = {
      {1, &i32, u"-70000"}, {10, &i32, u"-70000"}, {4, &i32, u"-70000"}, {5, &u32, u"70000"},
      {2, &i16, u"-5"},     {3, &u16, u"65535"},   {8, &u8, u"200"},     {6, u"abc", u"abc"},
      {9, &i32, nullptr},   {7, &i32, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const WCHAR* r = FormatTypedValue(c.type, c.value, out);
    if (!c.text) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    // On success the function returns the caller's own buffer, so there is nothing to free.
    ASSERT_EQ(r, out);
    EXPECT_EQ(std::u16string(out), c.text);
  }
  EXPECT_EQ(FormatTypedValue(1, &i32, nullptr), nullptr);
}

TEST_F(OptionListTest, PaperSizeTexts) {
  WCHAR name[] = u"A4";
  // Width and height are in tenths of a millimetre: 2100 x 2970 is 210 x 297 mm. With one decimal,
  // 827 hundredths of an inch are cut to 8.2 and not rounded to 8.3.
  const PaperFormEntry a4{9, 2100, 2970, name};
  const struct {
    PaperUnits units;
    const char16_t* text;
  } cases[] = {
      {{0, 0}, u"A4 210 x 297 mm"},
      {{1, 0}, u"A4 8.27 x 11.69 in"},  // 2100 -> 827, 2970 -> 1169 hundredths
      {{1, 1}, u"A4 8.2 x 11.6 in"},
  };
  for (const auto& c : cases) {
    // The text is allocated for the caller; GlobalPtr frees it at the end of each round.
    GlobalPtr<WCHAR> text(FormatPaperSizeText(resources_, block_.data(), record_.data(), &a4, &c.units));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text.get()), c.text);
  }
  const PaperUnits mm{0, 0};
  EXPECT_EQ(FormatPaperSizeText(nullptr, block_.data(), record_.data(), &a4, &mm), nullptr);  // no pattern
}

// The sample model's duplex icon: a 16 x 16 picture of one bit a pixel with
// its mask.
const vtest::Bytes kDuplexIcon = vtest::hex(
    "28 00 00 00"  // biSize 40
    " 10 00 00 00" // biWidth 16
    " 20 00 00 00" // biHeight 32: picture and mask
    " 01 00"       // biPlanes
    " 01 00"       // biBitCount 1
    " 00 00 00 00" // BI_RGB
    " 80 00 00 00 00 00 00 00 00 00 00 00"
    " 02 00 00 00" // biClrUsed 2
    " 00 00 00 00"
    " 00 00 00 00 FF FF FF 00"  // black, white
    " 00 00 00 00 00 00 00 00 7F FE 00 00 7F FE 00 00 7F FE 00 00 7F FE 00 00 7F FE 00 00 7F FE 00 00"
    " 7F FE 00 00 7F FE 00 00 7F FE 00 00 7F FE 00 00 7F FE 00 00 7F FE 00 00 00 00 00 00 00 00 00 00"
    " FF FF 00 00 FF FF 00 00 80 01 00 00 80 01 00 00 80 01 00 00 80 01 00 00 80 01 00 00 80 01 00 00"
    " 80 01 00 00 80 01 00 00 80 01 00 00 80 01 00 00 80 01 00 00 80 01 00 00 FF FF 00 00 FF FF 00 00");

TEST(IconDib, LayoutOfTheSampleIcon) {
  ASSERT_EQ(kDuplexIcon.size(), 176u);
  IconDibLayout layout;
  // The parts lie one behind the other: the 40-byte header and two colours of four bytes end at
  // 48. A row of 16 one-bit pixels takes two bytes, padded to four, so 16 rows make 64 bytes. The
  // mask starts at 48 + 64 = 112 and ends at 176, the size of the whole DIB.
  ASSERT_TRUE(ValidateIconDib(kDuplexIcon, layout));
  EXPECT_EQ(layout.width, 16u);
  EXPECT_EQ(layout.height, 16u);
  EXPECT_EQ(layout.bits, 1);
  EXPECT_EQ(layout.colours, 2u);
  EXPECT_EQ(layout.colour_offset, 48u);
  EXPECT_EQ(layout.colour_bytes, 64u);
  EXPECT_EQ(layout.mask_offset, 112u);
  EXPECT_EQ(layout.mask_bytes, 64u);

  // A core header: 8 x 1 pixels of one bit, two RGB triplets.
  const vtest::Bytes core = vtest::hex(
      "0C 00 00 00 08 00 02 00 01 00 01 00"  // size 12, 8 x 2, one plane, one bit
      " 00 00 00 FF FF FF"                   // the colour table
      " F0 00 00 00"                         // the picture's row
      " 0F 00 00 00");                       // the mask's row
  // A core header has 16-bit sizes and colours of three bytes: 12 + 2 * 3 = 18 is the start of the
  // picture, and its single padded row puts the mask at 22.
  ASSERT_TRUE(ValidateIconDib(core, layout));
  EXPECT_EQ(layout.colours, 2u);
  EXPECT_EQ(layout.mask_offset, 22u);
}

TEST(IconDib, HeadersThatDoNotFitTheirBytesAreRefused) {
  // Overwrites bytes of the sample in place, so its size stays 176 and only the header field under
  // test disagrees with it.
  const auto with = [](std::size_t offset, const char* bytes) {
    vtest::Bytes b = kDuplexIcon;
    const vtest::Bytes patch = vtest::hex(bytes);
    std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
    return b;
  };
  // The height covers picture and mask, so 33 rows (0x21) cannot be halved. One bit a pixel allows
  // two colours, not three. At eight bits a pixel the picture alone would need 16 * 16 = 256
  // bytes. The width 0x40000000 checks that the size calculation does not wrap round to something
  // that fits.
  const struct {
    const char* what;
    vtest::Bytes dib;
  } cases[] = {
      {"one byte short", vtest::Bytes(kDuplexIcon.begin(), kDuplexIcon.end() - 1)},
      {"more used colours than the depth has", with(32, "03 00 00 00")},
      {"eight bits a pixel in the bytes of one", with(14, "08 00")},
      {"an odd height", with(8, "21 00 00 00")},
      {"a negative height", with(8, "E0 FF FF FF")},
      {"a zero width", with(4, "00 00 00 00")},
      {"a width far beyond the bytes", with(4, "00 00 00 40")},
      {"two planes", with(12, "02 00")},
      {"run-length compression", with(16, "01 00 00 00")},
      {"a header of 20 bytes", with(0, "14 00 00 00")},
      {"three bits a pixel", with(14, "03 00")},
      {"nothing", vtest::Bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IconDibLayout layout;
    EXPECT_FALSE(ValidateIconDib(c.dib, layout));
    // Both handles start as non-null values, so the checks below prove that a refused DIB sets
    // them to null and does not just leave them alone.
    HICON icon = reinterpret_cast<HICON>(1);
    HPALETTE palette = reinterpret_cast<HPALETTE>(1);
    EXPECT_EQ(CreateIconFromDib(nullptr, c.dib.data(), c.dib.size(), &icon, &palette), 0);
    EXPECT_EQ(icon, nullptr);
    EXPECT_EQ(palette, nullptr);
  }
}

TEST(IconDib, TheSampleIconBecomesAnIcon) {
  HICON icon = nullptr;
  HPALETTE palette = nullptr;
  ASSERT_EQ(CreateIconFromDib(nullptr, kDuplexIcon.data(), kDuplexIcon.size(), &icon, &palette), 1);
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  // GetIconInfo creates copies of both bitmaps that belong to the caller, so they are deleted
  // below in addition to the icon.
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP colour{}, mask{};
  ASSERT_EQ(GetObjectW(info.hbmColor, sizeof colour, &colour), static_cast<int>(sizeof colour));
  ASSERT_EQ(GetObjectW(info.hbmMask, sizeof mask, &mask), static_cast<int>(sizeof mask));
  EXPECT_EQ(colour.bmWidth, 16);
  EXPECT_EQ(colour.bmHeight, 16);
  EXPECT_EQ(mask.bmBitsPixel, 1);
  // Row 2 from the top: the picture is black then white (0x7FFE), the mask
  // lets the screen through at the edge only (0x8001).
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ old = SelectObject(dc, info.hbmColor);
  // In 0x7FFE the highest bit, the leftmost pixel, is 0 and selects the black entry; the next bit
  // is 1 and selects white.
  EXPECT_EQ(GetPixel(dc, 0, 2) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(GetPixel(dc, 1, 2) & 0xFFFFFF, 0xFFFFFFu);
  SelectObject(dc, info.hbmMask);
  EXPECT_EQ(GetPixel(dc, 0, 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 1, 2) & 0xFFFFFF, 0x000000u);
  // A bitmap cannot be deleted while it is selected into a device context, so the first one goes
  // back in before the clean-up.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  if (palette) DeleteObject(palette);
}

// An 8-bit icon of 4 x 2 pixels whose two rows differ, with a full table of
// 256 colours (the used-colour count 0 stands for every colour of the depth).
vtest::Bytes EightBitIcon() {
  // The parts add up to 40 bytes of header, 256 * 4 = 1024 of colours and four padded rows of four
  // bytes: 1080 in all.
  vtest::Bytes dib = vtest::hex(
      "28 00 00 00"   // header size 40
      " 04 00 00 00"  // width 4
      " 04 00 00 00"  // height 4: the picture's 2 rows and the mask's 2
      " 01 00 08 00"  // one plane, 8 bits a pixel
      " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // no compression, sizes, resolution
      " 00 00 00 00"  // used colours: 0
      " 00 00 00 00");
  dib.resize(dib.size() + 256 * 4, 0);  // the colour table, black but for entries 1 and 255
  const vtest::Bytes entry1 = vtest::hex("30 20 10 00");    // blue 0x30, green 0x20, red 0x10
  const vtest::Bytes entry255 = vtest::hex("CC BB AA 00");  // blue 0xCC, green 0xBB, red 0xAA
  // An entry of the table lies at 40 + 4 * index: entry 1 at 44, entry 255 at 1060, the last four
  // bytes before the picture.
  std::copy(entry1.begin(), entry1.end(), dib.begin() + 40 + 1 * 4);
  std::copy(entry255.begin(), entry255.end(), dib.begin() + 40 + 255 * 4);
  // Rows are stored from the bottom up. Four pixels of eight bits fill a row exactly, while a mask
  // row uses only the upper four bits of its first byte: 0x50 is 0101, which sets pixels 1 and 3.
  const vtest::Bytes planes = vtest::hex(
      "00 00 00 00"    // picture, bottom row: entry 0 four times
      " 01 FF 00 01"   // picture, top row: entries 1, 255, 0, 1
      " F0 00 00 00"   // mask, bottom row: all four let the screen through
      " 50 00 00 00");  // mask, top row: pixels 1 and 3 only
  dib.insert(dib.end(), planes.begin(), planes.end());
  return dib;
}

TEST(IconDib, AFullColourTableBringsItsPaletteAndRowsComeTopDown) {
  const vtest::Bytes dib = EightBitIcon();
  ASSERT_EQ(dib.size(), 1080u);
  HICON icon = nullptr;
  HPALETTE palette = nullptr;
  ASSERT_EQ(CreateIconFromDib(nullptr, dib.data(), dib.size(), &icon, &palette), 1);
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(palette, nullptr);

  // The table's blue-green-red entries become red-green-blue with flags 0.
  PALETTEENTRY entries[256] = {};
  ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
  const struct {
    int index;
    PALETTEENTRY entry;
  } expected[] = {{0, {0, 0, 0, 0}}, {1, {0x10, 0x20, 0x30, 0}}, {255, {0xAA, 0xBB, 0xCC, 0}}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(entries[e.index].peRed, e.entry.peRed);
    EXPECT_EQ(entries[e.index].peGreen, e.entry.peGreen);
    EXPECT_EQ(entries[e.index].peBlue, e.entry.peBlue);
    EXPECT_EQ(entries[e.index].peFlags, 0);
  }

  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ old = SelectObject(dc, info.hbmColor);
  // A COLORREF has red in its lowest byte, so entry 1 with red 0x10, green 0x20 and blue 0x30
  // reads 0x302010. The stored top row 1, 255, 0, 1 has to appear at y = 0; with the rows the
  // wrong way up it would be black.
  const COLORREF top[4] = {0x302010, 0xCCBBAA, 0x000000, 0x302010};
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(GetPixel(dc, x, 0) & 0xFFFFFF, top[x]);
    EXPECT_EQ(GetPixel(dc, x, 1) & 0xFFFFFF, 0x000000u);
  }
  SelectObject(dc, info.hbmMask);
  // A set mask bit reads as white and a clear one as black.
  const COLORREF mask_top[4] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(GetPixel(dc, x, 0) & 0xFFFFFF, mask_top[x]);
    EXPECT_EQ(GetPixel(dc, x, 1) & 0xFFFFFF, 0xFFFFFFu);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  // The palette is a separate object handed to the caller; destroying the icon does not free it.
  DeleteObject(palette);

  // A picture of fewer colours brings no palette.
  icon = nullptr;
  // The non-null start value shows that a successful call also writes the palette handle when
  // there is no palette to return.
  palette = reinterpret_cast<HPALETTE>(1);
  ASSERT_EQ(CreateIconFromDib(nullptr, kDuplexIcon.data(), kDuplexIcon.size(), &icon, &palette), 1);
  EXPECT_EQ(palette, nullptr);
  DestroyIcon(icon);
}

}  // namespace
