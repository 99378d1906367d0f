// A printer-function module for tamsui's tests, installed as tamsfr.kpl in
// place of the real one and carrying the same strings. It knows the sample
// model (type 9007) and answers what the real model table leaves out: the
// user-size feature "PageSize" (600) and its custom size option (601), the
// tray code (4) and a password rule of its own (1004). Machine facts steer
// it:
//   tamsuitest.refuse    function ids it says it does not support ("103,101")
//   tamsuitest.caps      the capability bits of 1001 (default 0x33A70)
//   tamsuitest.archive   the archive support of 103 (default 1)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

constexpr WORD kModelType = 9007;
constexpr DWORD kKnown[] = {1, 4, 102, 103, 105, 400, 450, 600, 601, 1001, 1004};

std::string Fact(const char* name) { return vplat::machine_fact(name).value_or(""); }

bool Refused(DWORD id) {
  const std::string list = "," + Fact("tamsuitest.refuse") + ",";
  return list.find("," + std::to_string(id) + ",") != std::string::npos;
}

bool Supported(DWORD id, WORD type) {
  if (id == 1) return true;
  if (type != kModelType || Refused(id)) return false;
  for (DWORD known : kKnown)
    if (known == id) return true;
  return false;
}

// The model's own field rules: passwords of at most 8 characters.
struct FieldRule {
  std::uint16_t id, reserved;
  std::uint32_t flags, reserved2;
  std::uint16_t minimum, maximum;
};
constexpr FieldRule kModelRules[] = {{10208, 0, 0x3, 0, 4, 8}, {0, 0, 0, 0, 0, 0}};

template <typename T>
void Put(LPVOID output, T value) {
  if (output) std::memcpy(output, &value, sizeof value);
}

DWORD Number(const char* fact, DWORD fallback) {
  const std::string text = Fact(fact);
  return text.empty() ? fallback : static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 0));
}

}  // namespace

VPLAT_EXPORT int WINAPI OupmFunction(DWORD function_id, WORD printer_type, LPVOID input, LPVOID output) {
  switch (function_id) {
    case 0:
      Put<DWORD>(output, Supported(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(input)), printer_type) ? 1 : 0);
      return 1;
    case 1:
      Put<WORD>(output, input && std::strcmp(static_cast<const char*>(input), "Laser Printer 7400qe") == 0 ? kModelType : 0);
      return 1;
    case 4: Put<WORD>(output, 2); return 1;
    case 102: Put<WORD>(output, 3); return 1;
    case 103: Put<WORD>(output, static_cast<WORD>(Number("tamsuitest.archive", 1))); return 1;
    case 105: Put<WORD>(output, 4); return 1;
    case 400: std::memcpy(output, "Option2", 8); return 1;
    case 450: Put<DWORD>(output, 0); return 1;
    case 600: std::memcpy(output, "PageSize", 9); return 1;
    case 601:
      Put<DWORD>(output, input && std::strcmp(static_cast<const char*>(input), "CustomPageSize") == 0 ? 1 : 0);
      return 1;
    case 1001: Put<DWORD>(output, Number("tamsuitest.caps", 0x33A70)); return 1;
    case 1004: Put<const FieldRule*>(output, kModelRules); return 1;
    default: return 0;
  }
}
