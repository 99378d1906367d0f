// Favourites: their values in the per-user key, the model test when reading
// one, the model's presets, the index and the favourites' own paper margins.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/favourites_store.h"
#include "pclcommon/stores/paper_margins.h"
#include "pclcommon/stores/user_store.h"
#include "store_fixture.h"
#include "stores/store_internal.h"
#include "registry_keys.h"
#include "vplat/machine.h"

using vorl::DDMID;

namespace {

class FavouritesTest : public StoreTest {
 protected:
  void SetModelName(std::uint8_t* block, const WCHAR* name) {
    ASSERT_EQ(WriteSettingValue(DDMID::ModelName, block, nullptr, -1, kValueText, &name), 1);
  }
  std::uint32_t Setting(std::uint8_t* block, DDMID id, std::uint16_t type) {
    return static_cast<std::uint32_t>(GetSettingNumber(block, nullptr, id, type));
  }
  std::u16string Key(int n, std::u16string_view suffix = {}) {
    std::u16string key = u"Favorite\\UserSel";
    key += n < 10 ? u"0" : u"";
    key += static_cast<char16_t>(u'0' + n % 10);
    if (!suffix.empty()) key += u"\\" + std::u16string(suffix);
    return UserKey(printer_, key);
  }

  std::uint8_t block_[kSettingsBlockBytes] = {};
  std::uint8_t current_[kSettingsBlockBytes] = {};
};

TEST_F(FavouritesTest, WritesTheGivenPartsAndReadsThemBack) {
  SetModelName(block_, u"KV-C3550 PCL6");
  SetModelName(current_, u"KV-C3550 PCL6");
  const std::uint16_t forced = 1;
  ASSERT_EQ(WriteSettingValue(DDMID::PrintColor, block_, nullptr, -1, kValueUShort, &forced), 1);
  const DWORD flag = 1;
  ASSERT_EQ(WriteFavorite(printer_, 3, block_, u"Mine", u"My settings", &flag), 1);

  DWORD type = 0;
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"Mine") + u'\0'), RegValue(HKEY_CURRENT_USER, Key(3), u"Name", &type));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_BYTES_EQ(vtest::hex("01 00 00 00"), RegValue(HKEY_CURRENT_USER, Key(3), u"Flag", &type));
  EXPECT_EQ(type, REG_DWORD);
  const vtest::Bytes stored = RegValue(HKEY_CURRENT_USER, Key(3), u"DEVMODE", &type);
  ASSERT_EQ(stored.size(), kSettingsBlockBytes);
  EXPECT_BYTES_EQ(vtest::hex("01 00"), vtest::Bytes(stored.begin() + 92, stored.begin() + 94));  // dmColor

  std::uint8_t read[kSettingsBlockBytes] = {};
  WCHAR name[40] = {};
  WCHAR comment[256] = {};
  DWORD read_flag = 0;
  ASSERT_EQ(ReadFavorite(printer_, current_, nullptr, 3, read, name, 40, comment, 256, &read_flag, 3), 1);
  EXPECT_BYTES_EQ(stored, vtest::Bytes(read, read + kSettingsBlockBytes));
  EXPECT_EQ(std::u16string(name), u"Mine");
  EXPECT_EQ(std::u16string(comment), u"My settings");
  EXPECT_EQ(read_flag, 1u);

  // A name that does not fit fails the read.
  EXPECT_EQ(ReadFavorite(printer_, current_, nullptr, 3, nullptr, name, 4, nullptr, 0, nullptr, 3), 0);
  EXPECT_EQ(ReadFavorite(printer_, current_, nullptr, 3, nullptr, name, 5, nullptr, 0, nullptr, 3), 1);
  // Null parts are left as they are.
  ASSERT_EQ(WriteFavorite(printer_, 3, nullptr, u"Renamed", nullptr, nullptr), 1);
  EXPECT_BYTES_EQ(vtest::hex("01 00 00 00"), RegValue(HKEY_CURRENT_USER, Key(3), u"Flag"));
  EXPECT_EQ(RegValue(HKEY_CURRENT_USER, Key(3), u"DEVMODE").size(), kSettingsBlockBytes);
}

