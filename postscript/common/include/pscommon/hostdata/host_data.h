// What the plug-ins read of the host PostScript driver's own data: the
// product name in the printer's PPD, the host's binary cache of the PPD
// (".BPD": features, options and their display names), the installable
// options the host keeps in printer data "FeatureKeyword", the storage check
// built on them, and the keyword prefix of the printer's PPD. Every offset
// of the host's files is checked against the file before it is followed;
// nothing is written into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "pscommon/text/string_list.h"
#include "vplat/windows.h"

namespace pscommon {

// A host feature or option named by its keyword, or by its index.
struct KeywordOrIndex {
  KeywordOrIndex(const char* k) : keyword(k) {}  // NOLINT: a keyword reads as itself
  KeywordOrIndex(DWORD i) : index(i) {}          // NOLINT
  const char* keyword = nullptr;
  DWORD index = 0;
};

// The text between the parentheses of the PPD's "*Product" entry into
// `buffer` of *size bytes (terminated); *size becomes the name's length.
[[nodiscard]] bool GetPpdProductName(HANDLE printer, char* buffer, DWORD* size);
// The same from the text of a PPD.
[[nodiscard]] bool ProductNameOfPpd(std::string_view ppd, std::string_view& name);
// The printer type of the printer's model: its PPD's product name asked of
// the printer-function module. False (logged) when the module does not
// know it.
[[nodiscard]] bool GetPrinterType(HANDLE printer, WORD* type);

// The selected option's index of a host feature in `devmode` (a full
// DEVMODE with the host's part after the public one), or without one the
// feature's default; -1 when there is none.
int GetCoreOptionIndex(HANDLE printer, KeywordOrIndex feature, std::span<const std::uint8_t> devmode = {});
// The display name of a feature's option, UTF-16 into `buffer` of *size
// bytes (*size becomes the bytes copied, or for a name from the string
// resources the characters loaded).
[[nodiscard]] bool GetCoreOptionDisplayNameW(HANDLE printer, KeywordOrIndex feature, KeywordOrIndex option,
                                             WCHAR* buffer, DWORD* size);
// The same in the ANSI code page.
[[nodiscard]] bool GetCoreOptionDisplayName(HANDLE printer, KeywordOrIndex feature, KeywordOrIndex option,
                                            char* buffer, DWORD* size);

// The host's current option of an installable feature, from printer data
// "FeatureKeyword" (read within "FeatureKeywordSize" and within what was
// read), into `buffer` of `size` bytes.
[[nodiscard]] bool GetFeatureKeywordValue(HANDLE printer, const char* keyword, char* buffer, std::size_t size);
// Whether "FeatureKeyword" holds a record of `keyword`, read the same way.
bool HasFeatureKeyword(HANDLE printer, const char* keyword);

// A storage device is built in or installed: the printer type from the
// private part (or from the PPD's product name), then the printer
// functions of storage and the host's installable option; a read that
// fails answers none.
bool IsStorageInstalled(HANDLE printer, std::span<const std::uint8_t> private_part = {});
// The same into `installed`; false when the printer-function module or the
// host's option cannot be read (the last error says why), which tells
// nothing of the device: a job held on it fails rather than be asked about
// a device it may have.
[[nodiscard]] bool ReadStorageInstalled(HANDLE printer, std::span<const std::uint8_t> private_part, bool* installed);
// An installable option's value by its keyword, empty where the option is
// not there; false when it cannot be read (the last error says why).
using InstalledOptionReader = std::function<bool(const char* keyword, std::string* value)>;
// The same with the installable options as `option` reads them: a job's,
// before the printer keeps them.
[[nodiscard]] bool ReadStorageInstalled(HANDLE printer, std::span<const std::uint8_t> private_part,
                                        const InstalledOptionReader& option, bool* installed);

// The two-letter prefix of the printer's PPD keywords (the first two letters
// of its PPD's file name, upper-cased); the plug-ins' own keywords begin
// with "KV".
class KeywordPrefix {
 public:
  explicit KeywordPrefix(HANDLE printer);
  // False when the printer's PPD could not be named (its driver could not
  // be read): whether keywords need translating is then not known.
  bool Known() const { return known_; }
  bool NeedsTranslation() const { return !prefix_.empty() && prefix_ != "KV"; }
  const std::string& Prefix() const { return prefix_; }
  // A leading "KV" becomes the prefix.
  std::string ToPpd(const char* keyword) const;
  // A leading prefix becomes "KV".
  std::string FromPpd(const char* keyword) const;
  // The same for every string of a multi-string; false (the output empty)
  // when the result does not fit the list's 2048 bytes.
  [[nodiscard]] bool ToPpdList(const char* multi, StringList& out) const;
  [[nodiscard]] bool FromPpdList(const char* multi, StringList& out) const;

 private:
  bool MapList(const char* multi, StringList& out, std::string (KeywordPrefix::*map)(const char*) const) const;
  std::string prefix_;
  bool known_ = false;
};

}  // namespace pscommon
