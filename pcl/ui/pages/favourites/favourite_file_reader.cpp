// Reading a favourites export file once from its bytes, and checking what it
// says before anything of it is stored.
#include "pages/favourites/favourite_file_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "drivershared/handles.h"
#include "pages/favourites/favourites.h"
#include "pclcommon/settings/old_setting_ids.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_table.h"
#include "vplat/bytes.h"
#include "vplat/files.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr std::u16string_view kHeader = u"Header";
constexpr std::u16string_view kCommentSection = u"Sel Comment";
constexpr std::u16string_view kMarginSection = u"Paper Margin";
constexpr std::size_t kModelNameChars = 31;
// Numbers are read as texts of at most this many characters.
constexpr std::size_t kNumberChars = 63;
// The section names, and the lines of the margins section, each with its
// terminator and the list's own, take at most this many characters; a file
// that holds more is refused, not cut.
constexpr std::size_t kListChars = 2048;
// A paper id and a margin: at most this many digits.
constexpr std::size_t kPaperDigits = 5;
constexpr std::size_t kMarginDigits = 5;

constexpr std::uint16_t kByteOrderMark = 0xFEFF;  // FF FE in the file

// The job copy file's folder and name are this machine's: a copy of every
// job printed with the favourite would go where a file from elsewhere says.
// The settings that name other files travel: the export path and the fax
// document's path name no file the driver opens, and a colour profile is
// taken only where this machine has it in its profile folders.
constexpr DDMID kNotExported[] = {DDMID::DeviceName,
                                  DDMID::Fields,
                                  DDMID::FlagWord1,
                                  DDMID::FlagWord2,
                                  DDMID::SnapshotFilePath,
                                  DDMID::SettingsInUserStore,
                                  DDMID::SelectedFavourite,
                                  DDMID::MarginPaper,
                                  DDMID::MarginLeft,
                                  DDMID::MarginRight,
                                  DDMID::MarginTop,
                                  DDMID::MarginBottom,
                                  DDMID::JobCopyFileDirectory,
                                  DDMID::JobCopyFileName};

bool Listed(DDMID id, std::span<const DDMID> list) { return std::find(list.begin(), list.end(), id) != list.end(); }

// Names compared as the profile functions compare them: the letters of
// the Latin-1 range in either case.
char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}
bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string_view StripQuotes(std::u16string_view v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::u16string Decimal(std::int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

bool Refuse(std::string& why, std::string reason) {
  why = std::move(reason);
  return false;
}

// ---------------------------------------------------------------- the file's lines

// Calls `line` with each line's text: UTF-16LE after the byte-order mark,
// else the ANSI code page, and whether the line is text: an ANSI line with
// a byte that is no character of the code page is not, and reads as empty
// rather than with the default character in that byte's place. Line ends
// are found code unit by code unit (byte by byte in ANSI, where neither CR
// nor LF can be the second byte of a double-byte character).
template <typename Line>
void ForEachLine(std::span<const std::uint8_t> bytes, Line&& line) {
  vbytes::ByteReader r(bytes);
  std::uint16_t mark = 0;
  if (r.peek_at(0, mark) && mark == kByteOrderMark && r.skip(2)) {
    std::u16string text;
    std::uint16_t u = 0;
    while (r.u16(u)) {
      if (u != u'\n' && u != u'\r') {
        text += static_cast<char16_t>(u);
        continue;
      }
      std::uint16_t next = 0;
      if (u == u'\r' && r.peek_at(r.pos(), next) && next == u'\n') (void)r.skip(2);
      line(text, true);
      text.clear();
    }
    if (!text.empty()) line(text, true);
    return;
  }
  std::size_t start = 0;
  std::uint8_t b = 0;
  std::u16string text;
  const auto flush = [&](std::size_t end) {
    const auto piece = bytes.subspan(start, end - start);
    const bool decoded =
        AnsiToWideAlloc(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()), text, true);
    if (!decoded) text.clear();
    line(text, decoded);
  };
  while (!r.at_end()) {
    const std::size_t at = r.pos();
    if (!r.u8(b)) break;
    if (b != '\n' && b != '\r') continue;
    std::uint8_t next = 0;
    if (b == '\r' && r.peek_at(r.pos(), next) && next == '\n') (void)r.skip(1);
    flush(at);
    start = r.pos();
  }
  if (start < bytes.size()) flush(bytes.size());
}

}  // namespace

