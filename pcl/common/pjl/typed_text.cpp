// Typed texts in the ANSI code page and their character tables.
#include "pclcommon/pjl/typed_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "drivershared/exact_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/pjl/pjl_text.h"

namespace {

// The -1 for a non-digit lets LoadHexByteList tell separators and stray characters from digits
// with one call.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A failed conversion gives the empty string, so callers see it as an empty text.
std::string ToAnsi(std::u16string_view text) {
  std::string out;
  return WideToAnsiAlloc(text, out) ? out : std::string();
}

// The character of a table string: its bytes before the table's end.
std::string TableCharacter(UINT id) {
  // LoadHexByteList reads ids until a zero, so the single id needs its own terminator.
  const UINT ids[2] = {id, 0};
  std::string c;
  for (std::uint8_t b : LoadHexByteList(ids)) {
    // The list ends in added zero bytes, so this stops at the latest there; a table without bytes
    // gives an empty string, which callers must check for.
    if (b == 0) break;
    c.push_back(static_cast<char>(b));
  }
  return c;
}

// The length of the character at `i`: 2 for a lead byte with its trail.
std::size_t CharLength(std::string_view s, std::size_t i) {
  // A lead byte at the very end counts as 1, which keeps callers from reading a trail byte that is
  // not there.
  return IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// Both ends of a range are included. With width 2 the bytes 81 40 84 BE form the range 0x8140 to
// 0x84BE, so 0x8200 is found.
bool InPairs(std::span<const std::uint8_t> table, unsigned value, std::size_t width) {
  // Entries of two values, each `width` bytes, until the zero entry.
  const auto read = [&](std::size_t at) {
    unsigned v = 0;
    for (std::size_t k = 0; k < width; ++k) v = (v << 8) | table[at + k];
    return v;
  };
  // An incomplete entry at the end is never read.
  for (std::size_t at = 0; at + 2 * width <= table.size(); at += 2 * width) {
    const unsigned low = read(at), high = read(at + width);
    // Only two zeros end the table; an entry with low 0 and a nonzero high is still a range.
    if (low == 0 && high == 0) break;
    if (value >= low && value <= high) return true;
  }
  return false;
}

// Zero ends the list, so the value 0 can never be found in it.
bool InList(std::span<const std::uint8_t> table, unsigned value, std::size_t width) {
  for (std::size_t at = 0; at + width <= table.size(); at += width) {
    unsigned v = 0;
    for (std::size_t k = 0; k < width; ++k) v = (v << 8) | table[at + k];
    if (v == 0) break;
    if (v == value) return true;
  }
  return false;
}

}  // namespace

bool WideToAnsiAlloc(std::u16string_view text, std::string& out) {
  out.clear();
  // A view need not end in a null, but the conversion is given a bare pointer, hence the copy.
  const std::u16string terminated(text);
  if (ConvertWideText(CP_ACP, terminated.c_str(), out)) return true;
  out.clear();
  return false;
}

// With `exact`, bytes that are invalid in the code page make the call fail. The first conversion
// call only measures, the second fills; on failure `out` is left empty.
bool AnsiToWideAlloc(std::string_view text, std::u16string& out, bool exact) {
  out.clear();
  // MultiByteToWideChar reports an error for a length of 0, so an empty text has to succeed here.
  if (text.empty()) return true;
  const DWORD flags = exact ? MB_ERR_INVALID_CHARS : 0;
  const int n = MultiByteToWideChar(CP_ACP, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  if (MultiByteToWideChar(CP_ACP, flags, text.data(), static_cast<int>(text.size()), out.data(), n) == n) return true;
  out.clear();
  return false;
}

bool WideToAnsiExact(std::u16string_view text, std::string& out, std::u16string* lost) {
  return ConvertWideTextExact(CP_ACP, text, out, lost);
}

// Converts one character at a time and adds up the bytes until the sum passes `offset`. With a
// one-byte character followed by a two-byte one, offset 0 gives the first and offsets 1 and 2 the
// second. The result is empty when the offset lies past the end or a character before it, or at
// it, does not convert exactly.
std::u16string CharacterAtAnsiOffset(std::u16string_view text, std::size_t offset) {
  std::size_t bytes = 0;
  std::string piece_bytes;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t units = (text[at] >= 0xD800 && text[at] < 0xDC00 && at + 1 < text.size()) ? 2 : 1;
    const std::u16string_view piece = text.substr(at, units);
    if (!WideToAnsiExact(piece, piece_bytes)) return {};
    bytes += piece_bytes.size();
    if (offset < bytes) return std::u16string(piece);
    at += units;
  }
  return {};
}

bool IsControlOrPrivate(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF); }

