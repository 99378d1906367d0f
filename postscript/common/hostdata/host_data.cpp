// The host driver's data as the plug-ins read it: the PPD's product name,
// the binary PPD cache, "FeatureKeyword", the storage check and the keyword
// prefix.
#include "pscommon/hostdata/host_data.h"

#include "hostdata/bpd_cache.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "drivershared/handles.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/log/log.h"
#include "pscommon/module/module.h"
#include "pscommon/printerdata/printer_values.h"
#include "pscommon/module/printer_functions.h"
#include "vplat/bytes.h"
#include "vplat/devmode.h"

namespace pscommon {
namespace {

// Host files larger than this are no PPD or cache of ours to read.
constexpr DWORD kMaxHostFile = 16 * 1024 * 1024;
constexpr DWORD kMaxFeatureKeywordData = 64 * 1024;

// The printer's PPD (the host driver's data file).
std::u16string PpdPath(HANDLE printer) {
  const auto info = QueryPrinterDriverInfo(printer, 2, sizeof(DRIVER_INFO_2W));
  const auto* driver = InfoRecord<DRIVER_INFO_2W>(info);
  return driver && driver->pDataFile ? std::u16string(driver->pDataFile) : std::u16string();
}

std::vector<std::uint8_t> ReadWholeFile(const std::u16string& path) {
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file || file.get() == INVALID_HANDLE_VALUE) return {};
  const DWORD size = GetFileSize(file.get(), nullptr);
  if (size == INVALID_FILE_SIZE || size == 0 || size > kMaxHostFile) return {};
  std::vector<std::uint8_t> bytes(size);
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes.data(), size, &got, nullptr)) return {};
  bytes.resize(got);
  return bytes;
}

std::u16string CachePath(const std::u16string& ppd) {
  const std::size_t slash = ppd.find_last_of(u"\\/");
  const std::size_t dot = ppd.rfind(u'.');
  const bool has_extension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
  return ppd.substr(0, has_extension ? dot : ppd.size()) + u".BPD";
}

BpdCache ReadCache(HANDLE printer) {
  const std::u16string ppd = PpdPath(printer);
  return BpdCache(ppd.empty() ? std::vector<std::uint8_t>() : ReadWholeFile(CachePath(ppd)));
}

// A string of the host's own resources, from a module already in the
// process: the cache's module, else ADOBEPSU, else PS5UI. Nothing is loaded
// by a name the cache gives.
int LoadHostString(std::string_view cache_module, UINT id, WCHAR* buffer, int chars) {
  std::vector<std::u16string> names;
  if (!cache_module.empty()) names.emplace_back(cache_module.begin(), cache_module.end());
  names.emplace_back(u"ADOBEPSU");
  names.emplace_back(u"PS5UI");
  for (const auto& name : names) {
    const HMODULE module = GetModuleHandleW(name.c_str());
    if (!module) continue;
    const int n = LoadStringW(module, id, buffer, chars);
    if (n > 0) return n;
  }
  return 0;
}

}  // namespace

bool GetPpdProductName(HANDLE printer, char* buffer, DWORD* size) {
  if (!printer || !buffer || !size) return false;
  const std::u16string ppd = PpdPath(printer);
  if (ppd.empty()) return false;
  const std::vector<std::uint8_t> bytes = ReadWholeFile(ppd);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string_view name;
  if (!ProductNameOfPpd(text, name)) return false;
  const DWORD capacity = *size;
  *size = static_cast<DWORD>(name.size());
  if (name.size() >= capacity) return false;
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  return true;
}

bool ProductNameOfPpd(std::string_view text, std::string_view& name) {
  const std::size_t entry = text.find("\n*Product");
  if (entry == std::string_view::npos) return false;
  // From the character after the colon, on the same line.
  const std::size_t line_end = text.find('\n', entry + 1);
  const std::string_view line = text.substr(entry + 1, line_end == std::string_view::npos ? text.npos : line_end - entry - 1);
  const std::size_t colon = line.find(':');
  const std::size_t quote = colon == std::string_view::npos ? colon : line.find('"', colon + 1);
  const std::size_t open = quote == std::string_view::npos ? quote : line.find('(', quote + 1);
  const std::size_t close = open == std::string_view::npos ? open : line.find(')', open + 1);
  if (close == std::string_view::npos) return false;
  name = line.substr(open + 1, close - open - 1);
  return true;
}

