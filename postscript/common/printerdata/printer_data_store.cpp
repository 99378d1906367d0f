// A printer's values by name and source: the built-in defaults, printer
// data, the per-user key and the administrator defaults, with the fallbacks
// from source to source, and secrets kept in their stored form.
#include "pscommon/printerdata/printer_data_store.h"

#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "drivershared/handles.h"
#include "drivershared/scrambler.h"
#include "pscommon/log/log.h"
#include "pscommon/module/memory.h"
#include "pscommon/printerdata/printer_values.h"
#include "pscommon/printerdata/stored_secret.h"
#include "pscommon/printerdata/value_names.h"

namespace pscommon {
namespace {

constexpr const char* kContext = "PrinterDataStore";
namespace pv = printer_value;

struct DefaultRow {
  const WCHAR* name;
  DWORD type;
  std::array<std::uint8_t, 24> bytes;
  DWORD size;
};

// Searched in this order; a row answers when its size fits the caller's
// buffer.
constexpr std::array<DefaultRow, 14> kDefaults = {{
    {pv::kLastCheckedPort, REG_SZ, {}, 2},
    {pv::kPrinterId, REG_SZ, {}, 2},
    {pv::kSecurePrintUserName, REG_SZ, {}, 16},
    {pv::kSecurePrintPin, REG_SZ, {}, 16},
    {pv::kSpecifyJobOwner, REG_DWORD, {7}, 4},
    {pv::kJobOwnerName, REG_SZ, {'U', 0, 'n', 0, 'k', 0, 'n', 0, 'o', 0, 'w', 0, 'n', 0, 'U', 0, 's', 0, 'e', 0, 'r', 0}, 24},
    {pv::kJobOwnerPassword, REG_SZ, {}, 2},
    {pv::kNetAddress, REG_SZ, {}, 2},
    {pv::kDisablePSFeatures, REG_DWORD, {}, 4},
    {pv::kSupportCapability, REG_BINARY, {}, 16},
    {pv::kEnableFunction, REG_BINARY, {2}, 16},
    {pv::kJobAccountMode, REG_DWORD, {1}, 4},
    {pv::kMailAddress, REG_SZ, {}, 2},
    {pv::kSupportJobOwnerTool, REG_DWORD, {1}, 1},
}};

// The values kept in their stored secret form.
constexpr std::array<const WCHAR*, 2> kSecretValues = {pv::kJobOwnerPassword, pv::kSecurePrintPin};

// The longest value the store reads for itself.
constexpr DWORD kWorkBytes = 2048;

bool SameName(const WCHAR* a, const WCHAR* b) { return std::u16string_view(a) == std::u16string_view(b); }

bool IsSecret(const WCHAR* name) {
  for (const WCHAR* secret : kSecretValues)
    if (SameName(name, secret)) return true;
  return false;
}

std::u16string AdminDefaultName(const WCHAR* name) { return std::u16string(name) + pv::kAdminDefaultSuffix; }

void LogTooSmall(DWORD needed) {
  PS_LOG(Error, kContext, "Insufficient buffer size more than %lu.", static_cast<unsigned long>(needed));
}

// What a read found: the bytes in the caller's buffer, no value, a value
// larger than the buffer, or nothing because the read failed.
enum class Read { Found, Missing, TooLarge, Failed };

Read ReadDefault(const WCHAR* name, void* buffer, DWORD size, DWORD* got) {
  for (const DefaultRow& row : kDefaults) {
    if (!SameName(row.name, name) || row.size > size) continue;
    std::memcpy(buffer, row.bytes.data(), row.size);
    *got = row.size;
    return Read::Found;
  }
  return Read::Missing;
}

Read ReadPrinterValue(HANDLE printer, const WCHAR* name, void* buffer, DWORD size, DWORD* got) {
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, static_cast<LPBYTE>(buffer), size,
                                      &needed);
  if (error == ERROR_SUCCESS) {
    *got = needed;
    return Read::Found;
  }
  if (error == ERROR_MORE_DATA) {
    LogTooSmall(needed);
    SetLastError(error);
    return Read::TooLarge;
  }
  // Only a value that is not there falls back to the next source: a read
  // that failed says nothing of the value.
  if (error == ERROR_FILE_NOT_FOUND) return Read::Missing;
  PS_LOG(Error, kContext, "The printer data cannot be read (error %lu).", static_cast<unsigned long>(error));
  // The spooler answers the error itself: it becomes the last error here.
  SetLastError(error);
  return Read::Failed;
}

// Writes on the handle, else on a handle opened for administration. A
// write that fails leaves the spooler's answer as the last error, not that
// of the look-ups of the retry.
bool WriteWithRetry(HANDLE printer, const WCHAR* name, DWORD type, const void* data, DWORD size) {
  auto* bytes = static_cast<LPBYTE>(const_cast<void*>(data));
  DWORD answer = SetPrinterDataW(printer, const_cast<LPWSTR>(name), type, bytes, size);
  if (answer == ERROR_SUCCESS) return true;
  const auto info = QueryPrinterInfo(printer, 4, sizeof(PRINTER_INFO_4W));
  const auto* level4 = InfoRecord<PRINTER_INFO_4W>(info);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE raw = nullptr;
  if (level4 && level4->pPrinterName && OpenPrinterW(level4->pPrinterName, &raw, &defaults)) {
    const UniquePrinter admin(raw);
    answer = SetPrinterDataW(admin.get(), const_cast<LPWSTR>(name), type, bytes, size);
    if (answer == ERROR_SUCCESS) return true;
  }
  SetLastError(answer);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- defaults

bool PrinterDataDefaults::GetValue(const WCHAR* name, void* buffer, DWORD size, PrinterDataSource source) const {
  DWORD got = 0;
  return name && buffer && source == PrinterDataSource::Defaults &&
         ReadDefault(name, buffer, size, &got) == Read::Found;
}

bool PrinterDataDefaults::HasCapability(DWORD) const { return false; }

bool PrinterDataDefaults::IsFunctionEnabled(DWORD, int, PrinterDataSource) const { return false; }

// ---------------------------------------------------------------- reading

bool PrinterDataStore::ReadPrinterData(const WCHAR* name, void* buffer, DWORD size, PrinterDataSource source) const {
  DWORD got = 0;
  Read read = Read::Missing;
  switch (source) {
    case PrinterDataSource::Defaults:
      break;
    case PrinterDataSource::PrinterData:
      read = ReadPrinterValue(printer_, name, buffer, size, &got);
      break;
    case PrinterDataSource::User:
      // The user's own value, else (only when the user has none) the
      // administrator's default.
      switch (ReadUserValue(name, buffer, size)) {
        case UserRead::Found:
          return true;
        case UserRead::Missing:
          return ReadPrinterData(name, buffer, size, PrinterDataSource::AdminDefault);
        case UserRead::TooLarge:
          return false;
        case UserRead::Failed:
          if (!read_failed_) read_error_ = GetLastError();
          read_failed_ = true;
          return false;
      }
      return false;
    case PrinterDataSource::AdminDefault:
      read = ReadPrinterValue(printer_, AdminDefaultName(name).c_str(), buffer, size, &got);
      break;
    case PrinterDataSource::Reserved:
      PS_LOG(Error, kContext, "Currentry not implemented yet.");
      return false;
    default:
      PS_LOG(Error, kContext, "Invalid DataSource type(%d).", static_cast<int>(source));
      return false;
  }
  if (read == Read::Found) return true;
  if (read == Read::Failed) {
    if (!read_failed_) read_error_ = GetLastError();
    read_failed_ = true;
  }
  if (read != Read::Missing) return false;
  return ReadDefault(name, buffer, size, &got) == Read::Found;
}

PrinterDataStore::UserRead PrinterDataStore::ReadUserValue(const WCHAR* name, void* buffer, DWORD size) const {
  WCHAR path[MAX_PATH] = {};
  // A printer without a valid identity has no key of the user's yet; one
  // whose identity cannot be read may well have one.
  UserKeyFault fault = UserKeyFault::None;
  if (!PerUserKeyPath(printer_, path, MAX_PATH, &fault)) {
    // Any other fault leaves its own error.
    if (fault == UserKeyFault::NoIdentity || fault == UserKeyFault::InvalidIdentity) return UserRead::Missing;
    return UserRead::Failed;
  }
  // A read needs no more than the right to read values. Only a key or value
  // that is not there lets the next source answer: a read that failed says
  // nothing of the user's value.
  HKEY opened = nullptr;
  const LSTATUS open = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &opened);
  if (open == ERROR_FILE_NOT_FOUND) return UserRead::Missing;
  if (open != ERROR_SUCCESS) {
    PS_LOG(Error, kContext, "The user's settings cannot be read (error %lu).", static_cast<unsigned long>(open));
    SetLastError(static_cast<DWORD>(open));
    return UserRead::Failed;
  }
  const UniqueRegKey key(opened);
  DWORD type = 0;
  DWORD got = size;
  const LSTATUS status = RegQueryValueExW(key.get(), name, nullptr, &type, static_cast<LPBYTE>(buffer), &got);
  if (status == ERROR_SUCCESS) return UserRead::Found;
  if (status == ERROR_FILE_NOT_FOUND) return UserRead::Missing;
  if (status == ERROR_MORE_DATA) {
    LogTooSmall(got);
    return UserRead::TooLarge;
  }
  PS_LOG(Error, kContext, "The user's settings cannot be read (error %lu).", static_cast<unsigned long>(status));
  SetLastError(static_cast<DWORD>(status));
  return UserRead::Failed;
}

bool PrinterDataStore::GetValue(const WCHAR* name, void* buffer, DWORD size, PrinterDataSource source) const {
  if (!name || !buffer) return false;
  if (!IsSecret(name)) return ReadPrinterData(name, buffer, size, source);

  // A secret is read in its stored form and handed out as it was given.
  alignas(WCHAR) std::array<std::uint8_t, kWorkBytes> stored{};
  bool ok = ReadPrinterData(name, stored.data(), kWorkBytes - sizeof(WCHAR), source);
  std::array<char16_t, kWorkBytes / 2> text{};
  if (ok) {
    const std::span<const char16_t> chars(reinterpret_cast<const char16_t*>(stored.data()), kWorkBytes / 2);
    ok = UnwrapSecret(chars, text);
    // A secret kept that cannot be unwrapped is not a missing one.
    if (!ok) {
      if (!read_failed_) read_error_ = GetLastError();
      read_failed_ = true;
    }
  }
  if (ok) {
    const DWORD needed = static_cast<DWORD>((std::u16string_view(text.data()).size() + 1) * sizeof(WCHAR));
    if (needed > size) {
      LogTooSmall(needed);
      ok = false;
    } else {
      std::memcpy(buffer, text.data(), needed);
    }
  }
  WipeSecret(stored.data(), stored.size());
  WipeSecret(text.data(), sizeof text);
  return ok;
}

// ---------------------------------------------------------------- writing

bool PrinterDataStore::WritePrinterData(const WCHAR* name, DWORD type, const void* data, DWORD size) const {
  return WriteWithRetry(printer_, name, type, data, size);
}

bool PrinterDataStore::WriteUserValue(const WCHAR* name, DWORD type, const void* data, DWORD size) const {
  WCHAR path[MAX_PATH] = {};
  // The key is named by the printer's identity, which until now only the
  // printer's installation or its first DEVMODE made: a value written
  // before either had nowhere to go. An identity that is there but names
  // no key is left as it is. A failure leaves its own error as the last
  // error.
  UserKeyFault fault = UserKeyFault::None;
  if (!PerUserKeyPath(printer_, path, MAX_PATH, &fault) &&
      (fault != UserKeyFault::NoIdentity || !EnsurePrinterId(printer_, nullptr) ||
       !PerUserKeyPath(printer_, path, MAX_PATH, &fault))) {
    switch (fault) {
      // The identity that names the key could not be read: a read failed.
      case UserKeyFault::Unread:
        if (!read_failed_) read_error_ = GetLastError();
        read_failed_ = true;
        break;
      // An identity that is no UUID or could not be made, or a key that
      // cannot be named, leaves its own error.
      case UserKeyFault::Unnamed:
      case UserKeyFault::InvalidIdentity:
      case UserKeyFault::NoIdentity:
      case UserKeyFault::None: break;
    }
    return false;
  }
  HKEY raw = nullptr;
  DWORD disposition = 0;
  if (const LSTATUS created =
          RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, &disposition);
      created != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(created));
    return false;
  }
  const UniqueRegKey key(raw);
  if (disposition == REG_CREATED_NEW_KEY) {
    // The printer's attributes tell the sweep of stale keys whether the key
    // belonged to a local printer.
    const auto info = QueryPrinterInfo(printer_, 4, sizeof(PRINTER_INFO_4W));
    if (const auto* level4 = InfoRecord<PRINTER_INFO_4W>(info)) {
      const DWORD attributes = level4->Attributes;
      std::uint8_t bytes[4] = {static_cast<std::uint8_t>(attributes), static_cast<std::uint8_t>(attributes >> 8),
                               static_cast<std::uint8_t>(attributes >> 16), static_cast<std::uint8_t>(attributes >> 24)};
      // The attributes only help the sweep below; a key without them is kept.
      (void)RegSetValueExW(key.get(), nullptr, 0, REG_BINARY, bytes, sizeof bytes);
    }
    // The sweep answers how many keys went, not a failure.
    (void)RemoveStaleUserSettings();
  }
  const LSTATUS set = RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), size);
  if (set != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(set));
  return set == ERROR_SUCCESS;
}

