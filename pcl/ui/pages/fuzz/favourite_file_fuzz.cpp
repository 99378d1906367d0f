// Fuzz entry point of the favourites export reader: the input is the bytes
// of a file a user imports, read against the settings of the sample
// printer as the organise dialog reads it. What the reader takes must keep
// the rules of an export: a name and comment a user could have typed, only
// settings a file may carry, texts that fit their fields, numbers of their
// settings' widths. Its numbers are then held to what the model offers, and
// its margins to what the margins page takes, as an import does before it
// stores anything.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "controls/margin_checks.h"
#include "controls/open_checks.h"
#include "fuzz_support.h"
#include "pages/favourites/favourite_file_reader.h"
#include "pages/favourites/favourites.h"
#include "pages/margins/margin_page.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_table.h"

namespace {

using pcl_fuzz::Sample;
using vorl::DDMID;

// The printer's own settings, made once: what a file is read against and
// what its values go on top of.
struct Baseline {
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kSettingsBlockBytes);
  std::vector<std::uint8_t> record = std::vector<std::uint8_t>(kPrinterDataRecordBytes);
};

const Baseline& PrinterSettings() {
  static const Baseline baseline = [] {
    Baseline b;
    FUZZ_CHECK(BuildDefaultSettings(Sample().model, b.block.data(), b.record.data(), pcl_fuzz::kPrinterName) == 1);
    return b;
  }();
  return baseline;
}

void CheckSetting(const vorlui::FavouriteFileSetting& s) {
  vorl::DmaStatus status{};
  const vorl::SettingRangeEntry* entry = nullptr;
  const vorl::SettingTypeRow* row = vorl::FindSettingRow(s.id, status, &entry);
  FUZZ_CHECK(row && entry && status == vorl::DmaStatus::Ok);
  FUZZ_CHECK(entry->store != vorl::SettingStore::PrinterData);
  FUZZ_CHECK(row->type != vorl::SettingValueType::LogFont);
  FUZZ_CHECK(!vorlui::IsNeverExported(s.id));
  FUZZ_CHECK(s.is_text == (row->type == vorl::SettingValueType::Text));
  if (s.is_text) FUZZ_CHECK((s.text.size() + 1) * 2 <= row->max_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Larger files are refused before they are read.
  if (size > vorlui::kMaxFavouriteFileBytes) return 0;
  const Baseline& own = PrinterSettings();
  std::vector<std::uint8_t> block = own.block;
  std::vector<std::uint8_t> record = own.record;
  // A copy of exactly the input's size, so that a read past it is caught.
  const std::vector<std::uint8_t> bytes(data, data + size);

  vorlui::FavouriteFile file;
  std::string why;
  const bool read = vorlui::ReadFavouriteFile(bytes, SettingsView::OfBlock(block.data(), record.data()), file, why);
  FUZZ_CHECK(read == why.empty());
  if (!read) return 0;
  FUZZ_CHECK(vorlui::IsFavouriteName(file.name));
  FUZZ_CHECK(vorlui::IsFavouriteComment(file.comment));
  for (const vorlui::FavouriteFileSetting& s : file.settings) CheckSetting(s);

  // The file's values on the printer's settings, held to what the model
  // offers: what stands afterwards is offered or the setting's default, or
  // the import is refused.
  const SettingsContext context{Sample().model, SettingsView::OfBlock(block.data(), record.data())};
  std::vector<DDMID> numbers;
  for (const vorlui::FavouriteFileSetting& s : file.settings) {
    const SettingStatus status = s.is_text ? context.settings.SetText(s.id, s.text)
                                           : context.settings.SetNumber(s.id, s.number);
    FUZZ_CHECK(status == SettingStatus::Ok);
    if (!s.is_text) numbers.push_back(s.id);
  }
  std::vector<std::uint16_t> repaired;
  if (vorlui::RepairUnofferedValues(Sample().printer, context, numbers, repaired) == 0) {
    for (const DDMID id : numbers) {
      const auto value = context.settings.Read(id);
      const bool defaulted = std::find(repaired.begin(), repaired.end(), vorl::to_u16(id)) != repaired.end();
      FUZZ_CHECK(value.ok() && (defaulted || vorlui::IsValueOffered(Sample().printer, context, id, *value)));
    }
  }
  std::int32_t low = 0, high = 0;
  const bool ranged = vorlui::GetSettingValueRange(Sample().printer, context, DDMID::MarginLeft, low, high);
  for (const vorlui::FavouriteFileMargin& m : file.margins) {
    const std::array<std::int32_t, 4> margins{m.caller[3], m.caller[0], m.caller[2], m.caller[1]};
    const int fits = vorlui::CheckMarginsAsTyped(Sample().printer, context, m.paper_id, margins);
    FUZZ_CHECK(fits == vorlui::kMarginsFit || fits == vorlui::kMarginsDoNotFit || fits == vorlui::kMarginCheckFailed);
    if (fits != vorlui::kMarginsFit) continue;
    FUZZ_CHECK(ranged);
    for (const std::int32_t margin : margins) FUZZ_CHECK(margin >= low && margin <= high);
  }
  return 0;
}