TEST_F(FavouritesTest, AUserFavouriteOfAnotherModelIsRefused) {
  SetModelName(block_, u"Another Model");
  SetModelName(current_, u"KV-C3550 PCL6");
  const DWORD flag = 1;
  ASSERT_EQ(WriteFavorite(printer_, 4, block_, u"Old", u"", &flag), 1);
  std::uint8_t read[kSettingsBlockBytes] = {};
  EXPECT_EQ(ReadFavorite(printer_, current_, nullptr, 4, read, nullptr, 0, nullptr, 0, nullptr, 3), 0);
}

TEST_F(FavouritesTest, APresetOfAnotherModelIsMadeAgainForThisOne) {
  SetModelName(block_, u"Another Model");
  SetModelName(current_, u"KV-C3550 PCL6");
  const DWORD preset = 0;
  ASSERT_EQ(WriteFavorite(printer_, 4, block_, u"Old preset", u"", &preset), 1);
  std::uint8_t read[kSettingsBlockBytes] = {};
  WCHAR name[40] = {};
  ASSERT_EQ(ReadFavorite(printer_, current_, nullptr, 4, read, name, 40, nullptr, 0, nullptr, 5), 1);
  EXPECT_EQ(std::u16string(name), u"Booklet");
  EXPECT_EQ(Setting(read, DDMID::Duplex, kValueShort), 3u);  // the booklet preset's duplex: its short edge
  EXPECT_BYTES_EQ(vtest::hex("01 00 02 00 03 00 04 00 00 00"),
                  RegValue(HKEY_CURRENT_USER, UserKey(printer_, u"Favorite"), u"UserIndex"));
}

TEST_F(FavouritesTest, PresetsComeFromTheModelsPresetList) {
  UniqueModelContext model(OpenModelDatabase(printer_));
  ASSERT_TRUE(model);
  std::array<std::uint16_t, 6> index = {9, 9, 9, 9, 9, 9};
  std::uint8_t flag = 9;
  ASSERT_EQ(CreatePresetFavorites(printer_, model.get(), u"Office Colour", index.data(), &flag, 6), 1);
  EXPECT_EQ(index, (std::array<std::uint16_t, 6>{1, 2, 3, 4, 0, 9}));
  EXPECT_EQ(flag, 0);
  EXPECT_BYTES_EQ(vtest::hex("01 00 02 00 03 00 04 00 00 00 09 00"),
                  RegValue(HKEY_CURRENT_USER, UserKey(printer_, u"Favorite"), u"UserIndex"));
  // The printer's own settings first, then the last OK's place.
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"Standard") + u'\0'), RegValue(HKEY_CURRENT_USER, Key(1), u"Name"));
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"Last Used") + u'\0'), RegValue(HKEY_CURRENT_USER, Key(2), u"Name"));
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"Draft") + u'\0'), RegValue(HKEY_CURRENT_USER, Key(3), u"Name"));
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"Grayscale, two pages per sheet") + u'\0'),
                  RegValue(HKEY_CURRENT_USER, Key(3), u"Comment"));
  EXPECT_BYTES_EQ(vtest::hex("00 00 00 00"), RegValue(HKEY_CURRENT_USER, Key(3), u"Flag"));
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"Two-sided booklet") + u'\0'), RegValue(HKEY_CURRENT_USER, Key(4), u"Comment"));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, Key(5)));  // the option count is no favourite

  vtest::Bytes draft = RegValue(HKEY_CURRENT_USER, Key(3), u"DEVMODE");
  ASSERT_EQ(draft.size(), kSettingsBlockBytes);
  EXPECT_EQ(Setting(draft.data(), DDMID::ColorMode, kValueUShort), 1u);
  EXPECT_EQ(Setting(draft.data(), DDMID::PagesPerSheet, kValueUShort), 2u);

  // The presets and the closing 0 must fit the index.
  EXPECT_EQ(CreatePresetFavorites(printer_, model.get(), u"Office Colour", index.data(), &flag, 4), 0);
}

