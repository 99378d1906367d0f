// vorldata's functions for outside tools: numbers, texts and LOGFONTs by
// function id, through the same setting access the drivers use.
#include "vorldata/dma_tools.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "vorldata/dma_function_map.h"
#include "dma_tools_internal.h"
#include "drivershared/base64.h"
#include "drivershared/scrambler.h"
#include "setting_access.h"
#include "vorldata/setting_table.h"
#include "vplat/bytes.h"
#include "vplat/windows.h"

namespace vorl {

// The id is translated before the context is looked at, so an unknown function is reported as such
// even with a null context.
DmaStatus ResolveDmaTarget(const DmaContext* context, std::int64_t function_id, DmaTarget& out) {
  if (!TranslateDmaFunctionId(function_id, out.ddmid)) return DmaStatus::NoRange;
  if (!context) return DmaStatus::Failed;
  // A NoRange from this lookup is turned into Failed as well, which keeps NoRange for one meaning:
  // the function id is not in the map.
  if (LookupDataField(out.ddmid, context->devmode, context->printer_data, out.field) != DmaStatus::Ok)
    return DmaStatus::Failed;
  out.devmode = context->devmode;
  out.record = context->printer_data;
  return DmaStatus::Ok;
}

int DmaToolResult(DmaStatus status) {
  switch (status) {
    case DmaStatus::Ok: return kDmaOk;
    case DmaStatus::NoRange: return kDmaUnknownFunction;
    default: return kDmaFailed;
  }
}

}  // namespace vorl

namespace {

using vorl::DmaStatus;
using vorl::DmaTarget;
using vorl::SettingValueType;

constexpr DWORD kLogFontABytes = sizeof(LOGFONTA);
constexpr std::size_t kFaceChars = LF_FACESIZE;

bool IsText(const DmaTarget& t) { return t.field.type == SettingValueType::Text; }
bool IsLogFont(const DmaTarget& t) { return t.field.type == SettingValueType::LogFont; }
// The one text setting whose field holds 8-bit characters.
bool IsEightBitText(const DmaTarget& t) { return t.ddmid == vorl::to_u16(vorl::DDMID::JobText); }

// A text field's capacity in characters (JobText: in bytes).
std::uint32_t Capacity(const DmaTarget& t) {
  // max_size counts bytes and includes the terminator, so a UTF-16 field of 26 bytes gives 13
  // characters, 12 of them usable for text.
  return static_cast<std::uint32_t>(IsEightBitText(t) ? t.field.max_size : t.field.max_size / 2);
}

// The UTF-16 text of a field, up to its terminator or the field's end.
std::u16string FieldText(const std::uint8_t* field, std::size_t chars) {
  std::u16string out;
  for (std::size_t i = 0; i < chars; ++i) {
    // Put together from single bytes, low byte first, so the field may lie at an odd address in
    // the record.
    const auto c = static_cast<char16_t>(field[2 * i] | (field[2 * i + 1] << 8));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

// `text` in the system code page into `out` of `room` bytes, cut at a
// character boundary and always terminated.
void ToAnsiField(const std::u16string& text, char* out, std::size_t room) {
  // Clearing the whole room first supplies the terminator and leaves no old bytes behind a short
  // text. Callers must therefore own all `room` bytes, however short the text is.
  std::memset(out, 0, room);
  if (text.empty() || room == 0) return;
  // A length of -1 makes the call convert and count the terminator too; it is dropped again by
  // pop_back() below, so that `keep` counts text bytes alone.
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return;
  std::string ansi(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), n, nullptr, nullptr);
  ansi.pop_back();
  std::size_t keep = 0;
  while (keep < ansi.size()) {
    // A lead byte is taken together with its trail byte. With room 4 and two double-byte
    // characters, the first gives keep = 2 and the second would need 4 of the 3 bytes available,
    // so it is left out whole. A lead byte at the very end counts as a single byte.
    const std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(ansi[keep])) && keep + 1 < ansi.size() ? 2 : 1;
    if (keep + step > room - 1) break;
    keep += step;
  }
  std::memcpy(out, ansi.data(), keep);
}

// The first `n` bytes of `text` (system code page) in UTF-16, at most
// `max_chars` characters; nothing when they cannot be converted (an empty
// text stored in their place would pass for the caller's).
std::optional<std::u16string> FromAnsi(const char* text, std::size_t n, std::size_t max_chars) {
  std::u16string out;
  // The conversion call reports a length of 0 as an error, so an empty text is answered here as a
  // valid empty result and not as nullopt.
  if (n == 0) return out;
  // The length is passed explicitly, so `text` needs no terminator and none is counted in `chars`.
  const int chars = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0);
  if (chars <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(chars));
  if (MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(n), out.data(), chars) != chars) return std::nullopt;
  if (out.size() > max_chars) out.resize(max_chars);
  return out;
}

