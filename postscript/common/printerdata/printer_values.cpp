// A printer's values and facts by its handle: support types, network
// address, identity and per-user key, the sweep of stale per-user keys, the
// port's protocol and PRINTER_INFO_2.
#include "pscommon/printerdata/printer_values.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivershared/handles.h"
#include "pscommon/module/memory.h"
#include "pscommon/module/module.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/printerdata/value_names.h"
#include "vplat/com/rpc.h"

namespace pscommon {
namespace {

namespace pv = printer_value;

// The identity text with its terminator.
constexpr std::size_t kIdentityChars = 37;
// Subkey names the sweep reads.
constexpr DWORD kMaxSubkeyName = 64;

// A store made for this one call does the write, so the value also gets SetValue's second try on a
// handle opened for administration.
bool WriteDword(HANDLE printer, const WCHAR* name, DWORD value) {
  return printer && PrinterDataStore(printer).SetValue(name, REG_DWORD, &value, sizeof value,
                                                       PrinterDataSource::PrinterData);
}

bool WriteString(HANDLE printer, const WCHAR* name, const WCHAR* text) {
  return printer && PrinterDataStore(printer).SetString(name, text, PrinterDataSource::PrinterData);
}

// What reading the printer's identity found.
enum class Identity { Found, Absent, Invalid, Failed };

// The identity text of the printer's data, when it is a UUID. A read that
// failed says nothing of it (its error is then the last error).
Identity ReadIdentity(HANDLE printer, WCHAR (&text)[kIdentityChars], GUID* parsed) {
  // The buffer starts as zeros and the read is told of one character less, so the text ends even
  // when the stored value has no terminator.
  WCHAR stored[64] = {};
  DWORD type = 0;
  DWORD needed = 0;
  if (!printer) return Identity::Absent;
  const DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(pv::kPrinterId), &type,
                                      reinterpret_cast<LPBYTE>(stored), sizeof stored - sizeof(WCHAR), &needed);
  if (error == ERROR_FILE_NOT_FOUND) return Identity::Absent;
  // A value too large for an identity is none.
  if (error == ERROR_MORE_DATA) {
    SetLastError(error);
    return Identity::Invalid;
  }
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return Identity::Failed;
  }
  // Only a UUID's text names a key: anything else could reach another key.
  const std::u16string_view id(stored);
  GUID uuid{};
  if (id.size() != kIdentityChars - 1) {
    SetLastError(ERROR_INVALID_DATA);
    return Identity::Invalid;
  }
  if (const RPC_STATUS status = UuidFromStringW(stored, &uuid); status != RPC_S_OK) {
    SetLastError(static_cast<DWORD>(status));
    return Identity::Invalid;
  }
  // The text is kept exactly as stored, not rebuilt from the GUID: it becomes the key's name, and
  // the sweep compares it with key names character by character.
  std::memcpy(text, stored, sizeof text);
  text[kIdentityChars - 1] = 0;
  if (parsed) *parsed = uuid;
  return Identity::Found;
}

// Callers append an identity directly, so the subkey constant has to bring its own separator. An
// empty result means the driver's key has no name, and callers stop there.
std::u16string UserKeysRoot() {
  WCHAR key[MAX_PATH] = {};
  if (!GetDriverRegistryKey(key, MAX_PATH)) return {};
  return std::u16string(key) + pv::kPerUserSubkey;
}

// The identities of every local printer; none when a printer could not be
// listed, opened or read: a key of a printer whose identity is not known
// would be taken for a stale one.
std::optional<std::vector<std::u16string>> LocalPrinterIdentities() {
  std::vector<std::u16string> ids;
  DWORD needed = 0;
  DWORD count = 0;
  // The first call asks for the size and normally fails with needed set. Failure with needed still
  // 0 is a real error; success with 0 means there are no printers, which gives an empty list
  // rather than none.
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count) && needed == 0) return std::nullopt;
  if (needed == 0) return ids;
  // Eight-byte elements align the records' pointers. The size rounds up: 100 bytes take 13
  // elements, 104 bytes.
  std::vector<std::uint64_t> buffer((needed + 7) / 8);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed,
                     &count))
    return std::nullopt;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    HANDLE raw = nullptr;
    if (!printers[i].pPrinterName || !OpenPrinterW(printers[i].pPrinterName, &raw, nullptr)) return std::nullopt;
    const UniquePrinter printer(raw);
    WCHAR id[kIdentityChars] = {};
    switch (ReadIdentity(printer.get(), id, nullptr)) {
      case Identity::Found: ids.emplace_back(id); break;
      // A printer without an identity has no per-user key, since PerUserKeyPath refuses it, so
      // leaving it out of the list endangers none.
      case Identity::Absent: break;
      // An identity that is no UUID as it is read now may be one that names
      // a key: the answer of a failed parse is that of no UUID.
      case Identity::Invalid:
      case Identity::Failed: return std::nullopt;
    }
  }
  return ids;
}

}  // namespace

