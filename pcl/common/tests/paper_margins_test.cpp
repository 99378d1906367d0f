// Paper margins: the order transform, the printer's margin array, the user's
// "Paper Margin" key seeded from the machine-wide one, and the lookup order.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

#include "drivershared/handles.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/paper_margins.h"
#include "registry_keys.h"
#include "store_fixture.h"
#include "vplat/fault.h"

namespace {

using Margins = std::array<std::int32_t, 4>;

class PaperMarginsTest : public StoreTest {
 protected:
  const std::u16string base_ = std::u16string(kMachineBase);
  std::unique_ptr<PaperMarginArray, decltype(&FreePaperMarginArray)> Load() {
    return {LoadPaperMarginArray(printer_), &FreePaperMarginArray};
  }
};

TEST_F(PaperMarginsTest, OrderTransformExchangesPlaces) {
  struct Case {
    int kind;
    Margins stored;
  };
  const Case cases[] = {{1, {1, 2, 4, 3}}, {2, {3, 4, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Margins caller = {1, 2, 3, 4};
    Margins stored{};
    ASSERT_EQ(TransformMarginOrder(kMarginToStored, c.kind, stored.data(), caller.data()), kMarginOk);
    EXPECT_EQ(stored, c.stored);
    Margins back{};
    ASSERT_EQ(TransformMarginOrder(kMarginToCaller, c.kind, stored.data(), back.data()), kMarginOk);
    EXPECT_EQ(back, (Margins{1, 2, 3, 4}));
  }
  Margins a{}, b{};
  EXPECT_EQ(TransformMarginOrder(1, 3, a.data(), b.data()), kMarginBadKind);
  EXPECT_EQ(TransformMarginOrder(3, 1, a.data(), b.data()), kMarginBadKind);
  EXPECT_EQ(GetDefaultPaperMargins(a.data(), 0), kMarginBadKind);
  ASSERT_EQ(GetDefaultPaperMargins(a.data(), 2), kMarginOk);
  EXPECT_EQ(a, (Margins{46, 46, 46, 46}));
}

TEST_F(PaperMarginsTest, ArrayEntriesAreReplacedOrAppended) {
  auto array = Load();
  ASSERT_TRUE(array);
  EXPECT_EQ(array->count, 0u);
  const Margins first = {10, 20, 30, 40};
  ASSERT_EQ(SetPaperMarginInArray(printer_, 9, first.data(), array.get(), 1), kMarginOk);
  ASSERT_EQ(SetPaperMarginInArray(printer_, 11, first.data(), array.get(), 2), kMarginOk);
  const Margins changed = {1, 2, 3, 4};
  ASSERT_EQ(SetPaperMarginInArray(printer_, 9, changed.data(), array.get(), 1), kMarginOk);
  EXPECT_EQ(array->count, 2u);
  ASSERT_EQ(SavePaperMarginArray(printer_, array.get()), kMarginOk);

  EXPECT_BYTES_EQ(vtest::hex("28 00 00 00"), PrinterValue(printer_, u"PaperMarginArraySize"));
  EXPECT_BYTES_EQ(vtest::hex(
                      "09 00 00 00  01 00 00 00  02 00 00 00  04 00 00 00  03 00 00 00  # paper 9, kind 1\n"
                      "0B 00 00 00  1E 00 00 00  28 00 00 00  0A 00 00 00  14 00 00 00  # paper 11, kind 2\n"),
                  PrinterValue(printer_, u"PaperMarginArray1"));

  auto loaded = Load();
  Margins out{};
  ASSERT_EQ(GetArrayPaperMargins(printer_, 11, out.data(), loaded.get(), 2), kMarginOk);
  EXPECT_EQ(out, first);
  EXPECT_EQ(GetArrayPaperMargins(printer_, 12, out.data(), loaded.get(), 2), kMarginNotFound);

  // An array without entries is not saved.
  PaperMarginArray empty;
  EXPECT_EQ(SavePaperMarginArray(printer_, &empty), kMarginBadKind);
  EXPECT_EQ(FreePaperMarginArray(nullptr), kMarginNotFound);

  // A stored size that is no multiple of 20 keeps its whole entries.
  SetPrinterValue(printer_, u"PaperMarginArraySize", REG_DWORD, vtest::hex("1E 00 00 00"));
  SetPrinterValue(printer_, u"PaperMarginArray1", REG_BINARY, vtest::Bytes(30, 0));
  EXPECT_EQ(Load()->count, 1u);
}

TEST_F(PaperMarginsTest, UserValuesAreTwentyBytesNamedByThePaper) {
  const Margins caller = {11, 22, 33, 44};
  ASSERT_EQ(WritePaperMarginHkcu(printer_, 9, caller.data(), base_.c_str(), 1), kMarginOk);
  DWORD type = 0;
  EXPECT_BYTES_EQ(vtest::hex("09 00 00 00  0B 00 00 00  16 00 00 00  2C 00 00 00  21 00 00 00"),
                  RegValue(HKEY_CURRENT_USER, UserKey(printer_, u"Paper Margin"), u"9", &type));
  EXPECT_EQ(type, REG_BINARY);
  Margins out{};
  ASSERT_EQ(ReadUserPaperMargins(printer_, 9, out.data(), base_.c_str(), 1), kMarginOk);
  EXPECT_EQ(out, caller);
  EXPECT_EQ(ReadUserPaperMargins(printer_, 8, out.data(), base_.c_str(), 1), kMarginReadFailed);
  // A value of another size is not taken.
  RegSet(HKEY_CURRENT_USER, UserKey(printer_, u"Paper Margin"), u"8", REG_BINARY, vtest::Bytes(16, 1));
  EXPECT_EQ(ReadUserPaperMargins(printer_, 8, out.data(), base_.c_str(), 1), kMarginReadFailed);

  WCHAR* path = nullptr;
  HKEY key = nullptr;
  ASSERT_EQ(OpenUserPaperMarginKey(printer_, base_.c_str(), &key, &path), kMarginOk);
  EXPECT_EQ(std::u16string(path), UserKey(printer_, u"Paper Margin"));
  GlobalFree(path);
  RegCloseKey(key);
}

TEST_F(PaperMarginsTest, TheUserKeyIsSeededOnceFromTheMachineWideKey) {
  const std::u16string machine = base_ + u"Paper Margin";
  RegSet(HKEY_LOCAL_MACHINE, machine, u"5",
         REG_BINARY, vtest::hex("05 00 00 00  01 00 00 00  02 00 00 00  03 00 00 00  04 00 00 00"));
  Margins out{};
  ASSERT_EQ(ReadUserPaperMargins(printer_, 5, out.data(), base_.c_str(), 1), kMarginOk);
  EXPECT_EQ(out, (Margins{1, 2, 4, 3}));
  EXPECT_EQ(RegValueNames(HKEY_CURRENT_USER, UserKey(printer_, u"Paper Margin")), std::vector<std::u16string>{u"5"});

  // A reset leaves the key empty, and an empty key is not seeded again.
  ASSERT_EQ(ResetPaperMargins(printer_, 1, base_.c_str()), kMarginOk);
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, UserKey(printer_, u"Paper Margin")));
  EXPECT_EQ(ReadUserPaperMargins(printer_, 5, out.data(), base_.c_str(), 1), kMarginReadFailed);
}

// A seed that stops half-way is never read: its copy is made under a name
// of the maker's own and removed again, or, when the maker dies before it
// can remove it (its clean-up fails here), left under that name, which no
// reader opens. Either way the next open seeds the key whole.
TEST_F(PaperMarginsTest, AFailedSeedLeavesNoHalfKey) {
  const std::u16string machine = base_ + u"Paper Margin";
  for (const char16_t* name : {u"5", u"7"})
    RegSet(HKEY_LOCAL_MACHINE, machine, name, REG_BINARY, vtest::Bytes(20, 0));
  struct Case {
    const char* what;
    bool dies;
  };
  const Case cases[] = {{"the maker cleans up", false}, {"the maker dies", true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE printer = AddPrinter(u"Half " + std::u16string(1, static_cast<char16_t>(u'0' + n++)));
    const std::u16string user = UserKey(printer, u"Paper Margin");
    {
      vplat::ScopedFailure f("RegSetValueExW", ERROR_ACCESS_DENIED, 1, 1);  // the second value
      std::optional<vplat::ScopedFailure> clean_up;
      if (c.dies) clean_up.emplace("RegDeleteKeyW", ERROR_ACCESS_DENIED);
      HKEY key = nullptr;
      EXPECT_EQ(OpenUserPaperMarginKey(printer, base_.c_str(), &key, nullptr), kMarginCannotCreate);
      EXPECT_EQ(key, nullptr);
    }
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, user));
    // The next open seeds it whole.
    HKEY key = nullptr;
    ASSERT_EQ(OpenUserPaperMarginKey(printer, base_.c_str(), &key, nullptr), kMarginOk);
    RegCloseKey(key);
    EXPECT_EQ(RegValueNames(HKEY_CURRENT_USER, user).size(), 2u);
    // Beside it, only what the maker that died left.
    const auto beside = vplat::testing::SubkeyNames(HKEY_CURRENT_USER, UserKey(printer).c_str());
    EXPECT_EQ(beside.size(), c.dies ? 2u : 1u);
  }
}