// Sheets that open at once for a user without favourites each make them,
// and a user whose sheet opens as soon as there are some adds one: the
// favourites first moved in are the ones kept, so no maker still at work
// writes its presets and their index over the favourite added.
TEST_F(FavouritesTest, SheetsMakingTheFavouritesAtOnceKeepAFavouriteAddedMeanwhile) {
#ifdef VORL_SANITIZED_BUILD
  constexpr int kRounds = 1;
#else
  constexpr int kRounds = 3;
#endif
  constexpr int kMakers = 3;
  constexpr int kCount = 12;
  constexpr std::uint16_t kAdded = 9;
  const std::string root = machine_.root().string();
  int lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A printer of its own each round: a user without favourites for it.
    const std::u16string name = u"Race " + std::u16string(1, static_cast<char16_t>(u'A' + round));
    HANDLE printer = AddPrinter(name);
    ASSERT_NE(printer, nullptr);
    (void)UserKey(printer);  // its identity, as the printer's set-up makes it
    vplat::close_machine();
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    // Process 0 is the user who adds a favourite; the others make them.
    std::array<pid_t, kMakers + 1> pids{};
    for (int p = 0; p <= kMakers; ++p) {
      pids[p] = ::fork();
      ASSERT_GE(pids[p], 0);
      if (pids[p] != 0) continue;
      ::close(start[1]);
      char go = 0;
      HANDLE own = nullptr;
      if (::read(start[0], &go, 1) != 0 || !vplat::open_machine(root) ||
          !OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &own, nullptr))
        ::_exit(2);
      std::array<std::uint16_t, kCount> index{};
      if (p > 0) {
        // As a sheet opens that finds no favourites.
        UniqueModelContext model(OpenModelDatabase(own));
        std::uint8_t flag = 0;
        ::_exit(model && MakePresetFavorites(own, model.get(), name.c_str(), index.data(), &flag, kCount) ? 0 : 3);
      }
      for (int tries = 0; !ReadFavoriteIndex(own, index.data(), kCount); ++tries) {
        if (tries == 5000) ::_exit(3);
        ::usleep(200);
      }
      const DWORD user = 1;
      std::uint8_t block[kSettingsBlockBytes] = {};
      auto* end = std::find(index.begin(), index.end(), std::uint16_t{0});
      if (end == index.end() || WriteFavorite(own, kAdded, block, u"Mine", u"", &user) != 1) ::_exit(4);
      *end = kAdded;
      ::_exit(WriteFavoriteIndex(own, index.data(), kCount) == 1 ? 0 : 4);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (int p = 0; p <= kMakers; ++p) {
      int status = 0;
      ASSERT_EQ(::waitpid(pids[p], &status, 0), pids[p]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "process " << p << " ended with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
          << " (2 no printer, 3 no favourites, 4 the favourite not added)";
    }
    ASSERT_TRUE(vplat::open_machine(root));
    std::array<std::uint16_t, kCount> index{};
    ASSERT_EQ(ReadFavoriteIndex(printer, index.data(), kCount), 1);
    if (std::find(index.begin(), index.end(), kAdded) == index.end()) ++lost;
    // The per-user key holds the favourites and nothing of a maker.
    const std::u16string favourites = UserKey(printer, u"Favorite");
    EXPECT_EQ(vplat::testing::SubkeyNames(HKEY_CURRENT_USER, favourites.substr(0, favourites.rfind(u'\\')).c_str()),
              std::vector<std::u16string>{u"Favorite"});
  }
  EXPECT_EQ(lost, 0) << "of " << kRounds << " rounds lost the favourite added";
}

