// Saving and loading the settings snapshot in a file, printer data or the
// user's registry.
#include "pclcommon/stores/settings_snapshot.h"

#include <cstring>
#include <string>
#include <vector>

#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/user_store.h"
#include "stores/store_hooks.h"
#include "stores/store_internal.h"

// Writes and reads a snapshot of the device settings, an opaque TMBINFO data block and an optional
// fax block. A given path selects a file; otherwise the store number selects printer data or the
// user's registry, where the snapshot is split over two values. Saving and loading must agree on
// the order of the parts: in a file the fax block comes last, while in the stores it follows the
// device block in the first value. The parse functions share one reader and must run in that
// order, since each continues where the previous one stopped.
static_assert(kSnapshotDeviceBlockBytes == kDeviceSettingsBlockBytes);

namespace {

using vbytes::ByteReader;
using vbytes::ByteWriter;

// All eight units are written, whatever they hold, so a tag takes 16 bytes and TagMatches consumes
// the same number.
void PutTag(ByteWriter& w, const char16_t (&tag)[8]) {
  for (char16_t c : tag) w.u16(static_cast<std::uint16_t>(c));
}

// Stops at the first difference and leaves the reader partway through the tag, so a caller cannot
// try another tag without seeking back.
bool TagMatches(ByteReader& in, const char16_t (&tag)[8]) {
  for (char16_t c : tag) {
    std::uint16_t v = 0;
    if (!in.u16(v) || v != static_cast<std::uint16_t>(c)) return false;
  }
  return true;
}

// "N_Dev": the NDEV header, the device block and the fax block.
std::vector<std::uint8_t> NdevBytes(const void* device_block, const void* fax, std::size_t fax_size) {
  ByteWriter w;
  PutTag(w, kNdevTag);
  w.u32(kSnapshotVersion).u32(kSnapshotDeviceBlockBytes).bytes(device_block, kSnapshotDeviceBlockBytes);
  // No length is written for the fax block; ParseSnapshotFaxBlock works it out from the bytes that
  // remain and the block's own entry count.
  if (fax) w.bytes(fax, fax_size);
  return w.take();
}

// "TMBInfo": the TMBINFO header and its data.
std::vector<std::uint8_t> TmbInfoBytes(const void* data, std::size_t size) {
  ByteWriter w;
  PutTag(w, kTmbInfoTag);
  // The size is written even when data is null, so a caller without data must pass 0 or the header
  // would announce bytes that do not follow.
  w.u32(static_cast<std::uint32_t>(size));
  if (data) w.bytes(data, size);
  return w.take();
}

bool WriteWholeFile(const WCHAR* path, const std::vector<std::uint8_t>& bytes) {
  // The file was made by the driver before; it is not created here.
  UniqueHandle file(
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || file.get() == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as failure, although the old content is already gone by then.
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool ReadWholeFile(const WCHAR* path, std::vector<std::uint8_t>& out) {
  UniqueHandle file(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || file.get() == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // The cap keeps the size within the DWORD that ReadFile takes.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFFF) return false;
  try {
    // A failed allocation is turned into an ordinary false, so no exception leaves the function.
    out.assign(static_cast<std::size_t>(size.QuadPart), 0);
  } catch (...) {
    return false;
  }
  DWORD got = 0;
  return ReadFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &got, nullptr) && got == out.size();
}

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The bytes of the two store values, as a blob each.
struct StoredParts {
  // Owns the blobs that the store readers allocate and frees them when the struct goes out of
  // scope.
  GlobalPtr<std::uint8_t> ndev;
  DWORD ndev_size = 0;
  GlobalPtr<std::uint8_t> tmb;
  DWORD tmb_size = 0;
};

bool ReadStoredParts(HANDLE printer, std::int32_t store, StoredParts& parts) {
  using Reader = int (*)(HANDLE, void**, DWORD*, const WCHAR*, const WCHAR*);
  // Stays null for an unknown store number, which then fails before anything is read.
  Reader read = nullptr;
  if (store == kSnapshotInPrinterData) read = ReadChunkedPrinterValue;
  if (store == kSnapshotInUserRegistry) read = ReadUserRegistryBlob;
  if (!read) return false;
  void* ndev = nullptr;
  const bool have_ndev = read(printer, &ndev, &parts.ndev_size, kNdevValue, kNdevSizeValue) != 0;
  // Ownership is taken before the result is checked, so a block handed out by a failing read is
  // released too.
  parts.ndev.reset(static_cast<std::uint8_t*>(ndev));
  if (!have_ndev) return false;
  void* tmb = nullptr;
  const bool have_tmb = read(printer, &tmb, &parts.tmb_size, kTmbInfoValue, kTmbInfoSizeValue) != 0;
  parts.tmb.reset(static_cast<std::uint8_t*>(tmb));
  return have_tmb;
}

}  // namespace

// Accepts only a file directly in the user's temp directory whose name is KVF, one to four hex
// digits and .TMP, the form GetTempFileNameW produces. Both saving and loading to a file depend on
// this check.
bool IsDriverSnapshotFile(const WCHAR* path) {
  if (!path || !*path) return false;
  WCHAR temp[MAX_PATH + 1] = {};
  const DWORD temp_length = GetTempPathW(MAX_PATH + 1, temp);
  // When the buffer is too small the call returns the needed length instead, so a larger result
  // means that temp holds no usable path.
  if (temp_length == 0 || temp_length > MAX_PATH) return false;
  WCHAR full[MAX_PATH + 1] = {};
  WCHAR* leaf = nullptr;
  // Resolves relative parts such as ".." before the comparison, so a path that leaves the temp
  // directory no longer matches it.
  const DWORD full_length = GetFullPathNameW(path, MAX_PATH + 1, full, &leaf);
  if (full_length == 0 || full_length > MAX_PATH || !leaf) return false;

  // The directory part keeps its trailing backslash, as the temp path does, so the two can be
  // compared whole.
  std::u16string_view dir(full, static_cast<std::size_t>(leaf - full));
  std::u16string_view temp_dir(temp, temp_length);
  if (!temp_dir.ends_with(u'\\')) return false;
  if (!EqualNoCase(dir, temp_dir)) return false;

  std::u16string_view name(leaf);
  // Allows 8 to 11 characters: KVF1.TMP has 8 and KVF1A2B.TMP has 11.
  if (name.size() < 3 + 1 + 4 || name.size() > 3 + 4 + 4) return false;
  if (!EqualNoCase(name.substr(0, 3), u"KVF")) return false;
  if (!EqualNoCase(name.substr(name.size() - 4), u".TMP")) return false;
  // Skips the prefix of 3 and leaves out the extension of 4: for 11 characters it checks the 4
  // from index 3.
  for (char16_t c : name.substr(3, name.size() - 7))
    if (!IsHexDigit(c)) return false;
  return true;
}

// Reads the NDEV header and the device block, and leaves the reader just behind them, where a fax
// block may follow. Newer versions than the current one are refused.
bool ParseSnapshotDeviceBlock(ByteReader& in, HANDLE printer, void* device_block) {
  std::uint32_t version = 0;
  std::uint32_t size = 0;
  if (!TagMatches(in, kNdevTag) || !in.u32(version) || !in.u32(size)) return false;
  if (version > kSnapshotVersion) return false;
  // The device block holds 3836 bytes; a larger stored size is refused.
  if (size > kSnapshotDeviceBlockBytes) return false;
  std::span<const std::uint8_t> stored;
  if (!in.bytes(size, stored)) return false;
  auto* block = static_cast<std::uint8_t*>(device_block);
  if (version < kSnapshotVersion) {
    // An older layout fills in what it lacks from the model's defaults,
    // which only a known printer can give.
    if (!printer || !ReadDefaultDeviceSettings(printer, block)) return false;
  }
  // Stored bytes go over the defaults, so order matters: an older block of 3000 bytes replaces the
  // first 3000 and keeps the defaults from there to 3836.
  if (size) std::memcpy(block, stored.data(), size);
  // The copy may have brought in an older version number at the start of the block, so the current
  // one is written last.
  vbytes::store_u16(block, static_cast<std::uint16_t>(kSnapshotVersion));
  return true;
}

// Returns a copy in global memory that the caller owns. A stored size of zero is valid and gives
// true with null data, so success alone does not mean there is data.
bool ParseSnapshotTmbInfo(ByteReader& in, GlobalPtr<std::uint8_t>& data, std::int32_t& size) {
  data.reset();
  size = 0;
  std::uint32_t stored = 0;
  if (!TagMatches(in, kTmbInfoTag) || !in.u32(stored)) return false;
  // The size is handed back as a signed 32-bit number, so larger values are refused before the
  // conversion.
  if (stored > 0x7FFFFFFF) return false;
  std::span<const std::uint8_t> bytes;
  if (!in.bytes(stored, bytes)) return false;
  if (stored == 0) return true;
  GlobalPtr<std::uint8_t> copy = GlobalAllocZeroed<std::uint8_t>(stored);
  if (!copy) return false;
  std::memcpy(copy.get(), bytes.data(), stored);
  data = std::move(copy);
  size = static_cast<std::int32_t>(stored);
  return true;
}

// Takes everything from the current position to the end as the fax block, so it has to be the last
// part.
bool ParseSnapshotFaxBlock(ByteReader& in, GlobalPtr<std::uint8_t>& block) {
  block.reset();
  const std::size_t start = in.pos();
  std::uint16_t count = 0;
  if (!TagMatches(in, kFaxListTag) || !in.u16(count)) return false;
  // The remainder must match the header plus count entries exactly; missing bytes and extra bytes
  // both fail.
  if (in.size() - start != kFaxListHeaderBytes + kFaxListEntryBytes * count) return false;
  const std::size_t total = in.size() - start;
  GlobalPtr<std::uint8_t> copy = GlobalAllocZeroed<std::uint8_t>(total);
  // Seeks back to the start because the returned block includes its tag and count, not just the
  // entries.
  if (!copy || !in.seek(start) || !in.copy(copy.get(), total)) return false;
  block = std::move(copy);
  return true;
}

// Returns 1 only when all parts were written. A path takes precedence, and the printer and store
// are then ignored.
int SaveSettingsSnapshot(HANDLE printer, const WCHAR* path, std::int32_t store, const void* fax_block,
                         std::int16_t fax_size, const void* device_block, const void* tmb_data,
                         std::int32_t tmb_size) {
  if (!device_block) return 0;
  // Sizes are signed, so zero and negative values are refused before the casts below could turn
  // them into huge lengths.
  if (tmb_data && tmb_size <= 0) return 0;
  if (fax_block && fax_size <= 0) return 0;
  const std::size_t fax_bytes = fax_block ? static_cast<std::size_t>(fax_size) : 0;
  const std::size_t tmb_bytes = tmb_data ? static_cast<std::size_t>(tmb_size) : 0;
  if (path) {
    if (!IsDriverSnapshotFile(path)) return 0;
    ByteWriter w;
    PutTag(w, kNdevTag);
    w.u32(kSnapshotVersion).u32(kSnapshotDeviceBlockBytes).bytes(device_block, kSnapshotDeviceBlockBytes);
    PutTag(w, kTmbInfoTag);
    w.u32(static_cast<std::uint32_t>(tmb_bytes));
    if (tmb_data) w.bytes(tmb_data, tmb_bytes);
    if (fax_block) w.bytes(fax_block, fax_bytes);
    return WriteWholeFile(path, w.buffer()) ? 1 : 0;
  }
  if (!printer) return 0;
  const std::vector<std::uint8_t> ndev = NdevBytes(device_block, fax_block, fax_bytes);
  const std::vector<std::uint8_t> tmb = TmbInfoBytes(tmb_data, tmb_bytes);
  // The TMBInfo value is written only after the N_Dev value succeeds, and loading needs both.
  if (store == kSnapshotInPrinterData)
    return WriteChunkedPrinterValue(printer, ndev.data(), static_cast<DWORD>(ndev.size()), kNdevValue,
                                    kNdevSizeValue) &&
                   WriteChunkedPrinterValue(printer, tmb.data(), static_cast<DWORD>(tmb.size()), kTmbInfoValue,
                                            kTmbInfoSizeValue)
               ? 1
               : 0;
  if (store == kSnapshotInUserRegistry)
    return WriteUserRegistryBlob(printer, ndev.data(), static_cast<DWORD>(ndev.size()), kNdevValue,
                                 kNdevSizeValue) &&
                   WriteUserRegistryBlob(printer, tmb.data(), static_cast<DWORD>(tmb.size()), kTmbInfoValue,
                                         kTmbInfoSizeValue)
               ? 1
               : 0;
  return 0;
}

// Fax and TMBINFO results go to the caller as global memory only on success. The device block is
// filled as soon as its part parses, so it may have changed even when 0 is returned.
int LoadSettingsSnapshot(HANDLE printer, const WCHAR* path, std::int32_t store, void** fax_block,
                         void* device_block, void** tmb_data, std::int32_t* tmb_size) {
  if (fax_block) *fax_block = nullptr;
  if (tmb_data) *tmb_data = nullptr;
  if (tmb_size) *tmb_size = 0;
  // A caller that asks for the data must also take its size.
  if (!device_block || (tmb_data && !tmb_size)) return 0;

  GlobalPtr<std::uint8_t> fax;
  GlobalPtr<std::uint8_t> tmb;
  std::int32_t tmb_length = 0;
  if (path) {
    std::vector<std::uint8_t> bytes;
    if (!IsDriverSnapshotFile(path) || !ReadWholeFile(path, bytes)) return 0;
    ByteReader in(bytes);
    // A file names no printer: only the current layout is taken.
    if (!ParseSnapshotDeviceBlock(in, nullptr, device_block) || !ParseSnapshotTmbInfo(in, tmb, tmb_length))
      return 0;
    // A snapshot without a fax block is valid and leaves the result null. A caller that passes no
    // fax pointer skips this part unparsed.
    if (fax_block && !in.at_end() && !ParseSnapshotFaxBlock(in, fax)) return 0;
  } else {
    if (!printer) return 0;
    StoredParts parts;
    if (!ReadStoredParts(printer, store, parts)) return 0;
    ByteReader ndev(parts.ndev.get(), parts.ndev_size);
    ByteReader tmb_in(parts.tmb.get(), parts.tmb_size);
    if (!ParseSnapshotDeviceBlock(ndev, printer, device_block) || !ParseSnapshotTmbInfo(tmb_in, tmb, tmb_length))
      return 0;
    if (fax_block && !ndev.at_end() && !ParseSnapshotFaxBlock(ndev, fax)) return 0;
  }
  if (fax_block) *fax_block = fax.release();
  if (tmb_data) {
    *tmb_data = tmb.release();
    *tmb_size = tmb_length;
  }
  return 1;
}

// Has the installed hook build a whole settings block for the printer's model, then copies out
// only the device part that follows the leading driver devmode bytes. The caller's block is
// untouched on failure.
int ReadDefaultDeviceSettings(HANDLE printer, void* device_block) {
  if (!printer || !device_block) return 0;
  const StoreHooks& hooks = GetStoreHooks();
  if (!hooks.build_default_settings) return 0;
  UniqueModelContext model(OpenModelDatabase(printer));
  if (!model) return 0;
  GlobalPtr<std::uint8_t> block(static_cast<std::uint8_t*>(AllocSettingsBlock(kRecordKindSettingsBlock)));
  if (!block) return 0;
  if (!hooks.build_default_settings(model.get(), block.get(), nullptr, kDefaultSettingsPrinterName)) return 0;
  std::memcpy(device_block, block.get() + kDriverDevmodeBytes, kDeviceSettingsBlockBytes);
  return 1;
}
