// The system services the model database reader takes from the platform:
// code-page conversion, reading a file whole, resource modules and their
// string resources, and the printer driver's data file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pclcommon/base/pcl_status.h"
#include "vplat/types.h"

namespace model_system {

// ANSI text in the system code page to UTF-16 (no terminator added); false
// when it cannot be converted.
[[nodiscard]] bool AnsiToWide(const std::uint8_t* ansi, std::size_t n, std::u16string& out);

// Reads the whole file at a Windows path: opened for reading with shared read
// access and mapped read-only, copied, unmapped. 1 when the file cannot be
// opened, sized or mapped, 4 when the copy cannot be allocated.
[[nodiscard]] PclStatus ReadWholeFile(const WCHAR* path, std::unique_ptr<std::uint8_t[]>& bytes, std::uint32_t& length);

// A file's size and last write time, which change when it is written.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t write_time = 0;
  bool operator==(const FileStamp&) const = default;
};
// False when the file's attributes cannot be read.
[[nodiscard]] bool ReadFileStamp(const WCHAR* path, FileStamp& out);

// Loads a resource module for its resources only (no code of it runs); null
// when it cannot be loaded.
[[nodiscard]] HMODULE LoadResourceModule(const WCHAR* path);
void FreeResourceModule(HMODULE module);
// LoadStringW: the characters copied into `buffer` (at most max_chars - 1 and
// a terminator); 0 for a missing string.
[[nodiscard]] int LoadModuleString(HMODULE module, UINT id, WCHAR* buffer, int max_chars);

// pDataFile of the printer's driver (DRIVER_INFO_2); false on failure.
[[nodiscard]] bool PrinterDataFilePath(HANDLE printer, std::u16string& out);
// pHelpFile of the printer's driver (DRIVER_INFO_3); false on failure.
[[nodiscard]] bool DriverHelpFilePath(HANDLE printer, std::u16string& out);

}  // namespace model_system