// A reset empties the key where it stands: there is no moment without it,
// when a job printing meanwhile would seed it again from the machine-wide
// key and so undo the reset.
TEST_F(PaperMarginsTest, AResetLeavesNoMomentForTheKeyToBeSeededAgain) {
  const std::u16string machine = base_ + u"Paper Margin";
  RegSet(HKEY_LOCAL_MACHINE, machine, u"5", REG_BINARY, vtest::Bytes(20, 0));
  const std::u16string user = UserKey(printer_, u"Paper Margin");
  RegSet(HKEY_CURRENT_USER, user + u"\\Seeded", u"x", REG_DWORD, vtest::Bytes(4, 0));
  RegSet(HKEY_CURRENT_USER, user, u"9", REG_BINARY, vtest::Bytes(20, 0));
  {
    // A key that went would have to be made again, which is refused here.
    vplat::ScopedFailure no_key("RegCreateKeyExW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(ResetPaperMargins(printer_, 1, base_.c_str()), kMarginOk);
  }
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, user));
  EXPECT_TRUE(RegValueNames(HKEY_CURRENT_USER, user).empty());
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, user + u"\\Seeded"));
  std::array<std::int32_t, 4> out{};
  EXPECT_EQ(ReadUserPaperMargins(printer_, 5, out.data(), base_.c_str(), 1), kMarginReadFailed);
}

