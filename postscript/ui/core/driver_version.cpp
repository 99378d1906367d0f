/*
 * Finds the product version of a printer's driver by reading the version resource of the driver's
 * configuration file, using the first language and code page listed there to locate the string.
 */
#include "core/driver_version.h"

#include <string>
#include <vector>

#include "pscommon/printerdata/printer_values.h"
#include "vplat/kernel/version.h"
#include "vplat/spooler.h"
#include "vplat/windows.h"

namespace tamsui {

bool GetDriverProductVersion(HANDLE printer, WCHAR* buffer, std::size_t capacity) {
  if (!printer || !buffer || capacity == 0) return false;
  const auto info = pscommon::QueryPrinterDriverInfo(printer, 2, sizeof(DRIVER_INFO_2W));
  const auto* driver = pscommon::InfoRecord<DRIVER_INFO_2W>(info);
  if (!driver || !driver->pConfigFile) return false;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(driver->pConfigFile, &handle);
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(driver->pConfigFile, handle, size, block.data())) return false;
  WORD* translation = nullptr;
  UINT length = 0;
  // The returned pointers lead into the block, so it must outlive their use; at least two words
  // are needed for one language and code page pair.
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation),
                      &length) ||
      !translation || length < 2 * sizeof(WORD))
    return false;
  WCHAR path[64] = {};
  // The pair 0x0409 and 0x04b0, for example, gives the key 040904b0.
  if (swprintf(path, 64, u"\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0], translation[1]) <= 0)
    return false;
  WCHAR* text = nullptr;
  if (!VerQueryValueW(block.data(), path, reinterpret_cast<LPVOID*>(&text), &length) || !text) return false;
  // The length counts characters and may or may not hold the terminator.
  std::size_t chars = 0;
  while (chars < length && text[chars] != 0) ++chars;
  // One place is kept for the terminator; a version that does not fit is refused whole, with the
  // buffer untouched.
  if (chars + 1 > capacity) return false;
  std::char_traits<char16_t>::copy(buffer, text, chars);
  buffer[chars] = 0;
  return true;
}

}  // namespace tamsui