// Hands a text to WriteSettingById, which takes it as the address of a pointer to the characters,
// not the characters themselves. The size is in bytes with the terminator: "AB" is passed as 6.
DmaStatus WriteText(const DmaTarget& t, const std::u16string& text) {
  const WCHAR* address = text.c_str();
  const auto size = static_cast<std::int32_t>(2 * (text.size() + 1));
  return vorl::WriteSettingById(t.ddmid, t.devmode, t.record, vorl::to_u16(SettingValueType::Text), size, &address);
}

// The encoded form of a secret text: scrambled and Base64-encoded, stored
// as UTF-16 and bounded by the field.
DmaStatus SetEncodedText(const DmaTarget& t, const char* text, std::size_t n) {
  // An empty text is stored empty rather than as the scrambled form of nothing, so clearing the
  // setting leaves an empty field.
  if (n == 0) return WriteText(t, std::u16string());
  const std::int32_t capacity = Base64EncodedSize(static_cast<std::int32_t>(n));
  if (capacity <= 0) return DmaStatus::Failed;
  std::vector<char> encoded(static_cast<std::size_t>(capacity), '\0');
  std::int32_t length = 0;
  if (EncodeScrambledBase64(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::int32_t>(n),
                            encoded.data(), &length, capacity) != kScrambleOk)
    return DmaStatus::Failed;
  // `length` is what the encoder wrote, which can be less than the buffer's capacity. One
  // character of the field is held back for the terminator.
  const std::optional<std::u16string> wide =
      FromAnsi(encoded.data(), static_cast<std::size_t>(length), Capacity(t) - 1);
  return wide ? WriteText(t, *wide) : DmaStatus::Failed;
}

}  // namespace

// Reads a number by function id: the id is resolved to a setting, texts and LOGFONTs are turned
// away with their own codes, and the value is read through ReadSettingById. The kind is tested
// before `value`, so a caller can learn it with a null pointer.
VPLAT_EXPORT int DMA_GetValue(const DmaContext* context, int function_id, DWORD* value) {
  DmaTarget t;
  if (const DmaStatus s = vorl::ResolveDmaTarget(context, function_id, t); s != DmaStatus::Ok)
    return vorl::DmaToolResult(s);
  if (IsText(t)) return kDmaIsText;
  if (IsLogFont(t)) return kDmaIsLogFont;
  if (!value) return kDmaFailed;
  *value = 0;
  std::uint16_t type = 0, store = 0;
  std::int32_t size = 0;
  std::uint8_t slot[8] = {};
  if (vorl::ReadSettingById(t.ddmid, t.devmode, t.record, &type, &size, slot, &store) != DmaStatus::Ok)
    return kDmaFailed;
  std::uint32_t width = 0;
  // A type without an exchange size, or one wider than a DWORD, is read as four bytes, so the
  // shifts below stay within 32 bits.
  if (!vorl::GetDataTypeSize(static_cast<SettingValueType>(type), width) || width > 4) width = 4;
  DWORD v = 0;
  // Low byte first and without sign extension: a two-byte field holding FF FF comes back as 65535,
  // not -1.
  for (std::uint32_t i = 0; i < width; ++i) v |= DWORD{slot[i]} << (8 * i);
  *value = v;
  return kDmaOk;
}

