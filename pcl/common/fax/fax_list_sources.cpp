// Where a fax job's lists and sender values come from: the printer data
// "FaxSendList" and the printer's settings record.
#include <cstring>

#include "pclcommon/fax/fax_send_list.h"
#include "pclcommon/settings/applicability.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"

using vorl::DDMID;

namespace {

// Gathers the input of a direct-fax job from two places. The destination list comes as one raw
// block out of printer data stored in chunks, and its content is not checked here. The sender's
// dial prefixes and the job routing are read from the settings view through ReadApplicable. The
// two treat a failed read differently: sender information fails as a whole, while routing counts
// the missing setting as 0.
constexpr const WCHAR* kFaxSendListPrefix = u"FaxSendList";
constexpr const WCHAR* kFaxSendListSize = u"FaxSendListSize";

// Dial prefixes are 12-byte fields: at most 5 characters.
constexpr std::size_t kPrefixChars = 5;

std::int32_t Applicable(const SettingsView& settings, DDMID setting) {
  const SettingResult<SettingValue> v = ReadApplicable(settings, setting);
  return v ? v->Int() : 0;
}

// Keeps the low 16 bits of the value. On failure `out` is left untouched.
bool SenderNumber(const SettingsView& settings, DDMID setting, std::uint16_t& out) {
  const SettingResult<SettingValue> v = ReadApplicable(settings, setting);
  if (!v) return false;
  out = static_cast<std::uint16_t>(v->Bits());
  return true;
}

bool SenderPrefix(const SettingsView& settings, DDMID setting, std::u16string& out) {
  const SettingResult<SettingValue> v = ReadApplicable(settings, setting);
  if (!v) return false;
  out.clear();
  const auto* text = static_cast<const WCHAR*>(v->Address());
  // A null address gives an empty prefix and still counts as success; a longer text is cut after
  // five characters.
  for (std::size_t i = 0; text && i < kPrefixChars && text[i] != 0; ++i) out.push_back(text[i]);
  return true;
}

}  // namespace

// On success the caller owns the block and releases it with GlobalFree. On failure both outputs
// stay null and 0.
int ReadFaxSendListData(HANDLE printer, void** block, DWORD* size) {
  if (!block || !size) return 0;
  *block = nullptr;
  *size = 0;
  void* data = nullptr;
  DWORD bytes = 0;
  if (!ReadChunkedPrinterValue(printer, &data, &bytes, kFaxSendListPrefix, kFaxSendListSize)) return 0;
  // An empty value counts as no list, and since the caller gets no pointer, a block that was
  // allocated is freed here.
  if (!data || bytes == 0) {
    if (data) GlobalFree(data);
    return 0;
  }
  *block = data;
  *size = bytes;
  return 1;
}

bool ReadFaxSenderInfo(const SettingsView& settings, FaxSenderInfo& out) {
  out = FaxSenderInfo{};
  // The chain stops at the first failed read, so on false `out` may be partly filled and must not
  // be used.
  return SenderPrefix(settings, DDMID::FaxPrefix1, out.prefix1) &&
         SenderNumber(settings, DDMID::FaxPrefix1Value, out.prefix1_value) &&
         SenderPrefix(settings, DDMID::FaxPrefix2, out.prefix2) &&
         SenderNumber(settings, DDMID::FaxPrefix2Value, out.prefix2_value) &&
         SenderNumber(settings, DDMID::FaxNoPrefixValue, out.no_prefix_value);
}

FaxJobRouting ReadFaxJobRouting(const SettingsView& settings) {
  FaxJobRouting r;
  r.destinations = static_cast<std::uint16_t>(Applicable(settings, DDMID::FaxDestinationCount));
  r.cover_only = Applicable(settings, DDMID::FaxCoverOnly) == 1;
  // Separate jobs need at least two destinations: 3 destinations with both switches at 0 give
  // true, 1 destination gives false.
  r.job_per_destination =
      Applicable(settings, DDMID::FaxOneHeaderForAll) == 0 && r.destinations >= 2 && !r.cover_only;
  return r;
}
