// Fuzz entry point of the settings kept for a user: the input is written
// into the user's registry, a temporary file or printer data and read back
// end to end through the store that owns it. The first byte picks the place:
//   0  the settings snapshot in printer data: a stated size and u16-led
//      bytes of "N_Dev", then a stated size and the bytes of "TMBInfo"
//   1  the settings snapshot in the user's registry: the u16-led bytes of
//      "N_DevSize", "N_Dev" and "TMBInfoSize", then those of "TMBInfo"
//   2  the settings snapshot in a temporary file of the driver's: its bytes
//   3  the user's "UserSettingInfo" record: its bytes
//   4  a favourite: the u16-led bytes of "UserIndex", "DEVMODE", "Name",
//      "Comment" (both UTF-16) and "Flag", then of its paper margins' "Num"
//      and one margins value
//   5  the user's paper margins: up to four values, each a u16 paper id and
//      u16-led bytes
//   6  the user's stamps: up to four values, each u16-led UTF-16 name, a
//      type byte and u16-led bytes
//   7  the register of the document sheet's temporary files: up to four
//      values, each a number byte and u16-led bytes
// Each input starts from a printer no user has set up.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "drivershared/handles.h"
#include "fuzz_support.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/fax/fax_temp_files.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stamps/stamp_record.h"
#include "pclcommon/stamps/stamps_store.h"
#include "pclcommon/stores/favourites_store.h"
#include "pclcommon/stores/paper_margins.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_setting_info.h"
#include "pclcommon/stores/user_store.h"
#include "pclshared/user_setting_record.h"
#include "stores/store_internal.h"
#include "vplat/machine.h"

