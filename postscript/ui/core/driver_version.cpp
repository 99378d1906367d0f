#include "core/driver_version.h"

#include <string>
#include <vector>

#include "vplat/kernel/version.h"
#include "vplat/spooler.h"
#include "vplat/windows.h"

namespace tamsui {

bool GetDriverProductVersion(HANDLE printer, WCHAR* buffer, std::size_t capacity) {
  if (!printer || !buffer || capacity == 0) return false;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return false;
  std::vector<BYTE> info(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) return false;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
  if (!driver->pConfigFile) return false;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(driver->pConfigFile, &handle);
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(driver->pConfigFile, handle, size, block.data())) return false;
  WORD* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation),
                      &length) ||
      !translation || length < 2 * sizeof(WORD))
    return false;
  WCHAR path[64] = {};
  if (swprintf(path, 64, u"\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0], translation[1]) <= 0)
    return false;
  WCHAR* text = nullptr;
  if (!VerQueryValueW(block.data(), path, reinterpret_cast<LPVOID*>(&text), &length) || !text) return false;
  // The length counts characters and may or may not hold the terminator.
  std::size_t chars = 0;
  while (chars < length && text[chars] != 0) ++chars;
  if (chars + 1 > capacity) return false;
  std::char_traits<char16_t>::copy(buffer, text, chars);
  buffer[chars] = 0;
  return true;
}

}  // namespace tamsui