// A sheet that found no favourites a moment ago makes them: when another
// process's favourites came in meanwhile, theirs stay as they are and their
// index is the one it gets; a "Favorite" key without an index is filled
// where it stands.
TEST_F(FavouritesTest, FavouritesMadeMeanwhileElsewhereAreTheOnesUsed) {
  UniqueModelContext model(OpenModelDatabase(printer_));
  ASSERT_TRUE(model);
  const DWORD user = 1;
  struct Case {
    const char* what;
    bool theirs;
    std::array<std::uint16_t, 6> index;
  };
  const Case cases[] = {{"made meanwhile", true, {1, 7, 0, 0, 0, 0}}, {"no index", false, {1, 2, 3, 4, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(WriteFavorite(printer_, 7, block_, u"Theirs", u"", &user), 1);
    if (c.theirs) {
      const std::uint16_t list[] = {1, 7, 0, 0, 0, 0};
      ASSERT_EQ(WriteFavoriteIndex(printer_, list, 6), 1);
    }
    std::array<std::uint16_t, 6> index{};
    std::uint8_t flag = 9;
    ASSERT_EQ(MakePresetFavorites(printer_, model.get(), u"Office Colour", index.data(), &flag, 6), 1);
    EXPECT_EQ(index, c.index);
    std::array<std::uint16_t, 6> stored{};
    ASSERT_EQ(ReadFavoriteIndex(printer_, stored.data(), 6), 1);
    EXPECT_EQ(stored, c.index);
    EXPECT_EQ(RegKeyExists(HKEY_CURRENT_USER, Key(2)), !c.theirs);  // presets written or not
    EXPECT_BYTES_EQ(Utf16(std::u16string(u"Theirs") + u'\0'), RegValue(HKEY_CURRENT_USER, Key(7), u"Name"));
    ASSERT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, UserKey(printer_, u"Favorite").c_str()), 1);
  }
}

TEST_F(FavouritesTest, IndexIsAnArrayOfFavouriteNumbers) {
  const std::uint16_t list[] = {3, 1, 0x102, 0};
  ASSERT_EQ(WriteFavoriteIndex(printer_, list, 4), 1);
  EXPECT_BYTES_EQ(vtest::hex("03 00 01 00 02 01 00 00"),
                  RegValue(HKEY_CURRENT_USER, UserKey(printer_, u"Favorite"), u"UserIndex"));
  std::uint16_t read[6] = {9, 9, 9, 9, 9, 9};
  ASSERT_EQ(ReadFavoriteIndex(printer_, read, 6), 1);
  EXPECT_EQ(read[2], 0x102);
  EXPECT_EQ(read[4], 0);  // past the stored entries
  EXPECT_EQ(ReadFavoriteIndex(printer_, read, 3), 0);  // the value does not fit
  EXPECT_EQ(WriteFavoriteIndex(printer_, nullptr, 4), 1);
  EXPECT_EQ(ReadFavoriteIndex(printer_, nullptr, 4), 1);
}

TEST_F(FavouritesTest, FavouriteMarginsAreStoredInTheStoredOrder) {
  const std::int32_t caller[4] = {1, 2, 3, 4};
  ASSERT_EQ(WriteFavoritePaperMargin(printer_, 5, 2, u"9", caller), 1);
  ASSERT_EQ(WriteFavoritePaperMarginCount(printer_, 5, 1), 1);
  EXPECT_BYTES_EQ(vtest::hex("03 00 00 00 04 00 00 00 01 00 00 00 02 00 00 00"),
                  RegValue(HKEY_CURRENT_USER, Key(5, u"PaperMargin"), u"9"));
  EXPECT_EQ(ReadFavoritePaperMarginCount(printer_, 5), 1u);
  EXPECT_EQ(ReadFavoritePaperMarginCount(printer_, 6), 0u);

  HKEY key = nullptr;
  ASSERT_EQ(OpenFavoritePaperMarginKey(printer_, &key, 5), 1);
  std::int32_t read[4] = {};
  WCHAR name[256] = {};
  ASSERT_EQ(ReadMarginValueAt(printer_, nullptr, key, 0, 2, name, read), 1);
  EXPECT_EQ(std::u16string(name), u"9");
  EXPECT_EQ(std::vector<std::int32_t>(read, read + 4), (std::vector<std::int32_t>{1, 2, 3, 4}));
  ASSERT_EQ(ReadMarginValue(printer_, nullptr, key, u"9", 1, read), 1);
  EXPECT_EQ(std::vector<std::int32_t>(read, read + 4), (std::vector<std::int32_t>{3, 4, 2, 1}));
  EXPECT_EQ(ReadMarginValueAt(printer_, nullptr, key, 1, 2, name, read), 0);  // "Num" is no margins value
  RegCloseKey(key);

  EXPECT_EQ(DeleteFavoritePaperMargins(printer_, 5), 1);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, Key(5, u"PaperMargin")));
}

