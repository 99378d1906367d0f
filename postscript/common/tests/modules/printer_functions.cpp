// A printer-function module for the common library's tests: its
// OupmFunction supports function 1 for every printer type and function
// 1001 for printer type 9007, answers each with a known value, and records
// every call it gets.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "vplat/windows.h"

namespace {

constexpr WORD kKnownPrinterType = 9007;
std::string g_calls;

bool Supported(DWORD id, WORD printer_type) { return id == 1 || (id == 1001 && printer_type == kKnownPrinterType); }

}  // namespace

VPLAT_EXPORT int WINAPI OupmFunction(DWORD function_id, WORD printer_type, LPVOID input, LPVOID output) {
  char line[48] = {};
  std::snprintf(line, sizeof line, "%u(%u);", static_cast<unsigned>(function_id), static_cast<unsigned>(printer_type));
  g_calls += line;
  switch (function_id) {
    case 0: {
      const DWORD yes = Supported(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(input)), printer_type) ? 1 : 0;
      std::memcpy(output, &yes, sizeof yes);
      return 1;
    }
    case 1: {
      const WORD type = kKnownPrinterType;
      std::memcpy(output, &type, sizeof type);
      return 1;
    }
    case 1001: {
      const DWORD bits = 0x33A70;
      std::memcpy(output, &bits, sizeof bits);
      return 1;
    }
    default:
      return 0;
  }
}

// The calls so far, as "id(type);" one after the other.
VPLAT_EXPORT const char* RecordedPrinterFunctionCalls() { return g_calls.c_str(); }
