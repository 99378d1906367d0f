// The favourites export file taken apart once from its bytes, as the profile
// functions take an INI file apart, and the most bytes an export can hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pages/favourites/favourite_file_reader.h"
#include "pages/favourites/favourites.h"
#include "pclcommon/settings/old_setting_ids.h"
#include "resource_host.h"
#include "vorldata/setting_table.h"

namespace vorlui {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Ansi(std::string_view text) { return Bytes(text.begin(), text.end()); }

// UTF-16LE after its byte-order mark.
Bytes Utf16(std::u16string_view text) {
  Bytes out{0xFF, 0xFE};
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

std::u16string ValueOf(const IniFileText& file, std::u16string_view section, std::u16string_view key) {
  const auto value = file.Value(section, key);
  return value ? std::u16string(*value) : u"(none)";
}

// The file is read through the resource host's code page (1252).
class IniFileTextTest : public vorlui_test::ResourceHostTest {};

TEST_F(IniFileTextTest, SectionsAndKeysAreFoundAsTheProfileFunctionsFindThem) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::u16string section, key, value;
  };
  const Case cases[] = {
      {"CR LF lines", Ansi("[Header]\r\nSel Name=Plans\r\n"), u"Header", u"Sel Name", u"Plans"},
      {"LF and CR alone end lines too", Ansi("[A]\nx=1\ry=2\n"), u"A", u"y", u"2"},
      {"a last line without its end", Ansi("[A]\r\nx=last"), u"A", u"x", u"last"},
      {"blanks around names and values", Ansi(" [ A ] \r\n\t x \t= two words \r\n"), u"A", u"x", u"two words"},
      {"the section name ends at its first ]", Ansi("[A]B]\r\nx=1\r\n"), u"A", u"x", u"1"},
      {"names in another case", Ansi("[header]\r\nSEL NAME=Plans\r\n"), u"Header", u"Sel Name", u"Plans"},
      {"Latin-1 letters in another case", Ansi("[\xc9t\xe9]\r\nx=1\r\n"), u"\u00e9T\u00c9", u"X", u"1"},
      {"the first section of a name counts", Ansi("[A]\r\nx=1\r\n[a]\r\nx=2\r\n"), u"A", u"x", u"1"},
      {"the first key of a name counts", Ansi("[A]\r\nx=1\r\nX=2\r\n"), u"A", u"x", u"1"},
      {"a pair of quotes is dropped", Ansi("[A]\r\nx=\"a b\"\r\n"), u"A", u"x", u"a b"},
      {"single quotes too", Ansi("[A]\r\nx='a'\r\n"), u"A", u"x", u"a"},
      {"quotes that do not pair stay", Ansi("[A]\r\nx=\"a'\r\n"), u"A", u"x", u"\"a'"},
      {"the value holds the later '='", Ansi("[A]\r\nx=a=b\r\n"), u"A", u"x", u"a=b"},
      {"a key without '=' reads empty", Ansi("[A]\r\nx\r\n"), u"A", u"x", u""},
      {"a NUL ends the line", Ansi(std::string("[A]\r\nx=ab\0cd\r\n", 14)), u"A", u"x", u"ab"},
      {"comments are no entries", Ansi("[A]\r\n;x=1\r\nx=2\r\n"), u"A", u"x", u"2"},
      {"entries before the first section belong to none", Ansi("x=0\r\n[A]\r\n"), u"A", u"x", u"(none)"},
      {"a missing section", Ansi("[A]\r\nx=1\r\n"), u"B", u"x", u"(none)"},
      {"the code page's letters", Ansi("[A]\r\nx=caf\xe9\r\n"), u"A", u"x", u"caf\u00e9"},
      {"UTF-16 after its mark", Utf16(u"[A]\r\nx=\u00e9\u4e2d\r\n"), u"A", u"x", u"\u00e9\u4e2d"},
      {"an odd last byte of UTF-16 is no character", [] {
         Bytes b = Utf16(u"[A]\r\nx=1");
         b.push_back(0x41);
         return b;
       }(),
       u"A", u"x", u"1"},
      {"no mark: the bytes are ANSI", Ansi("\xff[A]\r\nx=1\r\n"), u"A", u"x", u"(none)"},
      {"nothing at all", Bytes{}, u"A", u"x", u"(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValueOf(IniFileText::Parse(c.bytes), c.section, c.key), c.value);
  }
}

TEST_F(IniFileTextTest, SectionNamesAreListedAsOftenAsTheyStandAndEntriesAsWritten) {
  const IniFileText file =
      IniFileText::Parse(Ansi("[Header]\r\n[270]\r\nData=1\r\n[Paper Margin]\r\n9 = L1,R2 \r\n10\r\n[270]\r\n"));
  EXPECT_EQ(file.SectionNames(), (std::vector<std::u16string>{u"Header", u"270", u"Paper Margin", u"270"}));
  const std::vector<IniEntry>* margins = file.Entries(u"paper margin");
  ASSERT_NE(margins, nullptr);
  ASSERT_EQ(margins->size(), 2u);
  EXPECT_EQ((*margins)[0].key, u"9");
  EXPECT_EQ((*margins)[0].value, u"L1,R2");
  EXPECT_TRUE((*margins)[0].has_value);
  EXPECT_EQ((*margins)[1].key, u"10");
  EXPECT_FALSE((*margins)[1].has_value);
  EXPECT_EQ(file.Entries(u"Sel Comment"), nullptr);
}

// In a code page with double-byte characters, a line with a byte that is
// no character (a lead byte without its trail) is not read as another
// text: the file says so and its import is refused.
TEST_F(IniFileTextTest, ALineThatIsNoTextOfTheCodePageIsTold) {
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  EXPECT_TRUE(IniFileText::Parse(Ansi("[A]\r\nx=\x82\xa0\r\n")).AllText());
  const IniFileText broken = IniFileText::Parse(Ansi("[A]\r\nx=ab\x82\r\ny=1\r\n"));
  EXPECT_FALSE(broken.AllText());
  EXPECT_EQ(ValueOf(broken, u"A", u"x"), u"(none)");
  EXPECT_EQ(ValueOf(broken, u"A", u"y"), u"1");
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "1252"));
  EXPECT_TRUE(IniFileText::Parse(Ansi("[A]\r\nx=ab\x82\r\n")).AllText());
}