TEST_F(PaperMarginsTest, LookupTakesTheUserThenTheArrayThenTheDefaults) {
  auto array = Load();
  const Margins in_array = {5, 6, 7, 8};
  ASSERT_EQ(SetPaperMarginInArray(printer_, 9, in_array.data(), array.get(), 1), kMarginOk);
  const Margins of_user = {1, 2, 3, 4};
  ASSERT_EQ(WritePaperMarginHkcu(printer_, 9, of_user.data(), base_.c_str(), 1), kMarginOk);
  struct Case {
    std::uint16_t paper;
    std::uint32_t use_user;
    Margins expected;
  };
  const Case cases[] = {
      {9, 1, of_user},
      {9, 0x100, in_array},  // low byte 0: the user's values are not consulted
      {9, 0, in_array},
      {8, 1, {46, 46, 46, 46}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " " << c.use_user);
    Margins out{};
    ASSERT_EQ(LookupPaperMargins(printer_, c.paper, out.data(), base_.c_str(), array.get(), c.use_user, 1),
              kMarginOk);
    EXPECT_EQ(out, c.expected);
  }
  Margins out{};
  EXPECT_EQ(LookupPaperMargins(printer_, 9, out.data(), base_.c_str(), array.get(), 1, 3), kMarginBadKind);
}

TEST_F(PaperMarginsTest, ResettingThePrinterDeletesItsArray) {
  auto array = Load();
  const Margins m = {1, 1, 1, 1};
  ASSERT_EQ(SetPaperMarginInArray(printer_, 9, m.data(), array.get(), 1), kMarginOk);
  ASSERT_EQ(SavePaperMarginArray(printer_, array.get()), kMarginOk);
  EXPECT_EQ(ResetPaperMargins(printer_, 0, base_.c_str()), kMarginOk);
  EXPECT_FALSE(PrinterValueExists(printer_, u"PaperMarginArraySize"));
  EXPECT_EQ(Load()->count, 0u);

  WCHAR* joined = nullptr;
  ASSERT_EQ(MakePaperMarginBasePath(u"Base\\", &joined), kMarginOk);
  EXPECT_EQ(std::u16string(joined), u"Base\\Paper Margin");
  GlobalFree(joined);
}

}  // namespace
