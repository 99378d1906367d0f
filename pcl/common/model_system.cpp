// The reader's system services. Until the platform's code-page, file,
// module and spooler calls are in place here, texts are taken as Latin-1 and
// no file, module or printer can be reached: the reader works on bytes it is
// given.
#include "model_system.h"

namespace model_system {

bool AnsiToWide(const std::uint8_t* ansi, std::size_t n, std::u16string& out) {
  out.assign(n, u'\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(ansi[i]);
  return true;
}

PclStatus ReadWholeFile(const WCHAR*, std::unique_ptr<std::uint8_t[]>&, std::uint32_t&) { return kPclBadArgument; }

HMODULE LoadResourceModule(const WCHAR*) { return nullptr; }

void FreeResourceModule(HMODULE) {}

int LoadModuleString(HMODULE, UINT, WCHAR*, int) { return 0; }

bool PrinterDataFilePath(HANDLE, std::u16string&) { return false; }

}  // namespace model_system