IniFileText IniFileText::Parse(std::span<const std::uint8_t> bytes) {
  IniFileText file;
  ForEachLine(bytes, [&file](std::u16string_view text, bool decoded) {
    file.all_text_ = file.all_text_ && decoded;
    if (const std::size_t nul = text.find(u'\0'); nul != std::u16string_view::npos) text = text.substr(0, nul);
    const std::u16string_view t = Trim(text);
    if (t.empty() || t.front() == u';') return;
    if (t.front() == u'[') {
      const std::u16string_view rest = t.substr(1);
      std::u16string name(Trim(rest.substr(0, rest.find(u']'))));
      file.names_.push_back(name);
      file.sections_.push_back(Section{std::move(name), {}});
      return;
    }
    // Entries before the first section belong to none.
    if (file.sections_.empty()) return;
    IniEntry entry;
    const std::size_t eq = t.find(u'=');
    entry.key = std::u16string(Trim(t.substr(0, eq)));
    if (eq != std::u16string_view::npos) {
      entry.value = std::u16string(Trim(t.substr(eq + 1)));
      entry.has_value = true;
    }
    file.sections_.back().entries.push_back(std::move(entry));
  });
  return file;
}

const std::vector<IniEntry>* IniFileText::Entries(std::u16string_view section) const {
  for (const Section& s : sections_)
    if (SameName(s.name, section)) return &s.entries;
  return nullptr;
}

std::optional<std::u16string_view> IniFileText::Value(std::u16string_view section, std::u16string_view key) const {
  const std::vector<IniEntry>* entries = Entries(section);
  if (!entries) return std::nullopt;
  for (const IniEntry& e : *entries)
    if (SameName(e.key, key)) return StripQuotes(e.value);
  return std::nullopt;
}

bool IsNeverExported(DDMID id) { return Listed(id, kNotExported); }

std::optional<std::u16string> SettingFileText(const SettingsView& view, DDMID id) {
  if (id != DDMID::JobText) {
    const auto text = view.Text(id);
    return text ? std::optional<std::u16string>(*text) : std::nullopt;
  }
  const auto field = view.Field(id);
  if (!field) return std::nullopt;
  const auto* chars = reinterpret_cast<const char*>(field->data());
  std::u16string text;
  if (!AnsiToWideAlloc(std::string_view(chars, strnlen(chars, field->size())), text)) return std::nullopt;
  return text;
}

bool SetSettingFileText(const SettingsView& view, DDMID id, std::u16string_view text) {
  if (id != DDMID::JobText) return view.SetText(id, text) == SettingStatus::Ok;
  const auto field = view.Field(id);
  std::string bytes;
  if (!field || !WideToAnsiAlloc(text, bytes) || bytes.size() + 1 > field->size()) return false;
  std::fill(field->begin(), field->end(), std::uint8_t{0});
  std::copy(bytes.begin(), bytes.end(), field->begin());
  return true;
}

bool ReadFavouriteFileBytes(const WCHAR* path, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!path) return false;
  UniqueHandle file(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || file.get() == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      static_cast<std::uint64_t>(size.QuadPart) > kMaxFavouriteFileBytes)
    return false;
  out.assign(static_cast<std::size_t>(size.QuadPart), 0);
  DWORD got = 0;
  if (!out.empty() && (!ReadFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &got, nullptr) ||
                       got != out.size())) {
    out.clear();
    return false;
  }
  return true;
}

