// The favourites export file taken apart once from its bytes, as the profile
// functions take an INI file apart, and the most bytes an export can hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pages/favourites/favourite_file_reader.h"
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
