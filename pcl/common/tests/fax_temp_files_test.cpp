// The register of the document sheet's temporary files: the record written,
// one record per path and window, and the sweep that keeps fresh files and
// live windows, deletes old files of the driver's own, and never deletes a
// file that is not one of them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "pclcommon/fax/fax_temp_files.h"
#include "temp_machine.h"
#include "vplat/kernel.h"
#include "vplat/windows.h"

namespace {

using vtest::Bytes;
using vtest::hex;

// Live windows and their module instances; a window's top level is 0x10.
std::map<std::uint64_t, std::uint64_t>& LiveWindows() {
  // The fakes below are plain functions handed over as pointers and can carry no state, so they
  // share this map. It outlives each test, which is why SetUp clears it.
  static std::map<std::uint64_t, std::uint64_t> windows;
  return windows;
}
BOOL FakeIsWindow(HWND w) { return LiveWindows().count(reinterpret_cast<ULONG_PTR>(w)) ? TRUE : FALSE; }
// Any handle leads to 0x10, so two different windows passed to the register count as the same
// top-level window.
HWND FakeTopLevel(HWND) { return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10)); }
ULONG_PTR FakeInstance(HWND w) {
  const auto it = LiveWindows().find(reinterpret_cast<ULONG_PTR>(w));
  // An unknown window gives instance 0 and, being looked up with find, is not added to the map.
  // Indexing would insert it and make it live.
  return it == LiveWindows().end() ? 0 : static_cast<ULONG_PTR>(it->second);
}

// FILETIME counts units of 100 nanoseconds, 10,000,000 to the second. The ULL factors keep the
// product, 864,000,000,000, from overflowing 32 bits.
constexpr ULONGLONG kDay = 24ULL * 3600ULL * 10000000ULL;

class TempFileRegisterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 3;
    now.wDay = 14;
    now.wHour = 12;
    // The clock must be fixed before now_ is read, because MakeFile counts file ages back from
    // now_.
    vplat::fix_clock(now);
    GetSystemTimeAsFileTime(&now_);
    WCHAR temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    temp_ = temp;
    // The results of both calls go unchecked, since creating a directory that already exists fails
    // too.
    CreateDirectoryW(temp, nullptr);
    CreateDirectoryW(u"c:\\data", nullptr);
    LiveWindows().clear();
    const TempFileWindowQueries queries{FakeIsWindow, FakeTopLevel, FakeInstance};
    SetTempFileWindowQueries(&queries);
  }
  void TearDown() override {
    // Undoes what SetUp installed, so that later tests do not run with the fakes or the fixed
    // clock.
    SetTempFileWindowQueries(nullptr);
    vplat::release_clock();
  }

  // Makes a file last written `days_old` days ago.
  void MakeFile(const std::u16string& path, int days_old) {
    // Share mode 0 keeps others from opening the file until the handle is closed, so it has to be
    // closed before a sweep can delete the file.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << std::string(path.begin(), path.end());
    DWORD written = 0;
    WriteFile(h, "NDEV", 4, &written, nullptr);
    // The two halves are joined into 64 bits before subtracting, so a borrow crosses them
    // correctly. The age must not be negative: -1 would wrap round and give a time one day ahead.
    const ULONGLONG t = ((ULONGLONG{now_.dwHighDateTime} << 32) | now_.dwLowDateTime) - days_old * kDay;
    const FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    // Set after the write, which would otherwise leave the file with a new last-write time.
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
  }
  static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  // A record as the sheet writes it: the path in 528 bytes, then the window
  // and the instance.
  static Bytes Record(const std::u16string& path, std::uint64_t window, std::uint64_t instance) {
    // The record is 528 bytes of path, 8 of window and 8 of instance, with numbers stored low byte
    // first. The path field holds 264 UTF-16 units, so a path may have at most 263 to keep its
    // NUL.
    Bytes r(544);
    for (std::size_t i = 0; i < path.size(); ++i) {
      r[2 * i] = static_cast<std::uint8_t>(path[i]);
      r[2 * i + 1] = static_cast<std::uint8_t>(path[i] >> 8);
    }
    for (int i = 0; i < 8; ++i) {
      r[528 + i] = static_cast<std::uint8_t>(window >> (8 * i));
      r[536 + i] = static_cast<std::uint8_t>(instance >> (8 * i));
    }
    return r;
  }
  static void PutValue(const WCHAR* key_path, const std::u16string& name, const Bytes& record) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_BINARY, record.data(), static_cast<DWORD>(record.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The value names of a key, in order.
  static std::vector<std::u16string> Values(const WCHAR* key_path) {
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[300] = {};
      // RegEnumValueW overwrites n with the length of the name, so the full capacity has to be
      // restored on each round.
      DWORD n = 300;
      if (RegEnumValueW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name);
    }
    RegCloseKey(key);
    return names;
  }
  static Bytes Value(const WCHAR* key_path, const std::u16string& name) {
    HKEY key = nullptr;
    // 600 bytes leave room for more than the 544 of a record, so an oversized record shows in the
    // size check.
    Bytes out(600);
    DWORD size = static_cast<DWORD>(out.size());
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    // A failed query can leave the size needed in this variable. Setting it to 0 makes a missing
    // value come back empty, which the sweep test reads as "entry gone".
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, out.data(), &size) != ERROR_SUCCESS) size = 0;
    RegCloseKey(key);
    out.resize(size);
    return out;
  }

  vplat::testing::TempMachine machine_;
  FILETIME now_{};
  std::u16string temp_;
};