// Writes a number by function id. The caller gives no width; it follows from the setting's own
// type, and that type and width go to WriteSettingById together with the value's bytes.
VPLAT_EXPORT int DMA_SetValue(const DmaContext* context, int function_id, int value) {
  DmaTarget t;
  if (const DmaStatus s = vorl::ResolveDmaTarget(context, function_id, t); s != DmaStatus::Ok)
    return vorl::DmaToolResult(s);
  if (IsText(t)) return kDmaIsText;
  if (IsLogFont(t)) return kDmaIsLogFont;
  std::uint32_t width = 0;
  if (!vorl::GetDataTypeSize(t.field.type, width)) return kDmaFailed;
  std::uint8_t bytes[4];
  vbytes::store_u32(bytes, static_cast<std::uint32_t>(value));
  return vorl::DmaToolResult(vorl::WriteSettingById(t.ddmid, t.devmode, t.record, vorl::to_u16(t.field.type),
                                                    static_cast<std::int32_t>(width), bytes));
}

// Meant to be called twice: a null buffer with *length 0 gets the needed size and
// kDmaBufferTooSmall, then the call with a buffer gets the text. A successful read leaves *length
// as it was.
VPLAT_EXPORT int DMA_GetStringData(const DmaContext* context, WORD function_id, CHAR* buffer, DWORD* length) {
  DmaTarget t;
  if (const DmaStatus s = vorl::ResolveDmaTarget(context, function_id, t); s != DmaStatus::Ok)
    return vorl::DmaToolResult(s);
  if (IsLogFont(t)) return kDmaIsLogFont;
  if (!IsText(t)) return kDmaWrongKind;
  if (!length) return kDmaFailed;
  const bool encoded = vorl::IsDmaEncodedFunction(function_id);
  const std::uint32_t capacity = Capacity(t);
  // Answered before encoded ids are refused, so they too report a size, taken from their own limit
  // instead of the field's capacity.
  if (!buffer && *length == 0) {
    *length = encoded ? static_cast<DWORD>(vorl::DmaEncodedTextLimit(function_id)) : capacity;
    return kDmaBufferTooSmall;
  }
  // Secrets are kept only in their encoded form.
  if (encoded || !buffer) return kDmaFailed;
  // The buffer must hold the full capacity even for a short text, because that many bytes are
  // written below: a field of 13 characters needs 13 bytes to return "AB".
  if (*length < capacity) return kDmaBufferTooSmall;
  if (IsEightBitText(t)) {
    std::memcpy(buffer, t.field.address, capacity);
    return kDmaOk;
  }
  // The room in bytes equals the field's capacity in characters, so a text with double-byte
  // characters may not fit whole and is then cut between characters.
  ToAnsiField(FieldText(t.field.address, capacity), buffer, capacity);
  return kDmaOk;
}

// Except for JobText, `length` must count the terminator: "AB" is passed with 3. With 2, no
// terminator is found within the declared bytes and the answer is kDmaInputTooLong, as it is for a
// length of 0.
VPLAT_EXPORT int DMA_SetStringData(const DmaContext* context, WORD function_id, const CHAR* text, DWORD length) {
  DmaTarget t;
  if (const DmaStatus s = vorl::ResolveDmaTarget(context, function_id, t); s != DmaStatus::Ok)
    return vorl::DmaToolResult(s);
  if (IsLogFont(t)) return kDmaIsLogFont;
  if (!IsText(t)) return kDmaWrongKind;
  if (!text) return kDmaFailed;
  const bool encoded = vorl::IsDmaEncodedFunction(function_id);
  const std::uint32_t capacity = Capacity(t);
  const DWORD limit = encoded ? static_cast<DWORD>(vorl::DmaEncodedTextLimit(function_id)) : capacity;
  if (length > limit) return kDmaInputTooLong;
  // This field is written in place through its resolved address, not through WriteSettingById. It
  // is cleared first so that a shorter text leaves no tail of the earlier one.
  if (IsEightBitText(t)) {
    // Copied unchanged; only the bytes the caller declared are read.
    std::memset(t.field.address, 0, capacity);
    std::memcpy(t.field.address, text, length);
    return kDmaOk;
  }
  // Only the declared bytes are read: a text whose terminator does not lie
  // within them is longer than declared.
  const std::size_t n = strnlen(text, length);
  if (n == length) return kDmaInputTooLong;
  if (encoded) return vorl::DmaToolResult(SetEncodedText(t, text, n));
  // Cut to the capacity less one character, which leaves room for the terminator that WriteText
  // adds.
  const std::optional<std::u16string> wide = FromAnsi(text, n, capacity - 1);
  return vorl::DmaToolResult(wide ? WriteText(t, *wide) : DmaStatus::Failed);
}

