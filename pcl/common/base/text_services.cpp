// The positional formatter, the user-defined paper name and the text-level
// scrambler.
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drivershared/base64.h"
#include "drivershared/handles.h"
#include "drivershared/scrambler.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/text_convert.h"

namespace {

constexpr const WCHAR* kBuiltinUserDefinedName = u"ユーザー定義";
constexpr int kPaperNameChars = 31;

// A GlobalAlloc block of `bytes` bytes that is cleared before it is freed.
struct WipedBlock {
  // The destructor clears exactly `bytes` bytes, so that field has to cover the whole text,
  // terminator included.
  char* data = nullptr;
  std::size_t bytes = 0;
  ~WipedBlock() {
    if (!data) return;
    WipeSecret(data, bytes);
    GlobalFree(data);
  }
};

}  // namespace

std::u16string LoadResourceText(UINT id, int max_chars) {
  if (max_chars <= 0) return {};
  // One character more than asked for, for the terminator LoadStringW writes. The resize below
  // cuts the text to what was loaded, or to nothing when the string or the resource module is
  // missing.
  std::u16string text(static_cast<std::size_t>(max_chars) + 1, u'\0');
  HMODULE resources = GetResourceModule();
  const int n = resources ? LoadStringW(resources, id, text.data(), max_chars + 1) : 0;
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// The paper name is the resource text without its trailing digits, followed by n + 1. A resource
// text of "User 1" with n = 2 becomes "User " and then "User 3".
int MakeUserDefinedPaperName(UINT n, WCHAR* out, int out_chars) {
  if (!out || out_chars <= 0) return 0;
  out[0] = 0;
  WCHAR name[kPaperNameChars + 1] = {};
  const HMODULE resources = GetResourceModule();
  const UINT id = vorlres::id(vorlres::StringId::kUserDefinedPaper);
  int length = resources ? LoadStringW(resources, id, name, kPaperNameChars + 1) : 0;
  // Without a resource text the built-in name serves, so a missing resource file does not make the
  // call fail.
  if (length <= 0) {
    lstrcpynW(name, kBuiltinUserDefinedName, kPaperNameChars + 1);
    length = lstrlenW(name);
  }
  while (length > 0 && name[length - 1] >= u'0' && name[length - 1] <= u'9') name[--length] = 0;

  // Holds the longest case: 31 characters of name, 10 digits and the terminator make 42 of the 47.
  WCHAR text[kPaperNameChars + 16];
  const int written = wsprintfW(text, u"%s%u", name, n + 1);
  // A name that does not fit with its terminator is refused rather than cut, and `out` stays
  // empty.
  if (written < 0 || written >= out_chars) return 0;
  std::memcpy(out, text, (static_cast<std::size_t>(written) + 1) * sizeof(WCHAR));
  return 1;
}

int ScrambleText(int mode, const WCHAR* text, WCHAR** out) {
  if (!out) return 0;
  *out = nullptr;
  if (!text || !text[0]) return 0;

  // Holds the narrow form of the input, which the destructor clears on every way out of the
  // function.
  WipedBlock ansi;
  int ansi_length = 0;
  if (!WideToMultiByteAlloc(text, &ansi.data, &ansi_length, CP_ACP) || ansi_length <= 0) return 0;
  ansi.bytes = static_cast<std::size_t>(ansi_length) + 1;

  // Any other mode falls through to decoding.
  if (mode == kScrambleTextEncode) {
    const std::int32_t capacity = Base64EncodedSize(ansi_length);
    if (capacity <= 0) return 0;
    auto encoded = GlobalAllocZeroed<char>(static_cast<SIZE_T>(capacity));
    std::int32_t encoded_length = 0;
    if (!encoded || EncodeScrambledBase64(reinterpret_cast<const std::uint8_t*>(ansi.data), ansi_length,
                                          encoded.get(), &encoded_length, capacity) != kScrambleOk)
      return 0;
    return MultiByteToWideAlloc(encoded.get(), out, nullptr, CP_ACP);
  }

  // Four Base64 characters carry at most three bytes: 8 characters give 8 / 4 * 3 + 1 = 7. The
  // block gets one byte more, which leaves room for the terminator set after decoding.
  const std::int32_t capacity = ansi_length / 4 * 3 + 1;
  WipedBlock plain;
  plain.bytes = static_cast<std::size_t>(capacity) + 1;
  plain.data = static_cast<char*>(GlobalAlloc(GPTR, plain.bytes));
  std::int32_t plain_length = 0;
  if (!plain.data || DecodeScrambledBase64(ansi.data, ansi_length, reinterpret_cast<std::uint8_t*>(plain.data),
                                           &plain_length, capacity) != kScrambleOk)
    return 0;
  plain.data[plain_length] = 0;
  return MultiByteToWideAlloc(plain.data, out, nullptr, CP_ACP);
}

std::optional<std::u16string> ScrambleTextCopy(int mode, std::u16string_view text) {
  // An empty text is a valid answer here, while ScrambleText returns 0 for it; nullopt is kept for
  // real failures.
  if (text.empty()) return std::u16string();
  // A view need not end in a terminator, which ScrambleText relies on. This copy is cleared right
  // after the call, before either return.
  std::u16string terminated(text);
  WCHAR* converted = nullptr;
  const int ok = ScrambleText(mode, terminated.c_str(), &converted);
  WipeString(terminated);
  if (!ok || !converted) return std::nullopt;
  std::optional<std::u16string> result(std::in_place, converted);
  // Cleared after the copy into `result` and before the block goes back to the system;
  // ScrambleText hands over ownership.
  WipeSecret(converted, result->size() * sizeof(WCHAR));
  GlobalFree(converted);
  return result;
}

void WipeString(std::u16string& text) { WipeSecret(text.data(), text.size() * sizeof(char16_t)); }

// ---------------------------------------------------------------- messages

namespace {

constexpr std::size_t kPlaceholderItemLimit = 19;
// Numbered placeholders go up to 9; unnumbered ones count up to the item limit.
constexpr int kMaxArgumentNumber = static_cast<int>(kPlaceholderItemLimit);

struct Item {
  bool placeholder = false;
  std::u16string text;  // literal text, or the placeholder as written
  int number = 0;
  char16_t letter = 0;
};

// The format split into items, with the letter of each argument number in
// use (its first placeholder's letter; 0 for a number not in use).
struct ParsedFormat {
  std::vector<Item> items;
  int placeholders = 0;
  // Indexed by argument number from 1; entry 0 is not used.
  char16_t kinds[kMaxArgumentNumber + 1] = {};
};

bool IsConversion(char16_t c) { return c == u's' || c == u'd' || c == u'S' || c == u'D'; }
bool TakesText(char16_t c) { return c == u's' || c == u'S'; }

// Length of the placeholder at `p` ('%' [1-9] letter), or 0 when none.
std::size_t PlaceholderLength(const WCHAR* p) {
  // Each character is looked at only after the one before it matched, so the test does not run
  // past the terminator. "%s" gives 2 and "%3d" gives 3; "%0d" and "%10d" give 0 and stay literal
  // text.
  if (p[0] != u'%') return 0;
  if (IsConversion(p[1])) return 2;
  if (p[1] >= u'1' && p[1] <= u'9' && IsConversion(p[2])) return 3;
  return 0;
}

ParsedFormat Parse(const WCHAR* format) {
  ParsedFormat parsed;
  std::vector<Item>& items = parsed.items;
  const WCHAR* p = format;
  while (*p && items.size() < kPlaceholderItemLimit) {
    if (const std::size_t n = PlaceholderLength(p)) {
      Item item;
      item.placeholder = true;
      item.text.assign(p, n);
      item.letter = p[n - 1];
      // The count includes numbered placeholders, so a "%d" that follows "%1s" becomes number 2.
      item.number = n == 3 ? p[1] - u'0' : parsed.placeholders + 1;
      ++parsed.placeholders;
      items.push_back(std::move(item));
      p += n;
      continue;
    }
    Item literal;
    while (*p && !PlaceholderLength(p)) {
      // Both signs are consumed together, so the second cannot start a placeholder: "%%s" comes
      // out as "%s".
      if (p[0] == u'%' && p[1] == u'%') {
        literal.text += u'%';
        p += 2;
      } else {
        literal.text += *p++;
      }
    }
    items.push_back(std::move(literal));
  }
  // What remains after 19 items is kept as one literal, exactly as written: placeholders in it are
  // not filled and "%%" is not reduced.
  if (*p) {
    Item rest;
    rest.text.assign(p);
    items.push_back(std::move(rest));
  }
  // Has to wait until the total is known. A number above the total gets no kind and takes no
  // argument, so a lone "%5s" is printed as it stands.
  for (const Item& item : items)
    if (item.placeholder && item.number <= parsed.placeholders && !parsed.kinds[item.number])
      parsed.kinds[item.number] = item.letter;
  return parsed;
}

int Write(WCHAR* out, int max_chars, const ParsedFormat& parsed, const ULONG_PTR* args) {
  // Each number in use takes the next slot, in ascending order.
  ULONG_PTR slots[kMaxArgumentNumber + 1] = {};
  // `args` is packed and holds no entry for unused numbers. For "%3s %1d %1d", args[0] goes to
  // number 1 and args[1] to number 3.
  std::size_t next = 0;
  for (int n = 1; n <= kMaxArgumentNumber; ++n)
    if (parsed.kinds[n]) slots[n] = args ? args[next++] : 0;

  std::u16string result;
  for (const Item& item : parsed.items) {
    std::u16string chunk;
    if (!item.placeholder || item.number > parsed.placeholders) {
      chunk = item.text;
    } else if (item.letter == u's') {
      if (const auto* t = reinterpret_cast<const WCHAR*>(slots[item.number])) chunk = t;
    } else if (item.letter == u'd') {
      // The low 32 bits are read as signed, which undoes the unsigned storage in
      // FormatPositionalV: 0xFFFFFFFB becomes -5 again.
      const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(slots[item.number]));
      for (char c : std::to_string(value)) chunk += static_cast<char16_t>(c);
    }
    // A piece that would leave no room for the terminator is dropped whole, and later, shorter
    // ones may still go in. With max_chars 6, "ab", "cdefg" and "xyz" give "abxyz". Zero means no
    // limit.
    if (max_chars != 0 && static_cast<long long>(result.size() + chunk.size()) >= max_chars) continue;
    result += chunk;
  }
  // `out` is written only now, so a text argument may point into it.
  std::memcpy(out, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
  return static_cast<int>(result.size());
}

}  // namespace

// `args` needs one entry for each argument number in use. With a null `args`, "%s" gives nothing
// and "%d" gives 0.
int FormatPositional(WCHAR* out, int max_chars, const WCHAR* format, const ULONG_PTR* args) {
  if (!out || !format) return 0;
  return Write(out, max_chars, Parse(format), args);
}

int FormatPositionalV(WCHAR* out, int max_chars, const WCHAR* format, ...) {
  if (!out || !format) return 0;
  const ParsedFormat parsed = Parse(format);
  // The format tells each argument's kind, so each is read as what it is.
  ULONG_PTR args[kMaxArgumentNumber] = {};
  std::size_t count = 0;
  va_list list;
  va_start(list, format);
  // Arguments are taken in order of their numbers, not of their places in the format: for "%2d
  // %1s" the caller passes the text first, then the integer.
  for (int n = 1; n <= kMaxArgumentNumber; ++n) {
    if (!parsed.kinds[n]) continue;
    // The type read must be the type the caller passed, or the later arguments are misread. Where
    // a number occurs twice, its first placeholder decides.
    if (TakesText(parsed.kinds[n]))
      args[count++] = reinterpret_cast<ULONG_PTR>(va_arg(list, const WCHAR*));
    else
      args[count++] = static_cast<std::uint32_t>(va_arg(list, int));
  }
  va_end(list);
  return Write(out, max_chars, parsed, args);
}
