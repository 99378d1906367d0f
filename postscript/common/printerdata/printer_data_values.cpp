// The typed values of the store: capabilities, function slots, support
// types, the job-owner mode and texts, the job-accounting record and the
// switch of the PostScript features.
#include <array>
#include <cstring>

#include "pscommon/log/log.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/printerdata/value_names.h"
#include "vplat/bytes.h"

namespace pscommon {
namespace {

constexpr const char* kContext = "PrinterDataStore";
namespace pv = printer_value;

// "OEMDisablePSFeatures": the bit of each feature.
DWORD FeatureBit(int feature) {
  switch (feature) {
    case 0: return 0x1;
    case 1: return 0x80000000;
    default: return 0;
  }
}

// "OEMDisablePSFeatures" as the printer data hold it (no default: 0).
DWORD ReadDisabledFeatures(HANDLE printer) {
  std::uint8_t bytes[4] = {};
  DWORD type = 0;
  DWORD needed = 0;
  // The spooler is asked directly, past GetValue, so a failure here leaves the store's
  // read_failed_ mark alone and counts as no feature disabled.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(pv::kDisablePSFeatures), &type, bytes, sizeof bytes, &needed) !=
      ERROR_SUCCESS)
    return 0;
  return vbytes::load_u32(bytes);
}

// The support types by kind.
const WCHAR* SupportValue(int kind) {
  switch (kind) {
    case 0: return pv::kSupportJCL;
    case 1: return pv::kSupportPagestack;
    case 2: return pv::kSupportSecurePrint;
    default: return nullptr;
  }
}

}  // namespace

// One matching bit is enough: bits 0x6 against a stored 0x2 answer true. False also covers a
// record that could not be read; ReadCapability tells the two apart.
bool PrinterDataStore::HasCapability(DWORD bits) const {
  bool set = false;
  return ReadCapability(bits, &set) && set;
}

// The return value says whether the record was read; *set keeps its old value when it was not.
bool PrinterDataStore::ReadCapability(DWORD bits, bool* set) const {
  std::uint8_t bytes[kCapabilityBytes] = {};
  if (!set || !GetValue(pv::kSupportCapability, bytes, sizeof bytes, PrinterDataSource::PrinterData)) return false;
  *set = (vbytes::load_u32(bytes) & bits) != 0;
  return true;
}

// The record holds one 32-bit word per slot, slot n at byte 4 * (n - 1). On a failed read the
// caller's slots stay as they were.
bool PrinterDataStore::ReadEnableFunction(DWORD (&slots)[kEnableFunctionSlots], PrinterDataSource source) const {
  std::uint8_t bytes[kCapabilityBytes] = {};
  if (!GetValue(pv::kEnableFunction, bytes, sizeof bytes, source)) return false;
  for (std::size_t i = 0; i < kEnableFunctionSlots; ++i) slots[i] = vbytes::load_u32(bytes + 4 * i);
  return true;
}

// Slots count from 1. A number outside the range is logged and answers false, as does a record
// that cannot be read.
bool PrinterDataStore::IsFunctionEnabled(DWORD bits, int slot, PrinterDataSource source) const {
  if (slot < 1 || slot > static_cast<int>(kEnableFunctionSlots)) {
    PS_LOG(Error, kContext, "Invalid slot no = %d.", slot);
    return false;
  }
  DWORD slots[kEnableFunctionSlots] = {};
  return ReadEnableFunction(slots, source) && (slots[slot - 1] & bits) != 0;
}

// Changes one slot and writes the whole record back, so the other slots keep their bits. For the
// User source the read may fall back to the administrator's or the built-in record; the write then
// puts that inherited record, with the change, in the user's key, which answers from then on.
bool PrinterDataStore::SetFunctionEnabled(DWORD bits, int slot, bool on, PrinterDataSource source) const {
  if (slot < 1 || slot > static_cast<int>(kEnableFunctionSlots)) {
    PS_LOG(Error, kContext, "Invalid slot no = %d.", slot);
    return false;
  }
  DWORD slots[kEnableFunctionSlots] = {};
  if (!ReadEnableFunction(slots, source)) return false;
  // With 0x2 stored and bits 0x4, switching on gives 0x6 and switching off leaves 0x2.
  slots[slot - 1] = on ? (slots[slot - 1] | bits) : (slots[slot - 1] & ~bits);
  std::uint8_t bytes[kCapabilityBytes] = {};
  for (std::size_t i = 0; i < kEnableFunctionSlots; ++i) vbytes::store_u32(bytes + 4 * i, slots[i]);
  return SetBinaryValue(pv::kEnableFunction, bytes, source);
}