TEST_F(TempFileRegisterTest, RegistersEachPathAndWindowOnce) {
  LiveWindows()[0x10] = 0x5000;
  const std::u16string path = temp_ + u"KVF1A.tmp";
  MakeFile(path, 0);
  // Window 0x123 is not in the live map; the record must name its top-level window 0x10 and that
  // window's instance.
  RegisterDocumentTempFile(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x123)), path.c_str(), 0);
  ASSERT_EQ(Values(kDriverDataTempFileKey), std::vector<std::u16string>{u"DFaxInfo_1"});
  const Bytes record = Value(kDriverDataTempFileKey, u"DFaxInfo_1");
  ASSERT_EQ(record.size(), 544u);
  EXPECT_BYTES_EQ(Bytes(record.begin() + 528, record.end()),
                  hex("10 00 00 00 00 00 00 00    # the top-level window\n"
                      "00 50 00 00 00 00 00 00    # its module instance\n"));
  EXPECT_BYTES_EQ(Bytes(record.begin(), record.begin() + 18),
                  hex("63 00 3A 00 5C 00 77 00 69 00 6E 00 64 00 6F 00 77 00   # c:\\window..."));

  // The same path in other letters, for the same window: nothing new.
  const std::u16string upper = temp_ + u"kvf1a.TMP";
  // Handle 0x456 differs from the first but has the same top-level window, so the duplicate check
  // has to compare that window, and the path without regard to case.
  RegisterDocumentTempFile(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x456)), upper.c_str(), 0);
  EXPECT_EQ(Values(kDriverDataTempFileKey).size(), 1u);
  // Another path takes the next number.
  const std::u16string second = temp_ + u"KVF2B.tmp";
  MakeFile(second, 0);
  RegisterDocumentTempFile(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x123)), second.c_str(), 0);
  EXPECT_EQ(Values(kDriverDataTempFileKey), (std::vector<std::u16string>{u"DFaxInfo_1", u"DFaxInfo_2"}));
}

