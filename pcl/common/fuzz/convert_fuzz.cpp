// Fuzz entry point of the settings conversions, which read DEVMODEs and
// stored records of any version: the first byte picks the reader, the rest
// is a source DEVMODE or a stored PrinterDataRecord. A run takes place on a
// machine with the sample model installed and one printer of it, made once.
// A result or shape that breaks the conversion's rules stops the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/devmode/devmode_convert.h"
#include "pclcommon/devmode/record_convert.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace {

constexpr const WCHAR* kPrinterName = u"Fuzz Printer";

void CheckAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "convert fuzz: check at line %d failed\n", line);
  std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

std::u16string InDriverDirectory(std::u16string_view name) {
  return std::u16string(vplat::kDriverDirectory) + u"\\" + std::u16string(name);
}

void Install(const char* built, std::u16string_view name) {
  Check(vplat::install_module(built, InDriverDirectory(name)));
}

// The machine, the printer and its model database, made on first use.
ModelContext* Model() {
  static ModelContext* model = [] {
    if (!vplat::machine_is_open()) {
      std::string dir = (std::filesystem::temp_directory_path() / "pcl-convert-fuzz-XXXXXX").string();
      Check(::mkdtemp(dir.data()) != nullptr);
      Check(vplat::open_machine(dir));
    }
    Install(PCL_TEST_HOST, u"vorlui.dll");
    HMODULE host = LoadLibraryW(InDriverDirectory(u"vorlui.dll").c_str());
    Check(host != nullptr);
    InitModulePaths(host, nullptr);
    Install(PCL_TEST_VORLRES, u"vorlres.vrs");
    Install(PCL_TEST_VORLDATA, u"vorldata.dll");
    Check(LoadDataAccessLibrary(host) == 1);
    Install(VORL_MODEL_DIR "/VORLC35.DDD", u"VORLC35.DDD");
    Install(VORL_MODEL_DIR "/VORLBASE.DDD", u"VORLBASE.DDD");
    // The driver's rendering module only has to be there.
    const auto gfx = vplat::map_path(InDriverDirectory(u"vorlgfx.dll"));
    Check(gfx.has_value());
    std::ofstream(*gfx) << "placeholder\n";
    DRIVER_INFO_2W driver{3, const_cast<LPWSTR>(u"KV-C3550 PCL6"), const_cast<LPWSTR>(u"Windows x64"),
                          const_cast<LPWSTR>(u"vorlgfx.dll"), const_cast<LPWSTR>(u"VORLC35.DDD"),
                          const_cast<LPWSTR>(u"vorlui.dll")};
    Check(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
    std::u16string name(kPrinterName);
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    info.pDriverName = const_cast<LPWSTR>(u"KV-C3550 PCL6");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    Check(printer != nullptr);
    ModelContext* opened = OpenModelDatabase(printer);
    Check(opened != nullptr);
    ClosePrinter(printer);
    return opened;
  }();
  return model;
}

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void FuzzDevmode(std::span<const std::uint8_t> source) {
  std::vector<std::uint8_t> block(kSettingsBlockBytes, 0xEE);
  const int result = ConvertDevmodeToCurrent(source, block.data(), kPrinterName, Model());
  // The defaults of the sample model can always be built.
  Check(result == kConvertedFromOlder || result == kCopiedUnchanged || result == kDefaultsWritten);
  // Whatever came in, the DEVMODE handed out has today's shape.
  Check(U16(block, 68) == kDevmodePublicSize && U16(block, 70) == kDevmodeDriverExtra);
  Check(U16(block, 222) == kDrvVersion);
}

void FuzzRecord(std::span<const std::uint8_t> source) {
  std::vector<std::uint8_t> record(kPrinterDataRecordBytes, 0xEE);
  const int result = ConvertRecordToCurrent(source, record.data(), Model());
  Check(result == kConvertedFromOlder || result == kCopiedUnchanged || result == kDefaultsWritten);
  Check(U16(record, 4) == kRecordVersion2);
  if (result != kCopiedUnchanged) Check(U16(record, 0) == kPrinterDataRecordBytes && U16(record, 2) == kRecordVersion1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  switch (data[0] % 2) {
    case 0:
      FuzzDevmode(input);
      break;
    default:
      FuzzRecord(input);
      break;
  }
  return 0;
}