bool PrinterDataStore::IsMailNotifyEnabled(PrinterDataSource source) const {
  return IsFunctionEnabled(kFunctionMailNotify, 1, source);
}
// Mail notification and job accounting share slot 1; the read and write-back in SetFunctionEnabled
// keeps the rest of that slot.
bool PrinterDataStore::SetMailNotifyEnabled(bool on, PrinterDataSource source) const {
  return SetFunctionEnabled(kFunctionMailNotify, 1, on, source);
}
bool PrinterDataStore::IsJobAccountingEnabled(PrinterDataSource source) const {
  return IsFunctionEnabled(kFunctionJobAccounting, 1, source);
}
bool PrinterDataStore::SetJobAccountingEnabled(bool on, PrinterDataSource source) const {
  return SetFunctionEnabled(kFunctionJobAccounting, 1, on, source);
}

// Replaces the first 32-bit word outright: bits set there and absent from the argument are
// cleared. The record is read first so that its later bytes survive.
bool PrinterDataStore::SetSupportCapability(DWORD bits) const {
  std::uint8_t bytes[kCapabilityBytes] = {};
  if (!GetValue(pv::kSupportCapability, bytes, sizeof bytes, PrinterDataSource::PrinterData)) return false;
  vbytes::store_u32(bytes, bits);
  return SetBinaryValue(pv::kSupportCapability, bytes, PrinterDataSource::PrinterData);
}

// Returns the low 16 bits of the value. The support types have no built-in default, so 0 means an
// unknown kind, no value, a failed read or a stored 0.
WORD PrinterDataStore::GetSupportFlag(int kind) const {
  const WCHAR* name = SupportValue(kind);
  std::uint8_t bytes[4] = {};
  if (!name || !GetValue(name, bytes, sizeof bytes, PrinterDataSource::PrinterData)) return 0;
  return vbytes::load_u16(bytes);
}

// A printer without the value gets the built-in 7; kSpecifyJobOwnerUnknown stands for a read that
// fails, as for a value larger than four bytes.
WORD PrinterDataStore::ReadSpecifyJobOwner(PrinterDataSource source) const {
  std::uint8_t bytes[4] = {};
  if (!GetValue(pv::kSpecifyJobOwner, bytes, sizeof bytes, source)) return kSpecifyJobOwnerUnknown;
  return vbytes::load_u16(bytes);
}

bool PrinterDataStore::SetSpecifyJobOwner(WORD mode, PrinterDataSource source) const {
  // The mode is widened first because SetValue reads four bytes from the address it is given.
  const DWORD value = mode;
  return SetValue(pv::kSpecifyJobOwner, REG_DWORD, &value, sizeof value, source);
}

// The size is in bytes. The built-in name takes 24, 11 characters and the terminator, so a smaller
// buffer gets no default.
bool PrinterDataStore::GetJobOwnerName(WCHAR* buffer, DWORD size, PrinterDataSource source) const {
  return GetValue(pv::kJobOwnerName, buffer, size, source);
}
bool PrinterDataStore::SetJobOwnerName(const WCHAR* text, PrinterDataSource source) const {
  return SetString(pv::kJobOwnerName, text, source);
}
// This name is on the store's secret list: GetValue unwraps the stored form, and the size has to
// hold the clear text with its terminator.
bool PrinterDataStore::GetJobOwnerPassword(WCHAR* buffer, DWORD size, PrinterDataSource source) const {
  return GetValue(pv::kJobOwnerPassword, buffer, size, source);
}
bool PrinterDataStore::SetJobOwnerPassword(const WCHAR* text, PrinterDataSource source) const {
  return SetString(pv::kJobOwnerPassword, text, source);
}
bool PrinterDataStore::GetSecurePrintUserName(WCHAR* buffer, DWORD size, PrinterDataSource source) const {
  return GetValue(pv::kSecurePrintUserName, buffer, size, source);
}
bool PrinterDataStore::SetSecurePrintUserName(const WCHAR* text, PrinterDataSource source) const {
  return SetString(pv::kSecurePrintUserName, text, source);
}
bool PrinterDataStore::GetSecurePrintPin(WCHAR* buffer, DWORD size, PrinterDataSource source) const {
  return GetValue(pv::kSecurePrintPin, buffer, size, source);
}
bool PrinterDataStore::SetSecurePrintPin(const WCHAR* text, PrinterDataSource source) const {
  return SetString(pv::kSecurePrintPin, text, source);
}
bool PrinterDataStore::GetMailAddress(WCHAR* buffer, DWORD size, PrinterDataSource source) const {
  return GetValue(pv::kMailAddress, buffer, size, source);
}
bool PrinterDataStore::SetMailAddress(const WCHAR* text, PrinterDataSource source) const {
  return SetString(pv::kMailAddress, text, source);
}