// A favourite's name and comment are held to what its export file can
// hold, in the code page the file is written in, and a refusal names the
// character: a letter the code page lacks, or a character names do not
// take.
TEST_F(IniFileTextTest, ANameOrCommentTakesWhatItsFileHoldsAndARefusalNamesTheCharacter) {
  using enum FavouriteTextFault;
  struct Case {
    const char* acp;
    bool comment;
    std::u16string text;
    FavouriteTextFault fault;
    std::u16string character;
  };
  const Case cases[] = {
      {"1252", false, u"Zo\u00eb Caf\u00e9", kNone, u""},
      {"1252", false, u"Stra\u00dfe \u00fcber", kNone, u""},
      {"1252", false, u"Preis 5 \u20ac", kNone, u""},
      {"1252", false, u"Latin2 \u0151", kNotKept, u"\u0151"},
      {"1252", false, u"\u0151", kNotKept, u"\u0151"},
      {"1252", false, u"\u65e5\u672c", kNotKept, u"\u65e5"},
      {"1252", false, u"Clef \U0001D11E", kNotKept, u"\U0001D11E"},
      {"1252", false, u"a/b", kCharacter, u"/"},
      {"1252", false, u"Plans (A3)", kCharacter, u"("},
      {"1252", false, u"tab\there", kCharacter, u"\t"},
      {"1252", false, u"C1 \u0081", kCharacter, u"\u0081"},
      {"1252", false, u"Own \ue000", kCharacter, u"\ue000"},
      {"1252", false, std::u16string(32, u'\u00e9'), kNone, u""},
      {"1252", false, std::u16string(33, u'\u00e9'), kLength, u""},
      {"1252", false, u"   ", kLength, u""},
      {"1252", true, u"Caf\u00e9 \u2013 5 \u20ac\r\n\u00fcber (A3) / 50%", kNone, u""},
      {"1252", true, u"Gr\u0151ber \u0151\u0171\r\n\u2116 5", kNotKept, u"\u0151"},
      {"1252", true, u"ok\r\n\u2116 5", kNotKept, u"\u2116"},
      {"1252", true, u"a\rb", kCharacter, u"\r"},
      {"1252", true, std::u16string(255, u'\u20ac'), kNone, u""},
      {"1252", true, std::u16string(256, u'\u20ac'), kLength, u""},
      {"932", false, u"\u65e5\u672c \uff76\uff85", kNone, u""},
      {"932", false, u"Caf\u00e9", kNotKept, u"\u00e9"},
      {"932", false, u"\u65e5\u672c\u30fb", kNone, u""},
      {"932", true, u"\u3042\r\n\u0151", kNotKept, u"\u0151"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.acp) + (c.comment ? " comment " : " name ") + vplat::to_utf8(c.text));
    ASSERT_TRUE(vplat::set_machine_fact("ACP", c.acp));
    const FavouriteTextCheck check = c.comment ? CheckFavouriteComment(c.text) : CheckFavouriteName(c.text);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.character, c.character);
  }
  EXPECT_EQ(CharacterForMessage(u"\u0151"), u"\u0151 (U+0151)");
  EXPECT_EQ(CharacterForMessage(u"\U0001D11E"), u"\U0001D11E (U+1D11E)");
  EXPECT_EQ(CharacterForMessage(u"\t"), u"U+0009");
}