bool SetUserModePrinterDriver(HANDLE printer, const WCHAR* file_name) {
  return WriteString(printer, pv::kUserModePrinterDriver, file_name);
}
bool SetNetAddress(HANDLE printer, const WCHAR* text) { return WriteString(printer, pv::kNetAddress, text); }
// The WORD is stored as a DWORD, which GetSupportFlag reads back as its low 16 bits.
bool SetSupportJCL(HANDLE printer, WORD value) { return WriteDword(printer, pv::kSupportJCL, value); }
bool SetSupportPagestack(HANDLE printer, WORD value) { return WriteDword(printer, pv::kSupportPagestack, value); }
bool SetSupportSecurePrint(HANDLE printer, WORD value) { return WriteDword(printer, pv::kSupportSecurePrint, value); }

// *size is in bytes: the buffer's capacity going in, the text's length without its terminator on
// success, and the size needed when the value does not fit. The spooler is asked directly, so no
// built-in default answers.
bool GetNetAddress(HANDLE printer, WCHAR* buffer, DWORD* size) {
  if (!printer || !buffer || !size) return false;
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(pv::kNetAddress), &type,
                                      reinterpret_cast<LPBYTE>(buffer), *size, &needed);
  if (error != ERROR_SUCCESS) {
    *size = needed;
    return false;
  }
  // A value without its terminator is ended within the buffer, or refused.
  const std::size_t chars = needed / sizeof(WCHAR);
  std::size_t length = 0;
  while (length < chars && buffer[length]) ++length;
  // Three characters stored without a terminator fill 6 bytes. A 6-byte buffer is refused and
  // *size becomes 8; an 8-byte buffer gets the terminator and *size becomes 6.
  if (length == chars) {
    if ((length + 1) * sizeof(WCHAR) > *size) {
      *size = static_cast<DWORD>((length + 1) * sizeof(WCHAR));
      return false;
    }
    buffer[length] = 0;
  }
  *size = static_cast<DWORD>(length * sizeof(WCHAR));
  return true;
}

// Unlike GetSupportFlag, this tells a missing value from a stored 0; *value is left alone on
// failure.
bool GetSupportPagestack(HANDLE printer, WORD* value) {
  if (!printer || !value) return false;
  DWORD stored = 0;
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(pv::kSupportPagestack), &type, reinterpret_cast<LPBYTE>(&stored),
                      sizeof stored, &needed) != ERROR_SUCCESS)
    return false;
  *value = static_cast<WORD>(stored);
  return true;
}

bool ReadPrinterIdText(HANDLE printer, WCHAR (&text)[37]) {
  return ReadIdentity(printer, text, nullptr) == Identity::Found;
}

// An identity already stored wins over the caller's and is handed back through the pointer. When
// it is absent or invalid, a new one is written: the caller's GUID if it is not nil, else a fresh
// one.
bool EnsurePrinterId(HANDLE printer, GUID* identity) {
  if (!printer) return false;
  WCHAR text[kIdentityChars] = {};
  GUID stored{};
  switch (ReadIdentity(printer, text, &stored)) {
    case Identity::Found:
      if (identity) *identity = stored;
      return true;
    case Identity::Absent:
    case Identity::Invalid: break;
    // An identity that could not be read may be there: another one would
    // part the printer from its users' keys.
    case Identity::Failed: return false;
  }
  GUID uuid{};
  static constexpr GUID kNil{};
  if (identity && std::memcmp(identity, &kNil, sizeof kNil) != 0) {
    uuid = *identity;
  } else {
    const RPC_STATUS status = UuidCreate(&uuid);
    // A UUID that is unique only on this machine is still accepted as an identity.
    if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY) return false;
  }
  RPC_WSTR string = nullptr;
  if (UuidToStringW(&uuid, &string) != RPC_S_OK || !string) return false;
  // The string is freed before the result is looked at, so a failed write does not leak it.
  const bool written = WriteString(printer, pv::kPrinterId, string);
  RpcStringFreeW(&string);
  if (!written) return false;
  // The caller's GUID changes only once the identity is stored, so a failure never hands out one
  // the printer does not have.
  if (identity) *identity = uuid;
  return true;
}

