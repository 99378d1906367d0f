// Checking and keeping the PJL header table.
#include "escape/header_table.h"

#include <new>
#include <optional>
#include <string_view>

#include "escape/private_escapes.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/pjl/pjl_vocabulary.h"
#include "vplat/bytes.h"

namespace vorlgfx {
namespace {

constexpr char kLineEnd = '\n';
constexpr char kReturn = '\r';
constexpr std::string_view kPjlPrefix = "@PJL";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7F;
}

// Takes the blanks at the front of `s`; how many there were.
std::size_t SkipBlanks(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && IsBlank(s[n])) ++n;
  s.remove_prefix(n);
  return n;
}

// Takes `word` (in any case, as PJL reads its words) from the front of `s`.
bool TakeWord(std::string_view& s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  s.remove_prefix(word.size());
  return true;
}

// What follows the word ENTER in a line that enters a printer language
// ("@PJL ENTER ..."); nothing for any other line. The printer reads what
// follows such a line in the stream in that language, not as PJL.
std::optional<std::string_view> EnterArguments(std::string_view line) {
  if (line.substr(0, kPjlPrefix.size()) != kPjlPrefix) return std::nullopt;
  line.remove_prefix(kPjlPrefix.size());
  if (SkipBlanks(line) == 0 || !TakeWord(line, "ENTER")) return std::nullopt;
  if (!line.empty() && !IsBlank(line.front())) return std::nullopt;
  return line;
}

// " LANGUAGE=PCLXL", with the blanks PJL allows around its words.
bool NamesPclXl(std::string_view arguments) {
  if (SkipBlanks(arguments) == 0 || !TakeWord(arguments, "LANGUAGE")) return false;
  SkipBlanks(arguments);
  if (arguments.empty() || arguments.front() != '=') return false;
  arguments.remove_prefix(1);
  SkipBlanks(arguments);
  if (!TakeWord(arguments, "PCLXL")) return false;
  SkipBlanks(arguments);
  return arguments.empty();
}

bool OnlySpaces(std::string_view line) {
  return !line.empty() && line.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::size_t JobHeaderPlaceholderWidth(ModelFile* model) {
  return HasModelFeature(model, ModelFeature::kJobAttributeMode) ? kPjlBookletPlaceholderJobAttr
                                                                  : kPjlBookletPlaceholder;
}

bool HasJobHeaderFrame(std::span<const std::uint8_t> header, std::uint32_t placeholder,
                       std::size_t placeholder_width) {
  const std::string_view text(reinterpret_cast<const char*>(header.data()), header.size());
  const std::string_view uel = kPjlUelText;
  if (text.empty() || text.front() != kPjlUelEscape || text.substr(1, uel.size()) != uel) return false;
  std::size_t at = 1 + uel.size();
  bool placeholder_met = placeholder == 0;
  bool switched = false;
  while (at < text.size()) {
    // Nothing may follow the switch into PCL XL: the printer reads it as
    // the stream.
    if (switched) return false;
    const std::size_t end = text.find(kLineEnd, at);
    if (end == std::string_view::npos) return false;
    std::string_view line = text.substr(at, end - at);
    if (at == placeholder && placeholder != 0) {
      // The set number's place: nothing but its spaces, written over later.
      if (line.size() != placeholder_width || !OnlySpaces(line)) return false;
      placeholder_met = true;
    } else {
      if (!line.empty() && line.back() == kReturn) line.remove_suffix(1);
      for (char c : line)
        if (IsControl(c)) return false;
      // Spaces alone are a set number's place, which the table must name.
      if (OnlySpaces(line)) return false;
      if (const auto arguments = EnterArguments(line)) {
        if (!NamesPclXl(*arguments)) return false;
        switched = true;
      }
    }
    at = end + 1;
  }
  // A placeholder offset that names no line's start would be written over
  // some other line.
  return placeholder_met && switched;
}

HeaderTableResult KeepPjlHeaderTable(EscapeStore& store, std::span<const std::uint8_t> payload,
                                     std::uint32_t max_entry_bytes, std::size_t placeholder_width) {
  vbytes::ByteReader r(payload);
  std::uint32_t count = 0, stride = 0, first = 0, offsets = 0;
  if (!r.u32(count) || !r.u32(stride) || !r.u32(first) || !r.u32(offsets)) return HeaderTableResult::Malformed;
  // Sizes in 64 bits: no product of the caller's numbers can wrap.
  const std::uint64_t entries_bytes = std::uint64_t{count} * stride;
  const std::uint64_t needed = kPjlHeaderTableHead + entries_bytes + std::uint64_t{count} * 4;
  if (count == 0 || stride < 4 || stride > max_entry_bytes || needed > payload.size() || first != kPjlHeaderTableHead ||
      offsets != kPjlHeaderTableHead + entries_bytes)
    return HeaderTableResult::Malformed;
  std::span<const std::uint8_t> entries, placeholders;
  if (!r.bytes(static_cast<std::size_t>(entries_bytes), entries) || !r.bytes(std::size_t{count} * 4, placeholders))
    return HeaderTableResult::Malformed;
  vbytes::ByteReader places(placeholders);
  for (std::uint32_t i = 0; i < count; ++i) {
    vbytes::ByteReader entry(entries.subspan(static_cast<std::size_t>(i) * stride, stride));
    std::uint32_t length = 0, placeholder = 0;
    std::span<const std::uint8_t> header;
    if (!entry.u32(length) || !entry.bytes(length, header) || !places.u32(placeholder))
      return HeaderTableResult::Malformed;
    if (!HasJobHeaderFrame(header, placeholder, placeholder_width)) return HeaderTableResult::BreaksFrame;
  }
  try {
    auto table = std::make_unique<PjlHeaderTableCopy>();
    table->count = count;
    table->stride = stride;
    table->entries.assign(entries.begin(), entries.end());
    table->placeholders.resize(count);
    vbytes::ByteReader kept(placeholders);
    for (std::uint32_t& place : table->placeholders)
      if (!kept.u32(place)) return HeaderTableResult::Malformed;
    store.header_table = std::move(table);
  } catch (const std::bad_alloc&) {
    return HeaderTableResult::NoMemory;
  }
  return HeaderTableResult::Kept;
}

DWORD HeaderTableError(HeaderTableResult result) {
  switch (result) {
    case HeaderTableResult::Kept: return ERROR_SUCCESS;
    case HeaderTableResult::Malformed: return ERROR_INVALID_DATA;
    case HeaderTableResult::BreaksFrame: return ERROR_INVALID_PRINTER_COMMAND;
    case HeaderTableResult::NoMemory: return ERROR_NOT_ENOUGH_MEMORY;
  }
  return ERROR_INVALID_DATA;
}

}  // namespace vorlgfx