// A visible character is shown with its code, as in "A (U+0041)"; a control, private-use or blank
// one gives the code alone, as in "U+0009".
std::u16string TypedCharacterName(std::u16string_view character) {
  if (character.empty()) return {};
  char32_t code = character[0];
  // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (character.size() == 2) code = 0x10000 + ((code - 0xD800) << 10) + (character[1] - 0xDC00);
  char hex[16] = {};
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
  const std::u16string named(hex, hex + std::strlen(hex));
  const bool marked = !IsControlOrPrivate(character[0]) && character[0] != u' ' && character[0] != 0xA0;
  return marked ? std::u16string(character) + u" (" + named + u")" : named;
}

// The result keeps only the low 16 bits of the size, and a text that cannot be converted counts as
// 0.
std::uint16_t GetAnsiByteLength(std::u16string_view text) { return static_cast<std::uint16_t>(ToAnsi(text).size()); }

// `count` is in ANSI bytes, but the cut falls between whole characters: with count 3 and two
// two-byte characters, the second would make 4, so only the first stays.
void TruncateAnsiBytes(std::size_t count, std::u16string& text) {
  std::size_t bytes = 0, keep = 0;
  while (keep < text.size()) {
    // A surrogate pair is one character.
    const std::size_t units = (text[keep] >= 0xD800 && text[keep] < 0xDC00 && keep + 1 < text.size()) ? 2 : 1;
    // A character that fails to convert adds 0 bytes and is therefore kept.
    const std::size_t n = ToAnsi(std::u16string_view(text).substr(keep, units)).size();
    if (bytes + n > count) break;
    bytes += n;
    keep += units;
  }
  text.resize(keep);
}

void RemoveCharacters(std::string& text, std::string_view set) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    // Two-byte characters are always kept, because a trail byte can equal a character of `set`; in
    // code page 932, 83 5C ends in the backslash byte.
    if (n == 2 || set.find(text[i]) == std::string_view::npos) out.append(text, i, n);
    i += n;
  }
  text = std::move(out);
}

// Edits `text` in place. False means either a refusal or that nothing is left, and
// ValidateAnsiText tells the two apart by whether `text` is empty.
bool StripQuoteText(std::uint32_t flags, std::size_t limit, std::string& text) {
  if (flags & kTextLeadingCheck) {
    for (UINT id :
         {vorlres::id(vorlres::StringId::kLeadingCharacter1), vorlres::id(vorlres::StringId::kLeadingCharacter2)}) {
      const std::string lead = TableCharacter(id);
      // The first table character that matches decides, so at most one leading character is
      // dropped.
      if (lead.empty() || text.compare(0, lead.size(), lead) != 0) continue;
      // Refusing comes before dropping, so it wins when both flags are set.
      if (flags & kTextRefuseLeading) return false;
      if (flags & kTextDropLeading) text.erase(0, lead.size());
      break;
    }
  }
  if (flags & kTextQuoteCheck) {
    const std::string quote = TableCharacter(vorlres::id(vorlres::StringId::kQuoteCharacter));
    std::size_t first = std::string::npos;
    // Stepping by whole characters keeps a trail byte from being taken for a quote; an empty quote
    // string skips the search.
    for (std::size_t i = 0; !quote.empty() && i < text.size(); i += CharLength(text, i)) {
      if (text.compare(i, quote.size(), quote) != 0) continue;
      // One quote character is tolerated and removed below; a second refuses the text.
      if (first != std::string::npos) return false;
      first = i;
    }
    if (first != std::string::npos) {
      // The limit counts the bytes after the quote: a one-byte quote at index 2 of six bytes
      // leaves 3, which a limit of 2 refuses. kTextEmptyAllowed switches this check off.
      if (!(flags & kTextEmptyAllowed) && text.size() - first - quote.size() > limit) return false;
      text.erase(first, quote.size());
    }
  }
  return !text.empty();
}