bool PerUserKeyPath(HANDLE printer, WCHAR* buffer, std::size_t capacity, UserKeyFault* fault) {
  UserKeyFault ignored = UserKeyFault::None;
  UserKeyFault& why = fault ? *fault : ignored;
  // Set before the first return so that a null buffer, an empty root and a path too long all
  // report Unnamed; None is set only at the end, with the path in the buffer.
  why = UserKeyFault::Unnamed;
  WCHAR id[kIdentityChars] = {};
  if (!buffer) return false;
  switch (ReadIdentity(printer, id, nullptr)) {
    case Identity::Found: break;
    case Identity::Absent: why = UserKeyFault::NoIdentity; return false;
    case Identity::Invalid: why = UserKeyFault::InvalidIdentity; return false;
    case Identity::Failed: why = UserKeyFault::Unread; return false;
  }
  // The driver's key is named by its resources: a string that cannot be
  // loaded leaves its own error.
  SetLastError(NO_ERROR);
  const std::u16string root = UserKeysRoot();
  if (root.empty() && GetLastError() == NO_ERROR) SetLastError(ERROR_PATH_NOT_FOUND);
  if (root.empty()) return false;
  const std::u16string path = root + id;
  // The terminator needs a place too: a capacity of 260 takes at most 259 characters.
  if (path.size() >= capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  why = UserKeyFault::None;
  return true;
}

// The identity is only read here, not made, so a printer without one answers false.
bool RemoveUserSettings(HANDLE printer) {
  WCHAR path[MAX_PATH] = {};
  return PerUserKeyPath(printer, path, MAX_PATH) && RegDeleteKeyW(HKEY_CURRENT_USER, path) == ERROR_SUCCESS;
}

// Deletes the per-user keys that match no local printer's identity and were marked as a local
// printer's. WriteUserValue runs it after creating a key. A return of 0 means nothing was deleted,
// also when the printers or keys could not be listed.
int RemoveStaleUserSettings() {
  const std::u16string root = UserKeysRoot();
  if (root.empty()) return 0;
  const auto identities = LocalPrinterIdentities();
  if (!identities) return 0;
  const std::vector<std::u16string>& live = *identities;
  const UniqueRegKey keys = OpenRegKey(HKEY_CURRENT_USER, root.c_str(), KEY_ENUMERATE_SUB_KEYS);
  if (!keys) return 0;
  // Names are gathered first and deleted afterwards, because deleting a subkey during the
  // enumeration would shift the indexes and skip others.
  std::vector<std::u16string> stale;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kMaxSubkeyName + 1] = {};
    // The call overwrites the length with that of the name it found, so it is set anew for each
    // key.
    DWORD length = kMaxSubkeyName + 1;
    const LSTATUS status = RegEnumKeyExW(keys.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;
    const std::u16string key(name, length);
    bool used = false;
    for (const auto& id : live) used = used || id == key;
    if (!used) stale.push_back(key);
  }
  int deleted = 0;
  for (const auto& key : stale) {
    const std::u16string path = root + key;
    HKEY user_raw = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &user_raw) != ERROR_SUCCESS) continue;
    DWORD attributes = 0;
    DWORD type = 0;
    DWORD size = sizeof attributes;
    // The key's unnamed value holds the four attribute bytes WriteUserValue stored. Without them,
    // or with another size, the key is kept.
    const bool read = RegQueryValueExW(user_raw, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(&attributes),
                                       &size) == ERROR_SUCCESS &&
                      size == sizeof attributes;
    RegCloseKey(user_raw);
    // Only a key of a local printer: one of a network printer may belong to a
    // printer the machine does not list at the moment.
    if (read && (attributes & PRINTER_ATTRIBUTE_LOCAL) && RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS)
      ++deleted;
  }
  return deleted;
}