bool PrinterDataStore::SetValue(const WCHAR* name, DWORD type, const void* data, DWORD size,
                                PrinterDataSource source) const {
  if (!name || (!data && size != 0)) return false;
  std::array<char16_t, WrappedSecretLength(kWorkBytes / 2)> stored{};
  if (IsSecret(name) && type == REG_SZ) {
    // The caller's text up to its terminator or the size given.
    std::array<char16_t, kWorkBytes / 2 + 1> text{};
    const std::size_t chars = std::min<std::size_t>(size / sizeof(WCHAR), kWorkBytes / 2);
    std::memcpy(text.data(), data, chars * sizeof(WCHAR));
    const bool wrapped = WrapSecret(text.data(), stored);
    WipeSecret(text.data(), sizeof text);
    if (!wrapped) return false;
    data = stored.data();
    size = static_cast<DWORD>((std::u16string_view(stored.data()).size() + 1) * sizeof(WCHAR));
  }
  bool ok = false;
  switch (source) {
    case PrinterDataSource::Defaults:
      PS_LOG(Error, kContext, "Cannot set the default value.");
      break;
    case PrinterDataSource::PrinterData:
      ok = WritePrinterData(name, type, data, size);
      break;
    case PrinterDataSource::User:
      ok = WriteUserValue(name, type, data, size);
      break;
    case PrinterDataSource::AdminDefault:
      if (const DWORD answer = SetPrinterDataW(printer_, const_cast<LPWSTR>(AdminDefaultName(name).c_str()), type,
                                               static_cast<LPBYTE>(const_cast<void*>(data)), size);
          answer != ERROR_SUCCESS)
        SetLastError(answer);
      else
        ok = true;
      break;
    case PrinterDataSource::Reserved:
      PS_LOG(Error, kContext, "Currentry not implemented yet.");
      break;
    default:
      PS_LOG(Error, kContext, "Invalid DataSource type(%d).", static_cast<int>(source));
      break;
  }
  WipeSecret(stored.data(), sizeof stored);
  return ok;
}

bool PrinterDataStore::SetString(const WCHAR* name, const WCHAR* text, PrinterDataSource source) const {
  if (!text) return false;
  const DWORD size = static_cast<DWORD>((std::u16string_view(text).size() + 1) * sizeof(WCHAR));
  return SetValue(name, REG_SZ, text, size, source);
}

bool PrinterDataStore::SetBinaryValue(const WCHAR* name, const std::uint8_t (&bytes)[kCapabilityBytes],
                                      PrinterDataSource source) const {
  return SetValue(name, REG_BINARY, bytes, kCapabilityBytes, source);
}

// ---------------------------------------------------------------- the holder

PrinterDataHolder::PrinterDataHolder(HANDLE printer) : store_(MakeModuleObject<PrinterDataStore>(printer)) {}

}  // namespace pscommon
