// Helpers of the settings conversions.
#include "devmode/convert_internal.h"

#include <cstring>

#include "base/global_text.h"
#include "drivershared/handles.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "vorldata/setting_table.h"

using vorl::DDMID;

UniquePrinter OpenPrinterByName(const WCHAR* name, ACCESS_MASK access) {
  // OpenPrinterW takes a null name to mean the local print server, so null is refused here.
  if (!name) return UniquePrinter();
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer, access ? &defaults : nullptr)) return UniquePrinter();
  return UniquePrinter(printer);
}

bool GetPrinterName(HANDLE printer, std::u16string& out) {
  out.clear();
  GlobalPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2)));
  if (!info || !info->pPrinterName) return false;
  // The name points into the buffer that `info` owns, so it is copied before that buffer is
  // released on return.
  out = info->pPrinterName;
  return !out.empty();
}

bool GetDefaultU32(ModelContext* model, DDMID id, std::uint32_t& out) {
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  if (GetSettingDefault(model, id, &type, &size, slot) != 1) return false;
  if (type == kValueText || type == kValueLogFont) {
    // A text or font default is handed back through ReleaseSettingDefault even though it is not
    // used; numbers skip this.
    ReleaseSettingDefault(id, slot, type);
    return false;
  }
  out = TypedValueToUnsigned(type, slot);
  return true;
}

bool GetDefaultText(ModelContext* model, DDMID id, std::u16string& out) {
  out.clear();
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  if (GetSettingDefault(model, id, &type, &size, slot) != 1) return false;
  if (type != kValueText) {
    ReleaseSettingDefault(id, slot, type);
    return false;
  }
  const WCHAR* text = nullptr;
  // For a text the slot's bytes hold a pointer, which memcpy takes out without an aliasing cast.
  std::memcpy(&text, slot, sizeof text);
  // The copy must come before the release below; after it `text` is only compared with null. An
  // empty text still counts as found, a null pointer does not.
  if (text) out = SettingTextView(text, size);
  ReleaseSettingDefault(id, slot, type);
  return text != nullptr;
}

std::uint16_t GetModelDeviceClass(ModelContext* model) {
  std::uint32_t value = 0;
  return GetDefaultU32(model, DDMID::DeviceClass, value) ? static_cast<std::uint16_t>(value) : 0;
}

// The row's type decides how many bytes are read: 4, 2 or 1. Narrow fields are zero-extended, so a
// Short holding -1 comes out as 65535. On failure `out` keeps its old value.
bool ReadStoredSetting(std::span<const std::uint8_t> stored, DDMID id, std::uint32_t& out) {
  vorl::DmaStatus status{};
  const vorl::SettingTypeRow* row = vorl::FindSettingRow(id, status);
  if (!row) return false;
  const vbytes::ByteReader in(stored);
  switch (row->type) {
    case vorl::SettingValueType::Int32:
    case vorl::SettingValueType::Long:
    case vorl::SettingValueType::ULong:
    case vorl::SettingValueType::FontLong: {
      std::uint32_t v = 0;
      if (!in.peek_at(row->offset, v)) return false;
      out = v;
      return true;
    }
    case vorl::SettingValueType::Short:
    case vorl::SettingValueType::UShort: {
      std::uint16_t v = 0;
      if (!in.peek_at(row->offset, v)) return false;
      out = v;
      return true;
    }
    case vorl::SettingValueType::Byte: {
      std::uint8_t v = 0;
      if (!in.peek_at(row->offset, v)) return false;
      out = v;
      return true;
    }
    case vorl::SettingValueType::None:
    case vorl::SettingValueType::Text:
    case vorl::SettingValueType::LogFont:
      return false;
  }
  return false;
}

bool ReadStoredText(const vbytes::ByteReader& in, std::size_t offset, std::size_t bytes, std::u16string& out) {
  out.clear();
  const std::span<const std::uint8_t> all = in.data();
  // Subtracting only after `offset` is checked keeps the sum from wrapping: with 100 bytes, offset
  // 96 and length 8, 8 > 4 fails.
  if (offset > all.size() || bytes > all.size() - offset) return false;
  // An odd last byte is ignored: 5 bytes give at most two units, at 0 and 2.
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    // Units are put together low byte first, so `offset` need not be aligned: 0x41, 0x00 gives
    // 0x0041.
    const auto unit = static_cast<char16_t>(all[offset + i] | (all[offset + i + 1] << 8));
    if (unit == 0) break;
    out.push_back(unit);
  }
  return true;
}
