// Fuzz entry point of the settings stores read back from the printer's data:
// the input is written as a chunked blob of printer data (a stated size and
// the bytes in 768-byte chunks) and read back end to end through the store
// that owns it. The first byte picks the blob:
//   0  "PrinterData", the upgrade of the stored settings record (with the
//      move of the user's fields to the per-user store)
//   1  "UserSettingInfo", the user's record of that store, and its fields
//      applied to a settings record and taken back out
//   2  "PaperMarginArray", the printer's paper margins
//   3  "FontSubTable", the font substitution table
//   4  "FaxSendList", the fax destination list
// The rest is a u32 stated size and the blob's bytes. Each input starts from
// a printer no user has set up. (The settings snapshot, which printer data
// holds too, has an entry of its own.)
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "drivershared/handles.h"
#include "fuzz_support.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/fax/fax_send_list.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/font_sub_table.h"
#include "pclcommon/stores/paper_margins.h"
#include "pclcommon/stores/user_setting_info.h"
#include "pclcommon/stores/user_store.h"
#include "pclshared/user_setting_record.h"
#include "vorldata/user_setting_fields.h"

namespace {

using pcl_fuzz::Parts;
using pcl_fuzz::Sample;
using vorl::UserSettingField;

constexpr const WCHAR* kBlobs[] = {u"PrinterData", u"UserSettingInfo", u"PaperMarginArray", u"FontSubTable",
                                   u"FaxSendList"};

std::vector<std::uint8_t> DefaultRecord() {
  std::vector<std::uint8_t> record(kPrinterDataRecordBytes);
  FUZZ_CHECK(BuildDefaultSettings(Sample().model, nullptr, record.data(), nullptr) == 1);
  return record;
}

void FuzzUpgrade(Parts& in) {
  const std::uint32_t stated = in.number();
  pcl_fuzz::WriteChunks(u"PrinterData", stated, in.rest());
  std::vector<std::uint8_t> record(kPrinterDataRecordBytes, 0xEE);
  DWORD size = static_cast<DWORD>(record.size());
  // Whatever is stored, the sample model's defaults can be built.
  FUZZ_CHECK(GetUpgradedPrinterData(Sample().printer, record.data(), &size));
  const std::uint8_t current_head[] = {0x78, 0x11, 0x10, 0x50, 0x10, 0x10};
  FUZZ_CHECK(std::memcmp(record.data(), current_head, sizeof current_head) == 0);
  if (HasStoredUserSettingInfo(Sample().printer)) {
    std::uint8_t info[kUserSettingInfoBytes];
    FUZZ_CHECK(ReadUserSettingInfo(Sample().printer, info, kUserSettingInfoWhole) == 1);
  }
}

// The text of a record field up to its first NUL, at most its width less the
// terminator.
std::u16string FieldText(const std::uint8_t* record, const UserSettingField& f) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < f.size / 2u; ++i) {
    const auto c = static_cast<char16_t>(vbytes::load_u16(record + f.offset + 2 * i));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void FuzzUserSettingInfo(Parts& in) {
  const std::uint32_t stated = in.number();
  pcl_fuzz::WriteChunks(u"UserSettingInfo", stated, in.rest());
  std::uint8_t info[kUserSettingInfoBytes];
  FUZZ_CHECK(ReadUserSettingInfo(Sample().printer, info, kUserSettingInfoFromPrinterData) == 1);
  std::vector<std::uint8_t> record = DefaultRecord();
  if (!ApplyUserSettingInfo(Sample().printer, record.data(), info, 0)) return;
  std::uint8_t back[kUserSettingInfoBytes];
  FUZZ_CHECK(ExtractUserSettingInfo(Sample().printer, record.data(), back) == 1);
  // Every text that went into the settings record comes back as it went in.
  for (const std::span<const UserSettingField> list :
       {std::span<const UserSettingField>(vorl::kUserSettingFieldsA),
        std::span<const UserSettingField>(vorl::kUserSettingFieldsB)})
    for (const UserSettingField& f : vorl::UserSettingFieldRows(list))
      if (f.type == kValueText) FUZZ_CHECK(FieldText(info, f) == FieldText(back, f));
}

void FuzzPaperMargins(Parts& in) {
  const std::uint32_t stated = in.number();
  const std::span<const std::uint8_t> bytes = in.rest();
  pcl_fuzz::WriteChunks(u"PaperMarginArray", stated, bytes);
  const HANDLE printer = Sample().printer;
  std::unique_ptr<PaperMarginArray, decltype(&FreePaperMarginArray)> array(LoadPaperMarginArray(printer),
                                                                            FreePaperMarginArray);
  FUZZ_CHECK(array != nullptr);
  FUZZ_CHECK(array->size == array->count * kPaperMarginEntryBytes && array->size <= bytes.size());
  if (array->count > 0) {
    // The first entry of a paper is the one found.
    const std::uint16_t paper = vbytes::load_u16(array->entries);
    std::int32_t stored[4];
    FUZZ_CHECK(FindPaperMarginInArray(printer, array.get(), paper, stored) == kMarginOk);
    for (int i = 0; i < 4; ++i)
      FUZZ_CHECK(stored[i] == static_cast<std::int32_t>(vbytes::load_u32(array->entries + 4 + 4 * i)));
  }
  const std::uint16_t paper = static_cast<std::uint16_t>(stated);
  const std::int32_t margins[4] = {11, 22, 33, 44};
  FUZZ_CHECK(SetPaperMarginInArray(printer, paper, margins, array.get(), 1) == kMarginOk);
  std::int32_t back[4] = {};
  FUZZ_CHECK(LookupPaperMargins(printer, paper, back, nullptr, array.get(), 0, 1) == kMarginOk);
  FUZZ_CHECK(std::equal(std::begin(margins), std::end(margins), back));
}

void FuzzFontSubTable(Parts& in) {
  const std::uint32_t stated = in.number();
  pcl_fuzz::WriteChunks(u"FontSubTable", stated, in.rest());
  const HANDLE printer = Sample().printer;
  GlobalPtr<WCHAR> stored(ReadStoredFontSubTable(printer));
  if (stored) FUZZ_CHECK(PairListUnits(stored.get(), stated / 2) != 0);
  // Without a stored table the model's own one stands in.
  GlobalPtr<WCHAR> table(ReadFontSubTable(printer));
  FUZZ_CHECK(table != nullptr);
  GlobalPtr<WCHAR> edited(ReplacePairValue(table.get(), u"Arial", u"Univers"));
  FUZZ_CHECK(edited != nullptr);
  const WCHAR* value = FindPairKey(edited.get(), u"Arial");
  FUZZ_CHECK(value && std::u16string_view(value) == u"Univers");
  FUZZ_CHECK(WriteChunkedMultiSz(printer, edited.get()) == 1);
  GlobalPtr<WCHAR> again(ReadStoredFontSubTable(printer));
  FUZZ_CHECK(again && std::u16string_view(FindPairKey(again.get(), u"Arial")) == u"Univers");
}

void FuzzFaxList(Parts& in) {
  const std::uint32_t stated = in.number();
  pcl_fuzz::WriteChunks(u"FaxSendList", stated, in.rest());
  std::uint16_t count = 0;
  DWORD bytes = 0;
  void* list = LoadFaxDestinationList(Sample().printer, 0, 0, nullptr, &count, &bytes);
  if (!list) return;
  FUZZ_CHECK(bytes <= stated && bytes == kFaxListHeaderBytes + kFaxListEntryBytes * count);
  FaxListHeader header;
  FUZZ_CHECK(GetFaxListHeader(list, bytes, &header) == 1 && header.count == count);
  for (std::uint16_t i = 0; i < count; ++i) {
    FaxDestination entry;
    FUZZ_CHECK(GetFaxDestination(list, bytes, i, &entry) == 1);
  }
  FreeIfSet(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1 << 17) return 0;
  Sample();
  pcl_fuzz::ForgetUsers();
  for (const WCHAR* blob : kBlobs) pcl_fuzz::RemoveChunks(blob);
  Parts in(std::span(data + 1, size - 1));
  switch (data[0] % 5) {
    case 0: FuzzUpgrade(in); break;
    case 1: FuzzUserSettingInfo(in); break;
    case 2: FuzzPaperMargins(in); break;
    case 3: FuzzFontSubTable(in); break;
    case 4: FuzzFaxList(in); break;
  }
  return 0;
}