namespace {

// ---------------------------------------------------------------- what the file says

// A key's value; false when it is missing or longer than `max_chars`.
bool ReadKey(const IniFileText& file, std::u16string_view section, std::u16string_view key, std::size_t max_chars,
             std::u16string& out) {
  const auto value = file.Value(section, key);
  if (!value || value->size() > max_chars) return false;
  out = *value;
  return true;
}

bool ReadNumber(const IniFileText& file, std::u16string_view section, std::u16string_view key, std::int32_t& out) {
  std::u16string text;
  if (!ReadKey(file, section, key, kNumberChars, text)) return false;
  std::string ansi;
  return WideToAnsiAlloc(text, ansi) && ParseInt32Text(ansi.c_str(), out);
}

// A multi-line text of at most `max_bytes` ANSI bytes: Size (the bytes and
// a terminator), String1..StringNum (the lines), joined by CR LF.
bool ReadIniText(const IniFileText& file, std::u16string_view section, std::size_t max_bytes, std::u16string& out) {
  std::int32_t size = 0, lines = 0;
  if (!ReadNumber(file, section, u"Size", size) || !ReadNumber(file, section, u"Num", lines)) return false;
  // Each line but the last adds its CR LF, so a text of Size - 1 bytes has
  // at most Size / 2 + 1 lines.
  if (size <= 0 || static_cast<std::size_t>(size) > max_bytes + 1 || lines <= 0 || lines > size / 2 + 1) return false;
  const auto bound = static_cast<std::size_t>(size);
  out.clear();
  for (std::int32_t i = 1; i <= lines; ++i) {
    std::u16string line;
    if (!ReadKey(file, section, u"String" + Decimal(i), bound, line)) return false;
    if (i > 1) out += u"\r\n";
    out += line;
    // A character is at least one byte: the length alone may refuse it.
    if (out.size() + 1 > bound || std::size_t{GetAnsiByteLength(out)} + 1 > bound) return false;
  }
  return true;
}

// Names of a list the profile functions would give whole: each with its
// terminator and the list's own within kListChars.
bool FitsList(const std::vector<std::u16string>& items) {
  std::size_t chars = 1;
  for (const std::u16string& item : items) chars += item.size() + 1;
  return chars <= kListChars;
}

// A decimal number without sign of at most `digits` digits.
bool ParseDigits(std::u16string_view text, std::size_t digits, std::int32_t& out) {
  if (text.empty() || text.size() > digits) return false;
  out = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    out = out * 10 + (c - u'0');
  }
  return true;
}

// The number after `letter` up to the next comma.
bool ParseMarginField(std::u16string_view value, char16_t letter, std::int32_t& out) {
  const std::size_t at = value.find(letter);
  if (at == std::u16string_view::npos) return false;
  std::u16string_view digits = value.substr(at + 1);
  digits = digits.substr(0, digits.find(u','));
  return ParseDigits(digits, kMarginDigits, out);
}

// Whether a number fits the setting's stored width and, for a flag, is 0
// or 1. Whether the model offers it is asked when it is stored.
bool NumberFits(DDMID id, vorl::SettingValueType type, std::int32_t value) {
  std::uint32_t mask = 0;
  if (vorl::GetFlagMask(vorl::to_u16(id), mask)) return value == 0 || value == 1;
  switch (type) {
    case vorl::SettingValueType::Byte:
      return value >= 0 && value <= 0xFF;
    case vorl::SettingValueType::Short:
      return value >= -0x8000 && value <= 0x7FFF;
    case vorl::SettingValueType::UShort:
      return value >= 0 && value <= 0xFFFF;
    case vorl::SettingValueType::Int32:
    case vorl::SettingValueType::Long:
    case vorl::SettingValueType::ULong:
    case vorl::SettingValueType::FontLong:
      return true;
    case vorl::SettingValueType::None:
    case vorl::SettingValueType::Text:
    case vorl::SettingValueType::LogFont:
      return false;
  }
  return false;
}

bool ReadSetting(const IniFileText& file, const std::u16string& section, std::uint16_t layout,
                 FavouriteFileSetting& out, std::string& why) {
  std::int32_t old_id = 0;
  DDMID id = DDMID::None;
  if (!ParseDigits(section, 5, old_id) || old_id > 0xFFFF ||
      !MapOldSettingId(static_cast<std::uint16_t>(old_id), &id, layout))
    return Refuse(why, "unknown section");
  vorl::DmaStatus status{};
  const vorl::SettingRangeEntry* entry = nullptr;
  const vorl::SettingTypeRow* row = vorl::FindSettingRow(id, status, &entry);
  if (!row || !entry || status != vorl::DmaStatus::Ok || entry->store == vorl::SettingStore::PrinterData ||
      row->type == vorl::SettingValueType::LogFont || IsNeverExported(id))
    return Refuse(why, "a setting that cannot be imported");
  out = FavouriteFileSetting{};
  out.id = id;
  if (row->type == vorl::SettingValueType::Text) {
    out.is_text = true;
    // JobText's field holds as many bytes as the file's text may have, with
    // its terminator; every other field two bytes a character.
    const bool eight_bit = id == DDMID::JobText;
    const std::size_t chars = eight_bit ? row->max_size : row->max_size / 2;
    if (chars == 0 || !ReadIniText(file, section, chars - 1, out.text) || out.text.size() + 1 > chars)
      return Refuse(why, "a text that is cut short or too long");
    return true;
  }
  if (!ReadNumber(file, section, u"Data", out.number) || !NumberFits(id, row->type, out.number))
    return Refuse(why, "a value missing or out of range");
  return true;
}

