// Fuzz entry point of the merge of a caller's DEVMODE: the input's first byte
// picks the validation operation, the rest is the DEVMODE as the caller gives
// it, merged into the sample model's default settings, on the common fuzz
// machine. A broken rule stops the run.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/settings/settings_records.h"

namespace {

// The sample model's default settings, made once.
struct Defaults {
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kSettingsBlockBytes);
  std::vector<std::uint8_t> record = std::vector<std::uint8_t>(kPrinterDataRecordBytes);
};

const Defaults& SampleDefaults() {
  static const Defaults defaults = [] {
    Defaults d;
    FUZZ_CHECK(BuildDefaultSettings(pcl_fuzz::Sample().model, d.block.data(), d.record.data(), u"Fuzz") == 1);
    return d;
  }();
  return defaults;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Defaults& s = SampleDefaults();
  const std::uint16_t operation = (data[0] & 1) ? 16 : 2;
  // The caller's bytes in a block of exactly their size, so that a read past
  // them is caught.
  std::vector<std::uint8_t> devmode(data + 1, data + size);
  std::vector<std::uint8_t> block = s.block;
  std::vector<std::uint8_t> record = s.record;
  const int merged = MergeDevmodeSettings(pcl_fuzz::Sample().model, block.data(),
                                          devmode.empty() ? nullptr : devmode.data(), devmode.size(), record.data(),
                                          nullptr, operation);
  FUZZ_CHECK(merged == 0 || merged == 1);
  // A DEVMODE that states more bytes than it has is refused untouched.
  if (devmode.size() >= 72) {
    const std::size_t stated = std::size_t{devmode[68]} + (std::size_t{devmode[69]} << 8) + devmode[70] +
                               (std::size_t{devmode[71]} << 8);
    if (stated > devmode.size()) FUZZ_CHECK(merged == 0 && block == s.block);
  } else if (!devmode.empty()) {
    FUZZ_CHECK(merged == 0 && block == s.block);
  }
  FUZZ_CHECK(record == s.record);
  const int query = CheckQueryPrintValues(devmode.data(), devmode.size());
  FUZZ_CHECK(query == 0 || query == 1);
  return 0;
}
