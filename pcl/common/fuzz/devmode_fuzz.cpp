// Fuzz entry point of the merge of a caller's DEVMODE: the input's first byte
// picks the validation operation, the rest is the DEVMODE as the caller gives
// it, merged into the sample model's default settings. The machine (vorldata,
// the sample model and a host module in its driver directory) is set up once.
// A broken rule stops the run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::u16string InDriverDirectory(std::u16string_view name) {
  return std::u16string(vplat::kDriverDirectory) + u"\\" + std::u16string(name);
}

struct Sample {
  ModelContext* model = nullptr;
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kSettingsBlockBytes);
  std::vector<std::uint8_t> record = std::vector<std::uint8_t>(kPrinterDataRecordBytes);
};

const Sample& SetUpOnce() {
  static const Sample sample = [] {
    Sample s;
    std::string dir = (std::filesystem::temp_directory_path() / "pcl-devmode-fuzz-XXXXXX").string();
    Check(::mkdtemp(dir.data()) != nullptr);
    Check(vplat::open_machine(dir));
    Check(vplat::install_module(DEVMODE_FUZZ_VORLDATA, InDriverDirectory(u"vorldata.dll")));
    Check(vplat::install_module(DEVMODE_FUZZ_VORLRES, InDriverDirectory(u"vorlres.vrs")));
    Check(vplat::install_module(DEVMODE_FUZZ_MODEL_DIR "/VORLC35.DDD", InDriverDirectory(u"VORLC35.DDD")));
    Check(vplat::install_module(DEVMODE_FUZZ_MODEL_DIR "/VORLBASE.DDD", InDriverDirectory(u"VORLBASE.DDD")));
    Check(vplat::install_module(DEVMODE_FUZZ_HOST, InDriverDirectory(u"vorlui.dll")));
    HMODULE host = LoadLibraryW(InDriverDirectory(u"vorlui.dll").c_str());
    Check(host != nullptr);
    InitModulePaths(host, nullptr);
    Check(LoadDataAccessLibrary(host) == 1);
    s.model = OpenModelDatabaseFile(InDriverDirectory(u"VORLC35.DDD").c_str());
    Check(s.model != nullptr);
    Check(BuildDefaultSettings(s.model, s.block.data(), s.record.data(), u"Fuzz") == 1);
    return s;
  }();
  return sample;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Sample& s = SetUpOnce();
  const std::uint16_t operation = (data[0] & 1) ? 16 : 2;
  // The caller's bytes in a block of exactly their size, so that a read past
  // them is caught.
  std::vector<std::uint8_t> devmode(data + 1, data + size);
  std::vector<std::uint8_t> block = s.block;
  std::vector<std::uint8_t> record = s.record;
  const int merged = MergeDevmodeSettings(s.model, block.data(), devmode.empty() ? nullptr : devmode.data(),
                                          devmode.size(), record.data(), nullptr, operation);
  Check(merged == 0 || merged == 1);
  // A DEVMODE that states more bytes than it has is refused untouched.
  if (devmode.size() >= 72) {
    const std::size_t stated = std::size_t{devmode[68]} + (std::size_t{devmode[69]} << 8) + devmode[70] +
                               (std::size_t{devmode[71]} << 8);
    if (stated > devmode.size()) Check(merged == 0 && block == s.block);
  } else if (!devmode.empty()) {
    Check(merged == 0 && block == s.block);
  }
  Check(record == s.record);
  const int query = CheckQueryPrintValues(devmode.data(), devmode.size());
  Check(query == 0 || query == 1);
  return 0;
}
