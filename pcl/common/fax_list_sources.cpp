// Where a fax job's lists and sender values come from: the printer data
// "FaxSendList" and the printer's settings record.
#include <cstring>

#include "applicability.h"
#include "chunked_printer_data.h"
#include "fax_send_list.h"
#include "settings_records.h"

using vorl::DDMID;

namespace {

// Stem of the chunk value names: the data lies in FaxSendList1, FaxSendList2 and so on, with the
// total in FaxSendListSize.
constexpr const WCHAR* kFaxSendListPrefix = u"FaxSendList";
constexpr const WCHAR* kFaxSendListSize = u"FaxSendListSize";

// Dial prefixes are 12-byte fields: at most 5 characters.
constexpr std::size_t kPrefixChars = 5;

bool ReadNumber(void* devmode, void* record, DDMID setting, std::uint16_t& out) {
  const std::uint64_t v = GetApplicableValue(devmode, record, setting, kValueUShort);
  // Compared at full 64-bit width, before the cast below keeps just the low 16 bits.
  if (v == kApplicableValueFailed) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

// A failed lookup leaves out as it was; a null text pointer counts as success and gives an empty
// prefix.
bool ReadPrefix(void* devmode, void* record, DDMID setting, std::u16string& out) {
  const std::uint64_t v = GetApplicableValue(devmode, record, setting, kValueText);
  if (v == kApplicableValueFailed) return false;
  out.clear();
  const auto* text = reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(v));
  // Stops at the terminator or after five characters, so "1234567" becomes "12345".
  for (std::size_t i = 0; text && i < kPrefixChars && text[i] != 0; ++i) out.push_back(text[i]);
  return true;
}

}  // namespace

// On 1 the caller owns a non-empty block, to be released with GlobalFree; on 0 non-null outputs
// are null and zero.
int ReadFaxSendListData(HANDLE printer, void** block, DWORD* size) {
  if (!block || !size) return 0;
  *block = nullptr;
  *size = 0;
  void* data = nullptr;
  DWORD bytes = 0;
  if (!ReadChunkedPrinterValue(printer, &data, &bytes, kFaxSendListPrefix, kFaxSendListSize)) return 0;
  if (!data || bytes == 0) {
    // A successful read can still yield zero bytes, and that allocation would leak here.
    if (data) GlobalFree(data);
    return 0;
  }
  *block = data;
  *size = bytes;
  return 1;
}

// Stops at the first failed lookup: earlier fields stay filled, later ones keep their reset
// values.
bool ReadFaxSenderInfo(void* devmode, void* record, FaxSenderInfo& out) {
  out = FaxSenderInfo{};
  return ReadPrefix(devmode, record, DDMID::FaxPrefix1, out.prefix1) &&
         ReadNumber(devmode, record, DDMID::FaxPrefix1Value, out.prefix1_value) &&
         ReadPrefix(devmode, record, DDMID::FaxPrefix2, out.prefix2) &&
         ReadNumber(devmode, record, DDMID::FaxPrefix2Value, out.prefix2_value) &&
         ReadNumber(devmode, record, DDMID::FaxNoPrefixValue, out.no_prefix_value);
}
