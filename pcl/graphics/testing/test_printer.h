// A printer for tests and benchmarks of the byte path: a driver of dummy
// files and one printer on the port FILE:, added to the open machine.
#pragma once

#include <fstream>
#include <string>

#include "vplat/machine.h"
#include "vplat/windows.h"

namespace vorlgfx::testing {

// True when the driver and the printer were added.
inline bool AddTestPrinter(const std::u16string& printer) {
  const std::u16string dir(vplat::kDriverDirectory);
  for (const char16_t* f : {u"\\vorlgfx.dll", u"\\vorlui.dll", u"\\VORLC35.DDD"})
    std::ofstream(*vplat::map_path(dir + f)) << "MZ";
  std::u16string name = u"Vorl Test Driver", env = u"Windows x64", gfx = u"vorlgfx.dll", ui = u"vorlui.dll",
                 data = u"VORLC35.DDD", raw = u"RAW", deps(1, u'\0');
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = name.data();
  di.pEnvironment = env.data();
  di.pDriverPath = gfx.data();
  di.pDataFile = data.data();
  di.pConfigFile = ui.data();
  di.pDependentFiles = deps.data();
  di.pDefaultDataType = raw.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) return false;
  std::u16string printer_name = printer, port = u"FILE:", processor = u"winprint";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = printer_name.data();
  pi.pPortName = port.data();
  pi.pDriverName = name.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = raw.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) return false;
  ClosePrinter(h);
  return true;
}

}  // namespace vorlgfx::testing
