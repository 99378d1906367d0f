// The stamp editor's services: the TrueType face names of a DC and the
// administrator test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pclcommon/stamps/stamp_editor_services.h"
#include "store_fixture.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace {

// Each test gets a memory DC and an empty list that carries the DC, so the callbacks reach both
// through one LPARAM. SetUp must run the base fixture first, and TearDown frees in the reverse
// order.
class FontNamesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    // GPTR zero-fills the block, so head, count and total_bytes start empty and only dc and ok
    // need setting.
    list_ = static_cast<FontNameList*>(GlobalAlloc(GPTR, sizeof(FontNameList)));
    ASSERT_NE(list_, nullptr);
    list_->dc = dc_;
    list_->ok = 1;
  }
  void TearDown() override {
    // The out-of-memory test frees the list itself, so this call can meet a pointer that is
    // already null.
    FreeFontNameList(&list_);
    if (dc_) DeleteDC(dc_);
    StoreTest::TearDown();
  }
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    for (const FontNameNode* n = list_->head; n; n = n->next) names.emplace_back(n->name);
    return names;
  }
  HDC dc_ = nullptr;
  FontNameList* list_ = nullptr;
};

TEST_F(FontNamesTest, ListsEachTrueTypeFullNameOnce) {
  EnumFontFamiliesW(dc_, nullptr, EnumTrueTypeFamily, reinterpret_cast<LPARAM>(list_));
  EXPECT_EQ(list_->ok, 1);
  const std::vector<std::u16string> names = Names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(list_->count, names.size());
  std::uint32_t bytes = 0;
  // Each name counts with its terminator, two bytes a character: "DejaVu Sans" has 11 characters
  // and adds 24 bytes.
  for (const auto& n : names) bytes += static_cast<std::uint32_t>((n.size() + 1) * 2);
  EXPECT_EQ(list_->total_bytes, bytes);
  // Every face of a family, each name once.
  EXPECT_NE(std::find(names.begin(), names.end(), u"DejaVu Sans"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), u"DejaVu Sans Bold"), names.end());
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);

  // Enumerating again adds nothing.
  EnumFontFamiliesW(dc_, nullptr, EnumTrueTypeFamily, reinterpret_cast<LPARAM>(list_));
  EXPECT_EQ(list_->count, names.size());
}

TEST_F(FontNamesTest, RunningOutOfMemoryStopsTheEnumeration) {
  {
    vplat::ScopedFailure f("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, -1, 4);  // two names fit
    EnumFontFamiliesW(dc_, nullptr, EnumTrueTypeFamily, reinterpret_cast<LPARAM>(list_));
  }
  EXPECT_EQ(list_->ok, 0);
  EXPECT_EQ(list_->count, 2u);
  // Other font types are not added.
  ENUMLOGFONTW raster{};
  // Set back to 1 so that the unchanged count below comes from the font type and not from the
  // earlier failure.
  list_->ok = 1;
  // A callback result other than 0 lets the enumeration go on, so a skipped raster font must still
  // give 1.
  EXPECT_EQ(AddTrueTypeFaceName(&raster.elfLogFont, nullptr, RASTER_FONTTYPE, reinterpret_cast<LPARAM>(list_)), 1);
  EXPECT_EQ(list_->count, 2u);
  FreeFontNameList(&list_);
  EXPECT_EQ(list_, nullptr);
}

TEST_F(StoreTest, AdministratorTestReadsTheTokenGroups) {
  EXPECT_TRUE(IsUserAdministrator());
  ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", "0"));
  EXPECT_FALSE(IsUserAdministrator());
  // With the administrator fact restored, the false result below can only come from the failed
  // token query.
  ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", "1"));
  vplat::ScopedFailure f("GetTokenInformation", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(IsUserAdministrator());
}

}  // namespace