bool ReadMargins(const IniFileText& file, std::vector<FavouriteFileMargin>& out, std::string& why) {
  const std::vector<IniEntry>* entries = file.Entries(kMarginSection);
  if (!entries) return true;
  std::vector<std::u16string> lines;
  for (const IniEntry& e : *entries) lines.push_back(e.has_value ? e.key + u"=" + e.value : e.key);
  if (!FitsList(lines)) return Refuse(why, "too many margin lines");
  for (const IniEntry& e : *entries) {
    std::int32_t paper = 0;
    if (!e.has_value || !ParseDigits(e.key, kPaperDigits, paper) || paper > 0xFFFF)
      return Refuse(why, "a margin line without its paper");
    std::int32_t l = 0, r = 0, t = 0, b = 0;
    if (!ParseMarginField(e.value, u'L', l) || !ParseMarginField(e.value, u'R', r) ||
        !ParseMarginField(e.value, u'T', t) || !ParseMarginField(e.value, u'B', b))
      return Refuse(why, "a margin line that cannot be read");
    FavouriteFileMargin margin;
    margin.paper = Decimal(paper);
    margin.paper_id = static_cast<std::uint16_t>(paper);
    margin.caller[0] = t;
    margin.caller[1] = b;
    margin.caller[2] = r;
    margin.caller[3] = l;
    out.push_back(std::move(margin));
  }
  return true;
}

}  // namespace

bool ReadFavouriteFile(std::span<const std::uint8_t> bytes, const SettingsView& current, FavouriteFile& out,
                       std::string& why) {
  out = FavouriteFile{};
  why.clear();
  const IniFileText file = IniFileText::Parse(bytes);
  // A line read otherwise than it was written could change what it says.
  if (!file.AllText()) return Refuse(why, "a line that is no text of this computer's code page");
  const auto own_model = current.Text(DDMID::ModelName);
  if (!own_model) return Refuse(why, "the printer's model name cannot be read");
  std::u16string model_name, name;
  std::int32_t drv = 0, ddm = 0;
  if (!ReadKey(file, kHeader, u"Model Name", kModelNameChars, model_name) || model_name != *own_model)
    return Refuse(why, "another printer model");
  if (!ReadNumber(file, kHeader, u"DRVVersion", drv) || !ReadNumber(file, kHeader, u"DDMVersion", ddm) || ddm < 0 ||
      ddm > 0xFFFF || drv < 0 || drv > 0xFFFF)
    return Refuse(why, "versions missing or out of range");
  // The name and the comment take the rules of the ones a user types.
  if (!ReadKey(file, kHeader, u"Sel Name", kFavouriteNameBytes, name) || !IsFavouriteName(name))
    return Refuse(why, "name missing, too long or of characters a name cannot hold");
  if (!ReadIniText(file, kCommentSection, kFavouriteCommentBytes, out.comment) || !IsFavouriteComment(out.comment))
    return Refuse(why, "comment missing, too long, cut short or of characters a comment cannot hold");
  out.name = std::move(name);

  if (!FitsList(file.SectionNames())) return Refuse(why, "too many sections");
  for (const std::u16string& section : file.SectionNames()) {
    if (section == kHeader || section == kCommentSection) continue;
    // Sections after the margins are not read.
    if (section == kMarginSection) return ReadMargins(file, out.margins, why);
    FavouriteFileSetting setting;
    if (!ReadSetting(file, section, static_cast<std::uint16_t>(ddm), setting, why)) return false;
    out.settings.push_back(std::move(setting));
  }
  return true;
}

}  // namespace vorlui