int GetCoreOptionIndex(HANDLE printer, KeywordOrIndex feature, std::span<const std::uint8_t> devmode) {
  const BpdCache cache = ReadCache(printer);
  std::uint32_t position = 0;
  std::size_t record = 0;
  if (!cache.Valid() || !cache.Feature(feature, position, record)) return -1;
  if (devmode.empty()) return static_cast<int>(cache.DefaultOption(record));
  // The host's part lies in the DEVMODE's own driver-extra bytes: a
  // selection is read only there, never in what follows them in the buffer.
  WORD dm_size = 0;
  WORD dm_extra = 0;
  const vbytes::ByteReader whole(devmode);
  if (!whole.peek_at(offsetof(DEVMODEW, dmSize), dm_size) ||
      !whole.peek_at(offsetof(DEVMODEW, dmDriverExtra), dm_extra))
    return -1;
  const vbytes::ByteReader r(devmode.first(std::min<std::size_t>(devmode.size(), std::size_t{dm_size} + dm_extra)));
  std::uint32_t selections = 0;
  // Each selection is {option index, next}: the index is its first byte.
  std::uint8_t selected = 0;
  if (!r.peek_at(std::size_t{dm_size} + 0xC0, selections) || position >= selections ||
      !r.peek_at(std::size_t{dm_size} + 0xC4 + 2 * std::size_t{position}, selected))
    return -1;
  return selected;
}

bool GetCoreOptionDisplayNameW(HANDLE printer, KeywordOrIndex feature, KeywordOrIndex option, WCHAR* buffer,
                               DWORD* size) {
  if (!buffer || !size) return false;
  const BpdCache cache = ReadCache(printer);
  std::uint32_t position = 0;
  std::size_t feature_record = 0;
  std::size_t option_record = 0;
  if (!cache.Valid() || !cache.Feature(feature, position, feature_record) ||
      !cache.Option(feature_record, option, option_record))
    return false;
  const std::int32_t display = cache.DisplayName(option_record);
  if (display >= 0) {
    const std::u16string_view name = cache.Utf16(static_cast<std::uint32_t>(display));
    const DWORD bytes = static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR));
    if (name.empty() || bytes > *size) return false;
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *size = bytes - sizeof(WCHAR);
    return true;
  }
  // Room for no character would ask the system for the text in place, a
  // pointer written into the buffer.
  if (*size < sizeof(WCHAR)) return false;
  const int chars = LoadHostString(cache.ResourceModule(), static_cast<UINT>(display & 0xFFFF), buffer,
                                   static_cast<int>(*size / sizeof(WCHAR)));
  if (chars <= 0) return false;
  *size = static_cast<DWORD>(chars);
  return true;
}

bool GetCoreOptionDisplayName(HANDLE printer, KeywordOrIndex feature, KeywordOrIndex option, char* buffer,
                              DWORD* size) {
  if (!buffer || !size || *size == 0) return false;
  std::vector<WCHAR> wide(static_cast<std::size_t>(*size) + 1, 0);
  DWORD wide_size = static_cast<DWORD>(*size * sizeof(WCHAR));
  if (!GetCoreOptionDisplayNameW(printer, feature, option, wide.data(), &wide_size)) return false;
  const int n = WideToAnsi(buffer, wide.data(), static_cast<int>(*size));
  if (n <= 0) return false;
  *size = static_cast<DWORD>(n - 1);
  return true;
}