TEST_F(FavouritesTest, FavouriteMarginsKeepOnlyThePapersThatDiffer) {
  UniqueModelContext model(OpenModelDatabase(printer_));
  ASSERT_TRUE(model);
  // Every paper with the default margins: only "Num" = 0.
  ASSERT_EQ(WriteFavoritePaperMargin(printer_, 1, 1, u"77", std::array<std::int32_t, 4>{}.data()), 1);
  ASSERT_EQ(WriteFavoritePaperMargins(printer_, model.get(), 1, 1, 1), 1);
  EXPECT_EQ(RegValueNames(HKEY_CURRENT_USER, Key(1, u"PaperMargin")), std::vector<std::u16string>{u"Num"});
  EXPECT_BYTES_EQ(vtest::hex("00 00 00 00"), RegValue(HKEY_CURRENT_USER, Key(1, u"PaperMargin"), u"Num"));

  // A user value of A4 (paper 9) and an array entry of A5 (11).
  const std::u16string base(kMachineBase);
  const std::int32_t a4[4] = {10, 20, 30, 40};
  ASSERT_EQ(WritePaperMarginHkcu(printer_, 9, a4, base.c_str(), 1), kMarginOk);
  std::unique_ptr<PaperMarginArray, decltype(&FreePaperMarginArray)> array(LoadPaperMarginArray(printer_),
                                                                           &FreePaperMarginArray);
  const std::int32_t a5[4] = {50, 46, 46, 46};
  ASSERT_EQ(SetPaperMarginInArray(printer_, 11, a5, array.get(), 1), kMarginOk);
  ASSERT_EQ(SavePaperMarginArray(printer_, array.get()), kMarginOk);

  ASSERT_EQ(WriteFavoritePaperMargins(printer_, model.get(), 1, 1, 1), 1);
  EXPECT_EQ(RegValueNames(HKEY_CURRENT_USER, Key(1, u"PaperMargin")),
            (std::vector<std::u16string>{u"9", u"11", u"Num"}));
  EXPECT_BYTES_EQ(vtest::hex("0A 00 00 00 14 00 00 00 28 00 00 00 1E 00 00 00"),
                  RegValue(HKEY_CURRENT_USER, Key(1, u"PaperMargin"), u"9"));
  EXPECT_BYTES_EQ(vtest::hex("02 00 00 00"), RegValue(HKEY_CURRENT_USER, Key(1, u"PaperMargin"), u"Num"));

  // Without the user's margins only the array's entry differs.
  ASSERT_EQ(WriteFavoritePaperMargins(printer_, model.get(), 0, 1, 1), 1);
  EXPECT_EQ(RegValueNames(HKEY_CURRENT_USER, Key(1, u"PaperMargin")), (std::vector<std::u16string>{u"11", u"Num"}));
}