// A missing value gives the built-in 1, while a failed read gives 0, the same as a stored 0.
DWORD PrinterDataStore::GetJobAccountMode(PrinterDataSource source) const {
  std::uint8_t bytes[4] = {};
  return GetValue(pv::kJobAccountMode, bytes, sizeof bytes, source) ? vbytes::load_u32(bytes) : 0;
}

bool PrinterDataStore::SetJobAccountMode(DWORD mode, PrinterDataSource source) const {
  return SetValue(pv::kJobAccountMode, REG_DWORD, &mode, sizeof mode, source);
}

// Answers true whatever the read finds; a read that the spooler or registry failed shows in the
// store's read_failed_ mark, not in the result.
bool PrinterDataStore::ReadJobAccountInfo(JobAccountInfo& record, PrinterDataSource source) const {
  record = DefaultJobAccountInfo();
  if (source == PrinterDataSource::Defaults) return true;
  alignas(char16_t) std::array<std::uint8_t, 2048> bytes{};
  // An unreadable value counts as empty; the last character stays the end.
  if (!GetValue(pv::kJobAccountInfo, bytes.data(), static_cast<DWORD>(bytes.size() - sizeof(char16_t)), source))
    bytes.fill(0);
  ParseJobAccountInfo({reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2}, record);
  bytes.fill(0);
  return true;
}

bool PrinterDataStore::WriteJobAccountInfo(const JobAccountInfo& record, PrinterDataSource source) const {
  std::array<char16_t, 1024> text{};
  const std::size_t chars = FormatJobAccountInfo(record, text);
  // A length of 0 from the formatter stops the write, so the stored record stays as it was.
  const bool ok = chars != 0 && SetValue(pv::kJobAccountInfo, REG_MULTI_SZ, text.data(),
                                         static_cast<DWORD>(chars * sizeof(char16_t)), source);
  text.fill(0);
  return ok;
}

bool PrinterDataStore::SetSupportJobOwnerTool(bool on) const {
  const DWORD value = on ? 1 : 0;
  return SetValue(pv::kSupportJobOwnerTool, REG_DWORD, &value, sizeof value, default_source_);
}

bool PrinterDataStore::IsPSFeatureDisabled(int feature) const {
  const DWORD value = ReadDisabledFeatures(printer_);
  // The top bit disables everything: 0x80000000 reports feature 0 as disabled although its own bit
  // is clear.
  return static_cast<LONG>(value) < 0 || (value & FeatureBit(feature)) != 0;
}

bool PrinterDataStore::ChangePSFeature(int feature, bool disable) const {
  DWORD value = ReadDisabledFeatures(printer_);
  // From 0x80000001, enabling feature 1 leaves 0x1 and feature 0 stays disabled; enabling feature
  // 0 leaves 0x80000000, which still reports it as disabled.
  value = disable ? (value | FeatureBit(feature)) : (value & ~FeatureBit(feature));
  return SetValue(pv::kDisablePSFeatures, REG_DWORD, &value, sizeof value, PrinterDataSource::PrinterData);
}

bool PrinterDataStore::EnablePSFeature(int feature) const { return ChangePSFeature(feature, false); }
bool PrinterDataStore::DisablePSFeature(int feature) const { return ChangePSFeature(feature, true); }

}  // namespace pscommon
