// The fonts vorlui's pages offer and texts in the ANSI code page: the
// screen's TrueType families and the model's resident fonts, the lookup of a
// face in a page's font table, the names resident fonts are shown under.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/utilities/ansi_text.h"
#include "core/utilities/font_lists.h"
#include "pclcommon/model/model_context.h"
#include "resource_host.h"
#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

namespace {

// The structure starts zeroed and copy_n brings over no terminator, so the zeros after the name
// are what end it. The name must be shorter than the 32 units of lfFaceName, as nothing here
// bounds the copy.
LOGFONTW Face(const char16_t* name) {
  LOGFONTW f{};
  std::copy_n(name, std::char_traits<char16_t>::length(name), f.lfFaceName);
  return f;
}

TEST(FontTable, AFaceIsFoundByItsWholeName) {
  const LOGFONTW table[] = {Face(u"Arial"), Face(u"DejaVu Sans"), Face(u"DejaVu Sans Mono")};
  int status = -1;
  EXPECT_EQ(vorlui::FindLogFontByFace(table, 3, u"DejaVu Sans", &status), &table[1]);
  EXPECT_EQ(status, vorlui::kFontFound);
  // "DejaVu" begins two of the table's names, so a lookup that compared only prefixes would find
  // one here.
  EXPECT_EQ(vorlui::FindLogFontByFace(table, 3, u"DejaVu", &status), nullptr);
  EXPECT_EQ(status, vorlui::kFontNotFound);
  // A null table has its own status, apart from a face that is not in the table.
  EXPECT_EQ(vorlui::FindLogFontByFace(nullptr, 0, u"Arial", &status), nullptr);
  EXPECT_EQ(status, vorlui::kFontNoTable);
  EXPECT_EQ(vorlui::FindLogFontByFace(table, 3, nullptr, &status), nullptr);
  EXPECT_EQ(status, vorlui::kFontBadArgument);
}

TEST(AnsiText, TextsGoToTheCodePageAndBack) {
  vplat::testing::TempMachine machine;
  std::string ansi;
  // U+00E9 must become the single byte E9, not the two bytes UTF-8 would give, and come back as
  // the same unit.
  ASSERT_TRUE(vorlui::WideToAnsiAlloc(u"Caf\u00e9 Noir", ansi));
  EXPECT_EQ(ansi, "Caf\xe9 Noir");
  std::u16string wide;
  ASSERT_TRUE(vorlui::AnsiToWideAlloc(ansi, wide));
  EXPECT_EQ(wide, u"Caf\u00e9 Noir");
  // An empty input succeeds, and it must clear the text that the conversion before left in wide.
  ASSERT_TRUE(vorlui::AnsiToWideAlloc("", wide));
  EXPECT_TRUE(wide.empty());
}

class FontListTest : public vorlui_test::ModelHostTest {};

TEST_F(FontListTest, TheScreensTrueTypeFamiliesThenTheModelsResidentFonts) {
  // The deleter is FreeFontList, so the list is released even when a failed ASSERT leaves the test
  // early.
  std::unique_ptr<vorlui::FontList, void (*)(vorlui::FontList*)> list(vorlui::BuildFontList(model_),
                                                                      vorlui::FreeFontList);
  ASSERT_NE(list, nullptr);
  ASSERT_FALSE(list->fonts.empty());
  for (const auto& f : list->fonts) {
    EXPECT_EQ(f.font.lfWidth, 0);
    EXPECT_EQ(f.face, std::u16string(f.font.lfFaceName));
  }
  ASSERT_FALSE(list->device_names.empty());
  for (std::size_t i = 0; i < list->device_names.size(); ++i) {
    EXPECT_LT(list->device_names[i].size(), vorlui::kDeviceFontNameChars);
    // Only neighbours are compared, so this catches a resident font name repeated directly after
    // itself.
    if (i > 0) EXPECT_NE(list->device_names[i], list->device_names[i - 1]);
  }
}

TEST_F(FontListTest, ResidentFontsAreShownUnderTheirOwnNames) {
  // Strings 731 "Courier" and 732 "Letter Gothic" are shown as 733 and 734,
  // any other as 735.
  EXPECT_EQ(vorlui::GetDeviceFontDisplayName(u"Courier", nullptr), u"Courier (Printer)");
  EXPECT_EQ(vorlui::GetDeviceFontDisplayName(u"Letter Gothic", nullptr), u"Letter Gothic (Printer)");
  EXPECT_EQ(vorlui::GetDeviceFontDisplayName(u"Univers", nullptr), u"Printer Font");
  // A name passed as the second argument replaces the general text for a font that has no string
  // of its own.
  EXPECT_EQ(vorlui::GetDeviceFontDisplayName(u"Univers", u"My Univers"), u"My Univers");
}

}  // namespace
