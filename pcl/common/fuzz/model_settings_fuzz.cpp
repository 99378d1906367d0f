// Fuzz entry point of the settings code fed with a model database: the input
// is a model file and its base file (a u32 little-endian length of the model
// file, its bytes, then the base file's bytes), as the model reader's own
// entry takes them. From them the default settings are built and validated,
// merged into a copy of themselves, and the option lists of every feature of
// the model and the capability lists (papers, resolutions, bins) are built,
// on the common fuzz machine's printer. A broken rule stops the run.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/capabilities/device_capabilities.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_records.h"
#include "vorldata/setting_ids.h"
#include "vplat/bytes.h"

namespace {

using pcl_fuzz::Sample;

// Features looked at per kind of record.
constexpr std::uint16_t kMaxFeatures = 48;

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) { return vbytes::load_u16(&b[at]); }

// The settings of the model's features (option and setting features).
std::vector<vorl::DDMID> FeatureSettings(ModelContext& c) {
  std::vector<vorl::DDMID> ids;
  for (ModelRecordKind kind : {ModelRecordKind::kOptionFeature, ModelRecordKind::kSettingFeature}) {
    const std::uint16_t count = GetModelRecordCount(c.model, kind);
    for (std::uint16_t i = 1; i <= count && i <= kMaxFeatures; ++i) {
      ModelRecordPtr rec;
      if (GetModelRecord(false, c.model, c.base, kind, i, rec) == kPclOk && rec)
        ids.push_back(vorl::to_ddmid(rec->key));
    }
  }
  return ids;
}

void CheckOptionList(OptionList* list) {
  if (!list) return;
  FUZZ_CHECK(list->count >= -1);
  for (std::int32_t i = 0; i < list->count; ++i) {
    const WCHAR* text = GetOptionItemText(list, i);
    if (text) FUZZ_CHECK(std::u16string_view(text).size() < 1 << 16);
  }
  FreeOptionList(list);
}

void CheckCapabilityLists(ModelContext& c, std::vector<std::uint8_t>& block, std::vector<std::uint8_t>& record) {
  const HANDLE printer = Sample().printer;
  const std::int32_t papers = BuildPaperList(printer, block.data(), record.data(), &c, nullptr);
  FUZZ_CHECK(papers >= 0);
  if (papers > 0) {
    std::vector<PaperListEntry> list(static_cast<std::size_t>(papers));
    if (BuildPaperList(printer, block.data(), record.data(), &c, list.data()) == papers)
      for (const PaperListEntry& e : list) FUZZ_CHECK(e.name[kPaperNameChars] == u'\0');
  }
  const std::int32_t resolutions = BuildResolutionList(&c, nullptr);
  FUZZ_CHECK(resolutions >= 0);
  if (resolutions > 0) {
    std::vector<ResolutionPair> pairs(static_cast<std::size_t>(resolutions));
    (void)BuildResolutionList(&c, pairs.data());
  }
  DWORD bins = 0;
  BinListEntry* entries = nullptr;
  if (BuildBinList(printer, &c, block.data(), record.data(), &bins, &entries)) {
    FUZZ_CHECK((bins == 0) == (entries == nullptr));
    for (DWORD i = 0; i < bins; ++i) FUZZ_CHECK(entries[i].name[kBinNameChars] == u'\0');
    if (entries) GlobalFree(entries);
  }
}

void FuzzSettings(ModelContext& c) {
  std::vector<std::uint8_t> block(kSettingsBlockBytes);
  std::vector<std::uint8_t> record(kPrinterDataRecordBytes);
  if (BuildDefaultSettings(&c, block.data(), record.data(), pcl_fuzz::kPrinterName) == 1) {
    // Whatever the model says, the DEVMODE built has today's shape.
    FUZZ_CHECK(U16(block, 68) == kDevmodePublicSize && U16(block, 70) == kDevmodeDriverExtra);
    FUZZ_CHECK(U16(block, 222) == kDrvVersion);
  }
  (void)CheckDevmodeHeader(&c, block.data(), record.data());
  for (std::int32_t group = 0; group < kDescriptorGroups; ++group) {
    const DescriptorEntry* entries = nullptr;
    std::uint16_t count = 0;
    std::int16_t store = 0;
    if (!GetDescriptorGroup(group, &entries, &count, &store)) continue;
    for (std::uint16_t i = 0; i < count; ++i)
      (void)ValidateSettingValue(&c, entries[i].id, block.data(), record.data(), 2);
  }

  std::vector<std::uint8_t> merged = block;
  const int merge = MergeDevmodeSettings(&c, merged.data(), block.data(), block.size(), record.data(),
                                         Sample().printer, 16);
  FUZZ_CHECK(merge == 0 || merge == 1);

  const HMODULE resources = GetResourceModule();
  FUZZ_CHECK(resources != nullptr);
  const PaperUnits units{0, 0};
  for (const vorl::DDMID id : FeatureSettings(c))
    CheckOptionList(BuildOptionListForUi(Sample().printer, &c, id, resources, 0, nullptr, block.data(),
                                         record.data(), &units));
  CheckCapabilityLists(c, block, record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Sample();
  vbytes::ByteReader r(data, size);
  std::uint32_t model_length = 0;
  if (!r.u32(model_length)) return 0;
  const std::size_t n = std::min<std::size_t>(model_length, r.remaining());
  // Copies of exactly their size, so that a read past either is caught.
  const std::vector<std::uint8_t> model_bytes(data + 4, data + 4 + n);
  const std::vector<std::uint8_t> base_bytes(data + 4 + n, data + size);
  ModelFile model{};
  ModelFile base{};
  if (LoadModelDatabaseFromBytes(model_bytes, base_bytes, &model, &base) != kPclOk) return 0;
  ModelContext context{&model, &base, nullptr};
  FuzzSettings(context);
  (void)UnloadModelDatabaseFiles(&model, &base);
  return 0;
}