// Answers a byte offset, the start of the first refused character, or npos when every character
// passes.
std::size_t FindRefusedCharacter(std::string_view text, const CharacterTables& tables) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    if (n == 2) {
      const unsigned code = (static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]);
      // A two-byte character must lie in a listed range, so an empty range table refuses all of
      // them. The forbidden list overrides the ranges.
      if (!InPairs(tables.double_ranges, code, 2) || InList(tables.double_forbidden, code, 2)) return i;
    } else {
      const auto byte = static_cast<unsigned char>(text[i]);
      // Here an empty range table means no restriction, unlike for two-byte characters.
      if (!tables.single_ranges.empty() && !InPairs(tables.single_ranges, byte, 1)) return i;
      if (InList(tables.single_forbidden, byte, 1)) return i;
    }
    i += n;
  }
  return std::string_view::npos;
}

// Takes the text by value because stripping changes it; the caller's copy stays as it was.
bool ValidateAnsiText(std::string ansi, const CharacterTables& tables, std::uint32_t flags, std::size_t limit) {
  if (ansi.empty()) return (flags & kTextEmptyAllowed) != 0;
  // If stripping leaves nothing, the text is judged like an empty one; if it fails with text
  // remaining, the text is refused.
  if ((flags & (kTextLeadingCheck | kTextQuoteCheck)) && !StripQuoteText(flags, limit, ansi))
    return ansi.empty() && (flags & kTextEmptyAllowed);
  // Runs after stripping, so a removed leading or quote character is not checked against the
  // tables.
  if (FindRefusedCharacter(ansi, tables) != std::string_view::npos) return false;
  const std::string blank = TableCharacter(vorlres::id(vorlres::StringId::kDoubleByteBlank));
  bool all_blank = true;
  for (std::size_t i = 0; all_blank && i < ansi.size();) {
    const std::size_t n = CharLength(ansi, i);
    // The cast matters because isspace is undefined for negative char values.
    all_blank = n == 2 ? ansi.compare(i, 2, blank) == 0 : std::isspace(static_cast<unsigned char>(ansi[i])) != 0;
    i += n;
  }
  // The text is not empty here, so all_blank means that real blanks were seen.
  return !(all_blank && (flags & kTextRefuseBlanks));
}

bool ValidateInputText(std::u16string_view text, const CharacterTables& tables, std::uint32_t flags,
                       std::size_t limit) {
  return ValidateAnsiText(ToAnsi(text), tables, flags, limit);
}


// `ids` ends with a zero and may be null. The strings are parsed as one list of hex numbers:
// "81,40" gives 0x81, 0x40 and the closing zeros.
std::vector<std::uint8_t> LoadHexByteList(const UINT* ids) {
  std::string joined;
  for (; ids && *ids; ++ids) {
    const std::u16string s = LoadResourceText(*ids);
    // '?' is neither digit nor separator, so a non-ASCII character ends the parsing.
    for (char16_t c : s) joined.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    // The comma completes the last number of each string and keeps it from merging with the next
    // string's first.
    joined.push_back(',');
  }
  std::vector<std::uint8_t> bytes;
  // -1 means that no digit is pending, so repeated separators add no byte.
  int number = -1;
  for (char c : joined) {
    const int digit = HexDigit(c);
    if (digit >= 0) {
      number = (number < 0 ? 0 : number) * 16 + digit;
      // A number above 0xFF, such as 1FF, is dropped together with everything after it.
      if (number > 0xFF) break;
      continue;
    }
    if (c != ',' && c != ' ' && c != '\t') break;
    if (number >= 0) bytes.push_back(static_cast<std::uint8_t>(number));
    number = -1;
  }
  // Four zeros make one whole zero entry even for pairs of two-byte values, the widest entry
  // InPairs reads here.
  bytes.insert(bytes.end(), 4, 0);
  return bytes;
}
