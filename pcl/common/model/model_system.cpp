// The reader's system services, over the platform's calls.
#include "model/model_system.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "drivershared/handles.h"
#include "vplat/windows.h"

namespace model_system {

// Converts in two calls: the first measures, the second fills. The length is passed explicitly, so
// the input needs no terminator and none is counted. Empty input succeeds before any call, since
// MultiByteToWideChar treats a length of 0 as an error.
bool AnsiToWide(const std::uint8_t* ansi, std::size_t n, std::u16string& out) {
  out.clear();
  if (n == 0) return true;
  // The call takes an int, where a larger size would turn into another number, and -1 would mean a
  // terminated string.
  if (n > static_cast<std::size_t>(INT_MAX)) return false;
  const auto* in = reinterpret_cast<LPCSTR>(ansi);
  int chars = MultiByteToWideChar(CP_ACP, 0, in, static_cast<int>(n), nullptr, 0);
  if (chars <= 0) return false;
  out.resize(static_cast<std::size_t>(chars));
  chars = MultiByteToWideChar(CP_ACP, 0, in, static_cast<int>(n), out.data(), chars);
  if (chars <= 0) return false;
  out.resize(static_cast<std::size_t>(chars));
  return true;
}

// The outputs are cleared first and the length is set last, so every failure leaves a null buffer
// and length 0.
PclStatus ReadWholeFile(const WCHAR* path, std::unique_ptr<std::uint8_t[]>& bytes, std::uint32_t& length) {
  bytes.reset();
  length = 0;
  const UniqueHandle file(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, unlike the mapping and the view
  // below.
  if (file.get() == INVALID_HANDLE_VALUE) return kPclBadArgument;
  DWORD high = 0;
  const DWORD size = GetFileSize(file.get(), &high);
  // 0xFFFFFFFF can also be the low half of a real size, so the last error decides. A nonzero high
  // half means 4 GiB or more, which the 32-bit length cannot hold.
  if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) return kPclBadArgument;
  // An empty file cannot be mapped, and holds no model either: it is a
  // damaged one.
  if (size == 0) {
    // No call has failed here, so the error code has to be set by hand for a caller that asks for
    // it.
    SetLastError(ERROR_FILE_CORRUPT);
    return kPclBadArgument;
  }
  const UniqueHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return kPclBadArgument;
  const UniqueMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return kPclBadArgument;
  bytes.reset(new (std::nothrow) std::uint8_t[size]);
  if (!bytes) return kPclOutOfMemory;
  std::memcpy(bytes.get(), view.get(), size);
  length = size;
  return kPclOk;
}

bool ReadFileStamp(const WCHAR* path, FileStamp& out) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  // Each high half is widened before the shift: high 1 and low 5 give 4294967301.
  out.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  out.write_time =
      (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  return true;
}

HMODULE LoadResourceModule(const WCHAR* path) {
  // Loaded for its resources: no code of it runs.
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

void FreeResourceModule(HMODULE module) {
  if (module) FreeLibrary(module);
}

int LoadModuleString(HMODULE module, UINT id, WCHAR* buffer, int max_chars) {
  return LoadStringW(module, id, buffer, max_chars);
}

namespace {

// A text of the printer's driver information at `level` (2 or 3), picked by
// `field` from the record; false when it cannot be read or is empty.
template <typename Info>
bool DriverInfoText(HANDLE printer, DWORD level, LPWSTR Info::*field, std::u16string& out) {
  out.clear();
  DWORD needed = 0;
  // The call without a buffer is meant to fail and state the size; success or another error means
  // there is no record.
  if (GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(Info))
    return false;
  std::vector<std::uint64_t> buffer;  // aligned for the record and its texts
  try {
    // Rounds up to whole 8-byte elements: 100 bytes take 13.
    buffer.resize((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto* info = reinterpret_cast<Info*>(buffer.data());
  if (!GetPrinterDriverW(printer, nullptr, level, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed) ||
      !(info->*field))
    return false;
  try {
    // The field points into the buffer, so the text is copied out before the buffer goes.
    out = info->*field;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return !out.empty();
}

}  // namespace

bool PrinterDataFilePath(HANDLE printer, std::u16string& out) {
  return DriverInfoText(printer, 2, &DRIVER_INFO_2W::pDataFile, out);
}

bool DriverHelpFilePath(HANDLE printer, std::u16string& out) {
  return DriverInfoText(printer, 3, &DRIVER_INFO_3W::pHelpFile, out);
}

}  // namespace model_system