VPLAT_EXPORT int DMA_GetLogFontData(const DmaContext* context, int function_id, LOGFONTA* font, DWORD* size) {
  DmaTarget t;
  if (const DmaStatus s = vorl::ResolveDmaTarget(context, function_id, t); s != DmaStatus::Ok)
    return vorl::DmaToolResult(s);
  if (IsText(t)) return kDmaIsText;
  if (!IsLogFont(t)) return kDmaWrongKind;
  if (!size) return kDmaFailed;
  // The same two-call protocol as for texts: this answer carries the size of the ANSI structure,
  // not of the stored wide one.
  if (!font && *size == 0) {
    *size = kLogFontABytes;
    return kDmaBufferTooSmall;
  }
  if (!font) return kDmaFailed;
  if (*size < kLogFontABytes) return kDmaBufferTooSmall;
  // The field is read through a reader bounded to one LOGFONTW: five 32-bit numbers, then eight
  // single bytes, 28 bytes in all, which is where lfFaceName begins.
  vbytes::ByteReader reader(t.field.address, sizeof(LOGFONTW));
  LOGFONTA out{};
  std::int32_t numbers[5] = {};
  std::uint8_t bytes[8] = {};
  for (std::int32_t& n : numbers)
    if (!reader.i32(n)) return kDmaFailed;
  if (!reader.copy(bytes, sizeof bytes)) return kDmaFailed;
  out.lfHeight = numbers[0];
  out.lfWidth = numbers[1];
  out.lfEscapement = numbers[2];
  out.lfOrientation = numbers[3];
  out.lfWeight = numbers[4];
  // Copies the eight one-byte members from lfItalic to lfPitchAndFamily in one go; they are
  // adjacent and in the same order in both structures.
  std::memcpy(&out.lfItalic, bytes, sizeof bytes);
  ToAnsiField(FieldText(t.field.address + offsetof(LOGFONTW, lfFaceName), kFaceChars), out.lfFaceName,
              kFaceChars);
  // Built in a local and copied at the end, so a failed read leaves the caller's structure
  // untouched.
  std::memcpy(font, &out, sizeof out);
  return kDmaOk;
}

VPLAT_EXPORT int DMA_SetLogFontData(const DmaContext* context, int function_id, const LOGFONTA* font,
                                    DWORD size) {
  DmaTarget t;
  if (const DmaStatus s = vorl::ResolveDmaTarget(context, function_id, t); s != DmaStatus::Ok)
    return vorl::DmaToolResult(s);
  if (IsText(t)) return kDmaIsText;
  if (!IsLogFont(t)) return kDmaWrongKind;
  if (!font) return kDmaFailed;
  // Together with the next test this accepts exactly sizeof(LOGFONTA).
  if (size > kLogFontABytes) return kDmaInputTooLong;
  // A smaller buffer cannot hold the record the call reads.
  if (size < kLogFontABytes) return kDmaBufferTooSmall;
  LOGFONTA in;
  std::memcpy(&in, font, sizeof in);
  LOGFONTW stored{};
  stored.lfHeight = in.lfHeight;
  stored.lfWidth = in.lfWidth;
  stored.lfEscapement = in.lfEscapement;
  stored.lfOrientation = in.lfOrientation;
  stored.lfWeight = in.lfWeight;
  std::memcpy(&stored.lfItalic, &in.lfItalic, 8);
  // The search for the terminator stops at the array's end, so a name filling all 32 bytes is
  // accepted and cut to 31 characters.
  const std::optional<std::u16string> face =
      FromAnsi(in.lfFaceName, strnlen(in.lfFaceName, kFaceChars), kFaceChars - 1);
  // Given up before anything is written, so the stored font stays as it was.
  if (!face) return kDmaFailed;
  // `stored` began zeroed and the name has at most 31 characters, so a terminator follows it.
  std::memcpy(stored.lfFaceName, face->data(), face->size() * sizeof(WCHAR));
  // As with texts, WriteSettingById is given the address of a pointer to the structure, with the
  // structure's size in bytes.
  const LOGFONTW* address = &stored;
  return vorl::DmaToolResult(vorl::WriteSettingById(t.ddmid, t.devmode, t.record,
                                                    vorl::to_u16(SettingValueType::LogFont), sizeof stored, &address));
}