TEST_F(TempFileRegisterTest, SweepKeepsFreshFilesAndLiveWindowsAndDeletesOnlyItsOwnOldFiles) {
  // Two windows are live. An open window protects a file only if its instance also matches the
  // record: 0x20 does, while 0x30 now belongs to 0x6000 and the record says 0x5000.
  LiveWindows()[0x20] = 0x5000;
  LiveWindows()[0x30] = 0x6000;
  struct Entry {
    const char* what;
    std::u16string path;
    int days_old;  // -1: no file
    std::uint64_t window, instance;
    bool entry_stays, file_stays;
  };
  // Ages of 6 and 8 days lie on either side of the sweep's limit. An entry can go while its file
  // stays: that is the outcome for old files that are not the driver's own. The last path begins
  // with the temporary directory but leaves it through "..", so comparing the beginning of the
  // path is not enough.
  const std::vector<Entry> entries = {
      {"fresh own file, window gone", temp_ + u"KVF10.tmp", 6, 0x99, 1, true, true},
      {"old own file, window gone", temp_ + u"KVF11.tmp", 8, 0x99, 1, false, false},
      {"old own file, window open", temp_ + u"KVF12.tmp", 8, 0x20, 0x5000, true, true},
      {"old own file, window of another instance", temp_ + u"KVF13.tmp", 8, 0x30, 0x5000, false, false},
      {"file gone", temp_ + u"KVF14.tmp", -1, 0x99, 1, false, false},
      {"old file outside the temporary directory", u"c:\\data\\KVF15.tmp", 8, 0x99, 1, false, true},
      {"old file of another name", temp_ + u"report.tmp", 8, 0x99, 1, false, true},
      {"path leaving the temporary directory", temp_ + u"..\\KVF16.tmp", 8, 0x99, 1, false, true},
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].days_old >= 0) MakeFile(entries[i].path, entries[i].days_old);
    // One digit per name, so the table can hold at most nine rows.
    const std::u16string name = u"DFaxInfo_" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    // Rows alternate between the two keys, so both must be swept. Each key then has gaps in its
    // numbers, and the second has no DFaxInfo_1, so a sweep that stopped at the first missing
    // number would fail.
    PutValue(i % 2 ? kDirectFaxTempFileKey : kDriverDataTempFileKey, name,
             Record(entries[i].path, entries[i].window, entries[i].instance));
  }
  PutValue(kDriverDataTempFileKey, u"Other", hex("01"));  // not a record: left alone

  CleanupDirectFaxTempFiles();

  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].what);
    const WCHAR* key = i % 2 ? kDirectFaxTempFileKey : kDriverDataTempFileKey;
    const std::u16string name = u"DFaxInfo_" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    EXPECT_EQ(!Value(key, name).empty(), entries[i].entry_stays);
    EXPECT_EQ(Exists(entries[i].path), entries[i].file_stays);
  }
  EXPECT_FALSE(Value(kDriverDataTempFileKey, u"Other").empty());
}

// None of these files is created, so the answer has to come from the path alone. Letter case does
// not matter, but something must stand between "KVF" and ".tmp", and a subdirectory, a stream name
// after a colon, another directory or a null path is refused.
TEST_F(TempFileRegisterTest, OwnFilesLieDirectlyInTheTemporaryDirectory) {
  EXPECT_TRUE(IsOwnDocumentTempFile((temp_ + u"KVF3C.TMP").c_str()));
  EXPECT_TRUE(IsOwnDocumentTempFile((temp_ + u"kvfdp.tmp").c_str()));
  EXPECT_FALSE(IsOwnDocumentTempFile((temp_ + u"KVF.tmp").c_str()));
  EXPECT_FALSE(IsOwnDocumentTempFile((temp_ + u"sub\\KVF3C.tmp").c_str()));
  EXPECT_FALSE(IsOwnDocumentTempFile((temp_ + u"KVF3C.tmp:stream").c_str()));
  EXPECT_FALSE(IsOwnDocumentTempFile(u"c:\\kvfdp.tmp"));
  EXPECT_FALSE(IsOwnDocumentTempFile(nullptr));
}

}  // namespace
