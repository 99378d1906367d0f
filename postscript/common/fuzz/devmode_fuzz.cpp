// Fuzz entry point of the readers of a caller's private DEVMODE part, of
// printer-data values and of the administrator's configuration: the
// conversion from older layouts, the merge, the search in a full DEVMODE and
// every keyword read, the stored form of a secret and the job-accounting
// multi-string, the lines of a configuration section, and the host's PPD
// (its product name) and binary PPD cache, and the packed job information
// the rendering plug-in receives. The first byte picks the
// reader; the rest is its input, in a buffer of its own size so that the
// sanitizer sees any read past it. A broken rule stops the run. The module
// is started once for the run, in a machine of its own, as a plug-in's DLL
// entry starts it: its heap holds the job information's items and the
// configuration's entries.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pscommon/devmode/config_overrides.h"
#include "pscommon/devmode/devmode_keywords.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/job/job_info.h"
#include "hostdata/bpd_cache.h"
#include "pscommon/printerdata/job_account_info.h"
#include "pscommon/module/module.h"
#include "pscommon/printerdata/stored_secret.h"
#include "temp_machine.h"
#include "vplat/windows.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void StartModuleOnce() {
  static const bool started = [] {
    static vplat::testing::TempMachine machine;
    if (!pscommon::InitializeModule(GetModuleHandleW(nullptr))) return false;
    // Shut down at exit as the DLL's detach would, its heap with it, before
    // the machine goes.
    return std::atexit([] { pscommon::TerminateModule(); }) == 0;
  }();
  Check(started);
}

void FuzzPart(const std::vector<std::uint8_t>& input) {
  std::array<std::uint8_t, 200> defaults{};
  Check(pscommon::InitPrivateDevmode(defaults));
  // Whatever the input, the output is a current part afterwards.
  std::array<std::uint8_t, 200> output = defaults;
  Check(pscommon::ConvertPrivateDevmode(output, input));
  Check(pscommon::IsCurrentPrivateDevmode(output));
  std::array<std::uint8_t, 200> merged = defaults;
  Check(pscommon::MergePrivateDevmode(merged, input) || input.empty());
  Check(pscommon::IsCurrentPrivateDevmode(merged));
  for (const auto& row : pscommon::DevmodeKeywords()) {
    std::array<std::uint8_t, 64> value{};
    (void)pscommon::GetDevmodeValue(input, row.keyword, nullptr, value.data(), value.size());
  }
}

void FuzzDevmode(std::vector<std::uint8_t> input) {
  const auto part = pscommon::FindPrivateDevmode(input);
  if (part.empty()) return;
  Check(part.data() >= input.data() && part.data() + part.size() <= input.data() + input.size());
  Check(pscommon::IsCurrentPrivateDevmode(part));
}

void FuzzStored(const std::vector<std::uint8_t>& input) {
  std::vector<char16_t> stored(input.size() / 2);
  if (!stored.empty()) std::memcpy(stored.data(), input.data(), stored.size() * 2);
  std::array<char16_t, 300> text{};
  if (pscommon::UnwrapSecret(stored, text)) {
    // A text read back stores again and reads back to itself.
    std::array<char16_t, pscommon::WrappedSecretLength(300)> again{};
    std::array<char16_t, 300> back{};
    if (pscommon::WrapSecret(text.data(), again)) {
      Check(pscommon::UnwrapSecret(again, back));
      Check(std::u16string_view(back.data()) == std::u16string_view(text.data()));
    }
  }
  pscommon::JobAccountInfo record = pscommon::DefaultJobAccountInfo();
  pscommon::ParseJobAccountInfo(stored, record);
  Check(record.user_id[32] == 0 && record.password[16] == 0 && record.popup_charge_password[16] == 0);
}

void FuzzConfig(std::vector<std::uint8_t> input) {
  input.push_back(0);
  input.push_back(0);
  const auto config = pscommon::ConfigOverrides::FromSection(reinterpret_cast<const char*>(input.data()));
  const pscommon::StringList& keywords = config->GetKeywords();
  for (int i = 0; i < keywords.Count(); ++i) {
    const pscommon::ConfigEntry* entry = config->Find(keywords.At(i));
    if (entry) Check(static_cast<std::uint32_t>(entry->display) <= 3);
  }
}

void FuzzCache(const std::vector<std::uint8_t>& input) {
  const pscommon::BpdCache cache(input);
  if (!cache.Valid()) return;
  for (std::uint32_t i = 0; i < cache.FeatureCount() && i < 64; ++i) {
    std::uint32_t position = 0;
    std::size_t feature = 0;
    Check(cache.Feature(pscommon::KeywordOrIndex(i), position, feature) && position == i);
    for (DWORD o = 0; o < 4; ++o) {
      std::size_t option = 0;
      if (!cache.Option(feature, pscommon::KeywordOrIndex(o), option)) continue;
      const std::int32_t display = cache.DisplayName(option);
      if (display >= 0) (void)cache.Utf16(static_cast<std::uint32_t>(display));
    }
  }
  (void)cache.ResourceModule();
}

void FuzzPpd(const std::vector<std::uint8_t>& input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  std::string_view name;
  if (pscommon::ProductNameOfPpd(text, name))
    Check(name.data() >= text.data() && name.data() + name.size() <= text.data() + text.size());
}

void FuzzJobInfo(const std::vector<std::uint8_t>& input) {
  pscommon::JobInfo info;
  if (!info.Unpack(input)) return;
  std::vector<std::uint8_t> packed(info.GetPackedSize());
  Check(info.Pack(packed) == packed.size());
  pscommon::JobInfo again;
  Check(again.Unpack(packed));
  Check(again.GetPackedSize() == packed.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  StartModuleOnce();
  const std::vector<std::uint8_t> input(data + 1, data + size);
  switch (data[0] % 7) {
    case 0: FuzzPart(input); break;
    case 1: FuzzDevmode(input); break;
    case 2: FuzzStored(input); break;
    case 3: FuzzConfig(input); break;
    case 4: FuzzCache(input); break;
    case 5: FuzzPpd(input); break;
    default: FuzzJobInfo(input); break;
  }
  return 0;
}