namespace {

// The host's "FeatureKeyword" data as read: within "FeatureKeywordSize"
// and within the bytes the read gave. Empty when either cannot be read, or
// the data is longer than the size the host declared.
// `failed`, when given, tells a read that failed (its error the last error)
// from data that is not there or not whole.
std::vector<char> ReadFeatureKeywords(HANDLE printer, bool* failed = nullptr) {
  if (failed) *failed = false;
  const auto read_failed = [failed](DWORD error) {
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_MORE_DATA) return false;
    SetLastError(error);
    if (failed) *failed = true;
    return true;
  };
  DWORD declared = 0;
  DWORD type = 0;
  DWORD needed = 0;
  DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), &type,
                                reinterpret_cast<LPBYTE>(&declared), sizeof declared, &needed);
  if (read_failed(error) || error != ERROR_SUCCESS || declared == 0 || declared > kMaxFeatureKeywordData) return {};
  std::vector<char> data(declared);
  error = GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), &type, reinterpret_cast<LPBYTE>(data.data()),
                          declared, &needed);
  if (read_failed(error) || error != ERROR_SUCCESS) return {};
  data.resize(std::min<std::size_t>(needed, declared));
  return data;
}

// The option of the first record of `keyword`: records of a feature, a NUL,
// an option, a NUL and a line feed (other bytes may stand before it), ended
// by a NUL where a record would begin. The walk stays within `all`: a
// record cut short ends it.
bool FindFeatureKeywordRecord(std::string_view all, std::string_view keyword, std::string_view* option) {
  std::size_t at = 0;
  while (at < all.size() && all[at] != '\0') {
    const std::size_t key_end = all.find('\0', at);
    const std::size_t option_end = key_end == std::string_view::npos ? key_end : all.find('\0', key_end + 1);
    if (option_end == std::string_view::npos) return false;
    if (all.substr(at, key_end - at) == keyword) {
      *option = all.substr(key_end + 1, option_end - key_end - 1);
      return true;
    }
    const std::size_t line_end = all.find('\n', option_end + 1);
    if (line_end == std::string_view::npos) return false;
    at = line_end + 1;
  }
  return false;
}

}  // namespace

bool GetFeatureKeywordValue(HANDLE printer, const char* keyword, char* buffer, std::size_t size) {
  if (!printer || !keyword || !buffer || size == 0) return false;
  const std::vector<char> data = ReadFeatureKeywords(printer);
  std::string_view value;
  if (!FindFeatureKeywordRecord(std::string_view(data.data(), data.size()), keyword, &value) || value.size() >= size)
    return false;
  std::memcpy(buffer, value.data(), value.size());
  buffer[value.size()] = '\0';
  return true;
}

bool HasFeatureKeyword(HANDLE printer, const char* keyword) {
  if (!printer || !keyword) return false;
  const std::vector<char> data = ReadFeatureKeywords(printer);
  std::string_view value;
  return FindFeatureKeywordRecord(std::string_view(data.data(), data.size()), keyword, &value);
}

bool GetPrinterType(HANDLE printer, WORD* type) {
  char product[256] = {};
  DWORD size = sizeof product;
  if (!type || !GetPpdProductName(printer, product, &size) || product[0] == '\0') return false;
  WORD answer = 0;
  if (!CallPrinterFunction(PrinterFunctionId::PrinterType, 0, product, &answer) || answer == 0) {
    PS_LOG(Error, "GetPrinterType", "Not support KVPS_PRNFUNC_GETPRINTERTYPE. szProductName=[%s]", product);
    return false;
  }
  *type = answer;
  return true;
}

bool IsStorageInstalled(HANDLE printer, std::span<const std::uint8_t> private_part) {
  bool installed = false;
  return ReadStorageInstalled(printer, private_part, &installed) && installed;
}

bool ReadStorageInstalled(HANDLE printer, std::span<const std::uint8_t> private_part, bool* installed) {
  const InstalledOptionReader host = [printer](const char* keyword, std::string* value) {
    bool failed = false;
    const std::vector<char> data = ReadFeatureKeywords(printer, &failed);
    if (failed) return false;
    std::string_view found;
    value->clear();
    if (FindFeatureKeywordRecord(std::string_view(data.data(), data.size()), keyword, &found) && found.size() < 64)
      *value = found;
    return true;
  };
  return ReadStorageInstalled(printer, private_part, host, installed);
}