// Works by exclusion: what is not recognised as a local port counts as a network port, even an
// empty name. Prefixes are matched in upper case, so the caller has to convert first.
bool IsNetworkPort(const WCHAR* port) {
  if (!port) return false;
  const std::u16string_view p(port);
  auto digits_from = [&](std::size_t at) {
    std::size_t end = at;
    while (end < p.size() && p[end] >= u'0' && p[end] <= u'9') ++end;
    return end - at;
  };
  if (p.starts_with(u"FILE:") || p.starts_with(u"KVUSB") || p.starts_with(u"\\\\")) return false;
  if (p.starts_with(u"COM") || p.starts_with(u"LPT")) {
    const std::size_t n = digits_from(3);
    // The colon is required: "LPT1:" and "COM12:" are local, while "LPT1" falls through and counts
    // as a network port.
    if (n > 0 && 3 + n < p.size() && p[3 + n] == u':') return false;
  }
  // "USB001" and "USB001,..." are local, but "USB001:" is not matched. Three digits guarantee six
  // characters, so p[6] exists whenever the size is not 6.
  if (p.starts_with(u"USB") && digits_from(3) >= 3 && (p.size() == 6 || p[6] == u',')) return false;
  return true;
}

// True means a protocol was written for a changed port; false covers both an unchanged port and a
// failure.
bool UpdatePortProtocol(HANDLE printer, const WCHAR* port) {
  if (!printer || !port) return false;
  const PrinterDataStore store(printer);
  // Brings names to one form for the comparison, so "lpt1" and "LPT1:" count as the same port.
  auto with_colon = [](std::u16string text) {
    for (auto& c : text)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (text.empty() || text.back() != u':') text += u':';
    return text;
  };
  WCHAR last[MAX_PATH] = {};
  if (store.GetValue(pv::kLastCheckedPort, last, sizeof last - sizeof(WCHAR), PrinterDataSource::PrinterData) &&
      with_colon(last) == with_colon(port))
    return false;
  if (!store.SetString(pv::kLastCheckedPort, port, PrinterDataSource::PrinterData)) return false;

  std::u16string upper(port);
  for (auto& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  DWORD protocol = 0;
  // The name is tested before and after the colon is added, as the two families differ. "USB001"
  // is caught only without it; "LPT1" passes the first test and is caught as "LPT1:". Both give
  // protocol 0, and a name that passes twice gives 16.
  if (IsNetworkPort(upper.c_str())) {
    if (upper.empty() || upper.back() != u':') upper += u':';
    protocol = IsNetworkPort(upper.c_str()) ? 16 : 0;
  }
  return WriteDword(printer, pv::kProtocol, protocol);
}

// The caller owns the block and releases it with FreePrinterInfo. The record's strings lie in the
// same block, so they end with it.
PRINTER_INFO_2W* GetPrinterInfo2(HANDLE printer) {
  if (!printer) return nullptr;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return nullptr;
  void* block = AllocMemory(needed);
  if (!block) return nullptr;
  // If the data grew since the size was asked, this call fails and the result is null; there is no
  // second try.
  if (!GetPrinterW(printer, 2, static_cast<LPBYTE>(block), needed, &needed)) {
    FreeMemory(block);
    return nullptr;
  }
  return static_cast<PRINTER_INFO_2W*>(block);
}

// IsRawOnlyPrinter passes null here when its query failed, so FreeMemory has to accept null.
void FreePrinterInfo(PRINTER_INFO_2W* info) { FreeMemory(info); }

// Returns the raw record block, or an empty vector on failure. The record's pointers lead into the
// block, so the vector must outlive their use, and a copy's pointers would still lead into the
// first one.
std::vector<std::uint64_t> QueryPrinterInfo(HANDLE printer, DWORD level, std::size_t min_size) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  // min_size is the size of the level's record; a smaller answer could not be read as that record.
  if (needed == 0 || needed < min_size) return {};
  std::vector<std::uint64_t> block((needed + 7) / 8);
  if (!GetPrinterW(printer, level, reinterpret_cast<LPBYTE>(block.data()), needed, &needed)) return {};
  return block;
}

// The null environment asks for the driver of the current one; size, alignment and lifetime follow
// QueryPrinterInfo.
std::vector<std::uint64_t> QueryPrinterDriverInfo(HANDLE printer, DWORD level, std::size_t min_size) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
  if (needed == 0 || needed < min_size) return {};
  std::vector<std::uint64_t> block((needed + 7) / 8);
  if (!GetPrinterDriverW(printer, nullptr, level, reinterpret_cast<LPBYTE>(block.data()), needed, &needed)) return {};
  return block;
}

// A printer whose record cannot be read answers false, like one that takes other data types.
bool IsRawOnlyPrinter(HANDLE printer) {
  PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
  const bool raw = info && (info->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY);
  FreePrinterInfo(info);
  return raw;
}

}  // namespace pscommon