// Applying a favourite puts its own margins where the sheet keeps margins,
// the user's store or the printer's array, and nothing into the other.
TEST_F(FavouritesTest, AFavouritesOwnMarginsGoToTheStoreTheSheetKeepsMarginsIn) {
  const std::u16string base(kMachineBase);
  const std::int32_t a4[4] = {10, 20, 30, 40};  // caller's order, portrait
  const std::int32_t a5[4] = {50, 46, 47, 48};
  ASSERT_EQ(WriteFavoritePaperMargin(printer_, 3, 1, u"9", a4), 1);
  ASSERT_EQ(WriteFavoritePaperMargin(printer_, 3, 1, u"11", a5), 1);
  ASSERT_EQ(WriteFavoritePaperMarginCount(printer_, 3, 2), 1);

  std::vector<FavoritePaperMargin> read;
  ASSERT_EQ(ReadFavoritePaperMargins(printer_, 3, 1, read), 1);
  ASSERT_EQ(read.size(), 2u);  // "Num" is no paper
  EXPECT_EQ(read[0].paper, u"9");
  EXPECT_EQ(std::vector<std::int32_t>(read[0].margins, read[0].margins + 4), (std::vector<std::int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(read[1].paper, u"11");

  const auto in_array = [&](std::uint16_t paper) {
    std::unique_ptr<PaperMarginArray, decltype(&FreePaperMarginArray)> array(LoadPaperMarginArray(printer_),
                                                                             &FreePaperMarginArray);
    std::int32_t m[4] = {};
    if (!array || GetArrayPaperMargins(printer_, paper, m, array.get(), 1) != kMarginOk) return std::vector<std::int32_t>{};
    return std::vector<std::int32_t>(m, m + 4);
  };
  const auto in_user_store = [&](std::uint16_t paper) {
    std::int32_t m[4] = {};
    if (ReadUserPaperMargins(printer_, paper, m, base.c_str(), 1) != kMarginOk) return std::vector<std::int32_t>{};
    return std::vector<std::int32_t>(m, m + 4);
  };

  // The printers folder's defaults: the printer's array.
  ASSERT_EQ(ApplyFavoritePaperMargins(printer_, 3, 1, false, base.c_str()), 1);
  EXPECT_EQ(in_array(9), (std::vector<std::int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(in_array(11), (std::vector<std::int32_t>{50, 46, 47, 48}));
  EXPECT_TRUE(in_user_store(9).empty());

  // A sheet of a known host: the user's store.
  ASSERT_EQ(ApplyFavoritePaperMargins(printer_, 3, 1, true, base.c_str()), 1);
  EXPECT_EQ(in_user_store(9), (std::vector<std::int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(in_user_store(11), (std::vector<std::int32_t>{50, 46, 47, 48}));

  // A favourite without margins of its own changes nothing and succeeds.
  EXPECT_EQ(ApplyFavoritePaperMargins(printer_, 4, 1, false, base.c_str()), 1);
  // The user's store needs its path.
  EXPECT_EQ(ApplyFavoritePaperMargins(printer_, 3, 1, true, u""), 0);
}

// A value that names no paper id stops the apply before the printer's array
// is written: the papers before it are not half stored.
TEST_F(FavouritesTest, AMarginsValueThatNamesNoPaperStopsTheApply) {
  const std::u16string base(kMachineBase);
  const std::int32_t good[4] = {10, 20, 30, 40};
  const std::u16string bad_names[] = {u"A4", u"70000", u"-9", u"123456", u"9 "};
  int n = 10;
  for (const std::u16string& bad : bad_names) {
    SCOPED_TRACE(std::string(bad.begin(), bad.end()));
    ++n;
    ASSERT_EQ(WriteFavoritePaperMargin(printer_, n, 1, u"13", good), 1);
    ASSERT_EQ(WriteFavoritePaperMargin(printer_, n, 1, bad.c_str(), good), 1);
    ASSERT_EQ(WriteFavoritePaperMarginCount(printer_, n, 2), 1);
    EXPECT_EQ(ApplyFavoritePaperMargins(printer_, n, 1, false, base.c_str()), 0);
    std::unique_ptr<PaperMarginArray, decltype(&FreePaperMarginArray)> array(LoadPaperMarginArray(printer_),
                                                                             &FreePaperMarginArray);
    ASSERT_TRUE(array);
    std::int32_t m[4] = {};
    if (GetArrayPaperMargins(printer_, 13, m, array.get(), 1) == kMarginOk)
      EXPECT_NE(std::vector<std::int32_t>(m, m + 4), std::vector<std::int32_t>(good, good + 4));
  }
}

}  // namespace