// The largest file an export can write: every setting it may carry set
// apart from favourite 1, each number at its longest, each text at its
// longest and cut into as many empty lines as its size allows; a comment
// the same way; a margins line for each paper the section can list. (A
// line written in quotes, for blanks at its ends, holds a character and
// two quotes more: a text cut into empty lines stays the longest. The name
// may take its quotes.) In UTF-16 with its mark, the import still takes it.
TEST(FavouriteFileBounds, TheLargestExportIsSmallerThanTheFilesTaken) {
  const auto line = [](std::size_t key, std::size_t value) { return key + 1 + value + 2; };
  const auto text_section = [&](std::size_t name, std::size_t bytes) {
    // Size, Num, and String1..n: n lines of at most `bytes` characters in
    // all, n at most bytes / 2 + 1 (each CR LF takes two of the bytes).
    const std::size_t lines = bytes / 2 + 1;
    return name + 4 + line(4, 5) + line(3, 5) + lines * line(6 + 5, 0) + bytes;
  };
  std::size_t chars = 0;
  // The header: its seven keys with the longest values.
  chars += 10 + line(10, 31) + line(10, 5) + line(10, 5) + line(10, 11) + line(19, 3) + line(4, 5) + line(8, 32 + 2);
  chars += text_section(11, 255);
  for (const vorl::SettingRangeEntry& entry : vorl::SettingTypeTable()) {
    if (!entry.rows) break;
    if (entry.store == vorl::SettingStore::PrinterData) continue;
    for (const vorl::SettingTypeRow* row = entry.rows; vorl::to_u16(row->id) != 0; ++row) {
      std::uint16_t old_id = 0;
      if (!MapCurrentSettingIdToOld(row->id, &old_id)) continue;
      if (row->type == vorl::SettingValueType::Text)
        chars += text_section(5, row->max_size / 2);
      else
        chars += 5 + 4 + line(4, 11);
    }
  }
  // The margins: what the reader takes of the section.
  chars += 16 + 2048;
  const std::size_t bytes = 2 + 2 * chars;
  EXPECT_LE(bytes, kMaxFavouriteFileBytes) << bytes << " bytes";
}

}  // namespace
}  // namespace vorlui