namespace {

using pcl_fuzz::Parts;
using pcl_fuzz::Sample;

// The snapshot file the driver would have made; a sentinel file of the
// user's and one of another program in the temporary directory, which no
// sweep may delete.
constexpr const WCHAR* kSnapshotFile = u"c:\\windows\\temp\\KVF1.TMP";
constexpr const WCHAR* kUserFile = u"c:\\keep.txt";
constexpr const WCHAR* kOtherTempFile = u"c:\\windows\\temp\\other.tmp";

void WriteUserValue(const WCHAR* subkey, const WCHAR* name, DWORD type, std::span<const std::uint8_t> bytes) {
  FUZZ_CHECK(WritePrinterUserValue(Sample().printer, bytes.data(), static_cast<DWORD>(bytes.size()), type, subkey,
                                   name) == 1);
}

bool MachineFileExists(const WCHAR* path) {
  const auto host = vplat::map_path(path);
  return host && std::filesystem::exists(*host);
}

void LoadSnapshot(const WCHAR* path, std::int32_t store, std::uint32_t tmb_stated) {
  std::vector<std::uint8_t> device(kSnapshotDeviceBlockBytes);
  void* fax = nullptr;
  void* tmb = nullptr;
  std::int32_t tmb_size = -1;
  const int loaded = LoadSettingsSnapshot(Sample().printer, path, store, &fax, device.data(), &tmb, &tmb_size);
  GlobalPtr<std::uint8_t> fax_owned(static_cast<std::uint8_t*>(fax));
  GlobalPtr<std::uint8_t> tmb_owned(static_cast<std::uint8_t*>(tmb));
  if (!loaded) {
    FUZZ_CHECK(!fax && !tmb && tmb_size == 0);
    return;
  }
  FUZZ_CHECK(vbytes::load_u16(device.data()) == kSnapshotVersion);
  FUZZ_CHECK(tmb_size >= 0 && (tmb_size == 0) == (tmb == nullptr));
  FUZZ_CHECK(static_cast<std::uint64_t>(tmb_size) + kTmbInfoHeaderBytes <= tmb_stated);
  if (fax) {
    const std::size_t count = vbytes::load_u16(fax_owned.get() + kFaxListCountOffset);
    FUZZ_CHECK(GlobalSize(fax) >= kFaxListHeaderBytes + kFaxListEntryBytes * count);
  }
}

void FuzzSnapshotInPrinterData(Parts& in) {
  const std::uint32_t ndev_stated = in.number();
  pcl_fuzz::WriteChunks(kNdevValue, ndev_stated, in.bytes());
  const std::uint32_t tmb_stated = in.number();
  pcl_fuzz::WriteChunks(kTmbInfoValue, tmb_stated, in.rest());
  LoadSnapshot(nullptr, kSnapshotInPrinterData, tmb_stated);
}

void FuzzSnapshotInRegistry(Parts& in) {
  WriteUserValue(nullptr, kNdevSizeValue, REG_DWORD, in.bytes());
  WriteUserValue(nullptr, kNdevValue, REG_BINARY, in.bytes());
  const std::span<const std::uint8_t> tmb_size = in.bytes();
  WriteUserValue(nullptr, kTmbInfoSizeValue, REG_DWORD, tmb_size);
  const std::span<const std::uint8_t> tmb = in.rest();
  WriteUserValue(nullptr, kTmbInfoValue, REG_BINARY, tmb);
  LoadSnapshot(nullptr, kSnapshotInUserRegistry, static_cast<std::uint32_t>(tmb.size()));
}

void FuzzSnapshotFile(Parts& in) {
  const std::span<const std::uint8_t> bytes = in.rest();
  pcl_fuzz::WriteMachineFile(kSnapshotFile, bytes.data(), bytes.size());
  LoadSnapshot(kSnapshotFile, 0, static_cast<std::uint32_t>(bytes.size()));
}

void FuzzUserSettingInfo(Parts& in) {
  WriteUserValue(nullptr, kUserSettingInfoValue, REG_BINARY, in.rest());
  const HANDLE printer = Sample().printer;
  std::uint8_t info[kUserSettingInfoBytes];
  FUZZ_CHECK(ReadUserSettingInfo(printer, info, kUserSettingInfoWhole) == 1);
  // Writing one section keeps the stored other one, whatever its stated length.
  std::uint8_t mine[kUserSettingInfoBytes];
  std::copy(std::begin(info), std::end(info), mine);
  FUZZ_CHECK(WriteUserSettingInfo(printer, mine, kUserSettingInfoSectionB) == 1);
  FUZZ_CHECK(ReadUserSettingInfo(printer, info, kUserSettingInfoWhole) == 1);
}

void FuzzFavourite(Parts& in) {
  const HANDLE printer = Sample().printer;
  const std::u16string subkey = FavoriteSubkey(1);
  WriteUserValue(kFavoriteKey, kFavoriteIndexValue, REG_BINARY, in.bytes());
  WriteUserValue(subkey.c_str(), u"DEVMODE", REG_BINARY, in.bytes());
  WriteUserValue(subkey.c_str(), u"Name", REG_SZ, in.bytes());
  WriteUserValue(subkey.c_str(), u"Comment", REG_SZ, in.bytes());
  WriteUserValue(subkey.c_str(), u"Flag", REG_DWORD, in.bytes());
  const std::u16string margins = FavoriteSubkey(1, u"PaperMargin");
  WriteUserValue(margins.c_str(), u"Num", REG_DWORD, in.bytes());
  WriteUserValue(margins.c_str(), u"9", REG_BINARY, in.bytes());

  std::array<std::uint16_t, 32> index{};
  (void)ReadFavoriteIndex(printer, index.data(), static_cast<int>(index.size()));
  std::vector<std::uint8_t> current(kSettingsBlockBytes);
  std::vector<std::uint8_t> record(kPrinterDataRecordBytes);
  FUZZ_CHECK(BuildDefaultSettings(Sample().model, current.data(), record.data(), pcl_fuzz::kPrinterName) == 1);
  std::vector<std::uint8_t> settings(kSettingsBlockBytes);
  std::array<WCHAR, 64> name;
  std::array<WCHAR, 256> comment;
  name.fill(u'#');
  comment.fill(u'#');
  DWORD flag = 0;
  if (ReadFavorite(printer, current.data(), record.data(), 1, settings.data(), name.data(),
                   static_cast<DWORD>(name.size()), comment.data(), static_cast<DWORD>(comment.size()), &flag, 16)) {
    FUZZ_CHECK(std::find(name.begin(), name.end(), u'\0') != name.end());
    FUZZ_CHECK(std::find(comment.begin(), comment.end(), u'\0') != comment.end());
  }
  const DWORD count = ReadFavoritePaperMarginCount(printer, 1);
  HKEY raw = nullptr;
  if (!OpenFavoritePaperMarginKey(printer, &raw, 1)) return;
  UniqueRegKey key(raw);
  for (DWORD i = 0; i < std::min<DWORD>(count, 4) + 1; ++i) {
    std::array<WCHAR, 256> value_name;
    std::int32_t margins_read[4];
    if (ReadMarginValueAt(printer, nullptr, key.get(), i, 1, value_name.data(), margins_read))
      FUZZ_CHECK(std::find(value_name.begin(), value_name.end(), u'\0') != value_name.end());
  }
}

void FuzzPaperMargins(Parts& in) {
  const HANDLE printer = Sample().printer;
  std::u16string machine_base;
  FUZZ_CHECK(ReadModelBasePath(Sample().model, 0, machine_base));
  std::vector<std::uint16_t> papers;
  for (int i = 0; i < 4 && !in.done(); ++i) {
    const std::uint8_t low = in.byte();
    const auto paper = static_cast<std::uint16_t>(low | (in.byte() << 8));
    papers.push_back(paper);
    const std::string digits = std::to_string(paper);
    const std::u16string name(digits.begin(), digits.end());
    WriteUserValue(kPaperMarginName, name.c_str(), REG_BINARY, in.bytes());
  }
  papers.push_back(9);
  for (const std::uint16_t paper : papers) {
    std::int32_t stored[4];
    const std::int16_t read = ReadPaperMarginHkcu(printer, machine_base.c_str(), paper, stored);
    FUZZ_CHECK(read == kMarginOk || read == kMarginReadFailed);
    std::int32_t caller[4];
    FUZZ_CHECK(LookupPaperMargins(printer, paper, caller, machine_base.c_str(), nullptr, 1, 1) == kMarginOk);
    // A value the user's store cannot read gives the built-in margins.
    if (read != kMarginOk)
      FUZZ_CHECK(std::all_of(std::begin(caller), std::end(caller), [](std::int32_t m) { return m == 46; }));
  }
}

void FuzzStamps(Parts& in) {
  const HANDLE printer = Sample().printer;
  ModelContext* model = Sample().model;
  std::vector<std::u16string> names;
  for (int i = 0; i < 4 && !in.done(); ++i) {
    names.push_back(pcl_fuzz::Utf16(in.bytes()));
    const DWORD type = in.byte() % 2 ? REG_BINARY : REG_SZ;
    WriteUserValue(u"Stamps", names.back().c_str(), type, in.bytes());
  }
  std::uint32_t count = 0;
  const int counted = CountStamps(printer, &count, model);
  FUZZ_CHECK(counted == kStampOk || counted == kStampEnumFailed);
  std::vector<WCHAR> list(1024, u'#');
  std::uint32_t size = static_cast<std::uint32_t>(list.size() * sizeof(WCHAR));
  std::uint32_t listed = 0;
  if (ListStampNames(printer, list.data(), &listed, &size, model) == kStampOk) {
    // The names, each terminated, and one more terminator.
    FUZZ_CHECK(size >= 2 && size <= list.size() * sizeof(WCHAR) && size % 2 == 0);
    FUZZ_CHECK(list[size / 2 - 1] == u'\0');
  }
  names.push_back(u"Draft");
  for (const std::u16string& name : names) {
    StampRecord record{};
    const bool read = ReadStamp(printer, name.c_str(), &record, 0, model) == kStampOk;
    if (read) FUZZ_CHECK(record.name[32] == u'\0' && record.text[64] == u'\0');
    // A stored stamp as read is the stamp stored under its name.
    if (read && StampExists(printer, name.c_str(), model) == kStampOk)
      FUZZ_CHECK(CompareStoredStamp(printer, &record, model) == kStampOk);
    (void)CanAddStamp(printer, name.c_str(), model);
  }
}

void FuzzTempFileRegister(Parts& in) {
  const std::uint8_t mark[] = {'k', 'e', 'e', 'p'};
  pcl_fuzz::WriteMachineFile(kUserFile, mark, sizeof mark);
  pcl_fuzz::WriteMachineFile(kOtherTempFile, mark, sizeof mark);
  HKEY raw = nullptr;
  FUZZ_CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, kDriverDataTempFileKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw,
                             nullptr) == ERROR_SUCCESS);
  UniqueRegKey key(raw);
  for (int i = 0; i < 4 && !in.done(); ++i) {
    const std::string digits = std::to_string(in.byte());
    const std::u16string name = std::u16string(kTempFileValuePrefix) + std::u16string(digits.begin(), digits.end());
    const std::span<const std::uint8_t> bytes = in.bytes();
    FUZZ_CHECK(RegSetValueExW(key.get(), name.c_str(), 0, REG_BINARY, bytes.data(),
                              static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS);
  }
  // Every window is gone, so that files old enough would be swept.
  TempFileWindowQueries gone;
  gone.is_window = [](HWND) -> BOOL { return FALSE; };
  gone.top_level = [](HWND window) { return window; };
  gone.instance = [](HWND) -> ULONG_PTR { return 0; };
  SetTempFileWindowQueries(&gone);
  CleanupDirectFaxTempFiles();
  SetTempFileWindowQueries(nullptr);
  // Only the driver's own temporary files are ever deleted.
  FUZZ_CHECK(MachineFileExists(kUserFile) && MachineFileExists(kOtherTempFile));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1 << 17) return 0;
  Sample();
  pcl_fuzz::ForgetUsers();
  pcl_fuzz::RemoveChunks(kNdevValue);
  pcl_fuzz::RemoveChunks(kTmbInfoValue);
  Parts in(std::span(data + 1, size - 1));
  switch (data[0] % 8) {
    case 0: FuzzSnapshotInPrinterData(in); break;
    case 1: FuzzSnapshotInRegistry(in); break;
    case 2: FuzzSnapshotFile(in); break;
    case 3: FuzzUserSettingInfo(in); break;
    case 4: FuzzFavourite(in); break;
    case 5: FuzzPaperMargins(in); break;
    case 6: FuzzStamps(in); break;
    case 7: FuzzTempFileRegister(in); break;
  }
  return 0;
}