bool ReadStorageInstalled(HANDLE printer, std::span<const std::uint8_t> private_part,
                          const InstalledOptionReader& option, bool* installed) {
  if (!installed) return false;
  *installed = false;
  // The module's answers decide: one it cannot give is no answer.
  const auto ask = [](PrinterFunctionId function, WORD type, LPVOID input, LPVOID output, bool* answered) {
    const PrinterFunctionAnswer answer = AskPrinterFunction(function, type, input, output);
    *answered = answer == PrinterFunctionAnswer::Answered;
    return answer != PrinterFunctionAnswer::Unreachable;
  };
  bool answered = false;
  WORD printer_type = 0;
  if (!private_part.empty()) {
    printer_type = GetDevmodePrinterType(private_part);
  } else {
    char product[256] = {};
    DWORD size = sizeof product;
    // A PPD without a product name names no printer type of storage.
    if (!GetPpdProductName(printer, product, &size) || product[0] == '\0') return true;
    if (!ask(PrinterFunctionId::PrinterType, 0, product, &printer_type, &answered)) return false;
    if (!answered) return true;
  }
  DWORD built_in = 0;
  if (!ask(PrinterFunctionId::StorageBuiltIn, printer_type, nullptr, &built_in, &answered)) return false;
  if (answered && built_in != 0) {
    *installed = true;
    return true;
  }
  char keyword[64] = "KVHardDisk";
  // Without an answer the keyword stays the usual one.
  if (!ask(PrinterFunctionId::StorageKeyword, printer_type, nullptr, keyword, &answered)) return false;
  keyword[sizeof keyword - 1] = '\0';
  if (keyword[0] == '\0') return true;
  std::string value;
  if (!option(keyword, &value)) return false;
  *installed = !value.empty() && value != "False";
  return true;
}

KeywordPrefix::KeywordPrefix(HANDLE printer) {
  const std::u16string ppd = PpdPath(printer);
  if (ppd.empty()) return;
  known_ = true;
  const std::size_t slash = ppd.find_last_of(u"\\/");
  const std::u16string_view name = std::u16string_view(ppd).substr(slash == std::u16string::npos ? 0 : slash + 1);
  if (name.size() < 2) return;
  for (std::size_t i = 0; i < 2; ++i) {
    const char16_t c = name[i];
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
      prefix_.clear();
      return;
    }
    prefix_ += static_cast<char>(c >= u'a' ? c - u'a' + u'A' : c);
  }
}

std::string KeywordPrefix::ToPpd(const char* keyword) const {
  if (!keyword) return {};
  const std::string_view k(keyword);
  return prefix_.empty() || !k.starts_with("KV") ? std::string(k) : prefix_ + std::string(k.substr(2));
}

std::string KeywordPrefix::FromPpd(const char* keyword) const {
  if (!keyword) return {};
  const std::string_view k(keyword);
  return prefix_.empty() || !k.starts_with(prefix_) ? std::string(k) : "KV" + std::string(k.substr(prefix_.size()));
}

bool KeywordPrefix::MapList(const char* multi, StringList& out, std::string (KeywordPrefix::*map)(const char*) const) const {
  // Copied first: `multi` may be the output's own strings.
  const StringList in(multi);
  out.Reset();
  for (int i = 0; i < in.Count(); ++i)
    if (!out.Append((this->*map)(in.At(i)).c_str())) {
      out.Reset();
      return false;
    }
  return true;
}

bool KeywordPrefix::ToPpdList(const char* multi, StringList& out) const { return MapList(multi, out, &KeywordPrefix::ToPpd); }

bool KeywordPrefix::FromPpdList(const char* multi, StringList& out) const {
  return MapList(multi, out, &KeywordPrefix::FromPpd);
}

}  // namespace pscommon
