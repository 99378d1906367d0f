// The keyword table of the private DEVMODE part and the typed read and write
// of one keyword.
#include "pscommon/devmode/devmode_keywords.h"

#include <array>
#include <cstring>
#include <string_view>

#include "pscommon/devmode/private_devmode.h"
#include "pscommon/log/log.h"
#include "pscommon/text/string_list.h"
#include "vplat/bytes.h"

namespace pscommon {
namespace {

constexpr const char* kContext = "PrivateDevmode";
using T = KeywordValueType;
namespace flag = private_flag;

// Neither helper checks bounds. They rely on GetDevmodeValue and SetDevmodeValue turning away an
// empty body before any reader or writer runs.
DWORD Flags(std::span<const std::uint8_t> body) { return vbytes::load_u32(body.data() + private_field::kFlags); }
void SetFlags(std::span<std::uint8_t> body, DWORD flags) { vbytes::store_u32(body.data() + private_field::kFlags, flags); }

// The end counts towards the size: "Proof" needs 6 bytes. When the text doesn't fit, the buffer is
// left untouched rather than given a cut text.
bool CopyText(std::string_view text, void* buffer, std::size_t size) {
  if (text.size() + 1 > size) return false;
  std::memcpy(buffer, text.data(), text.size());
  static_cast<char*>(buffer)[text.size()] = '\0';
  return true;
}

// An entry with bits 0 stands for "none of the others" and matches any flags when read, so it has
// to come last in its table.
struct NamedBits {
  std::string_view name;
  DWORD bits;
};
// "$JobType": the reader tests the bits in this order.
constexpr std::array<NamedBits, 4> kJobTypes = {{
    {"Secure", flag::kJobSecure},
    {"Proof", flag::kJobProof},
    {"Delay", flag::kJobDelay},
    {"Normal", 0},
}};
// The job types exclude one another, so a write clears all of these before it sets one.
constexpr DWORD kJobTypeBits = flag::kJobSecure | flag::kJobProof | flag::kJobDelay;

bool ReadJobType(const DevmodeKeyword&, std::span<const std::uint8_t> body, void* buffer, std::size_t size) {
  const DWORD flags = Flags(body);
  // The first match wins: with both the Secure and Proof bits set the answer is "Secure". With
  // none set the loop reaches "Normal".
  for (const NamedBits& job : kJobTypes)
    if (job.bits == 0 || (flags & job.bits)) return CopyText(job.name, buffer, size);
  return false;
}

// Names are compared exactly, case included. An unknown name returns false with the flags
// unchanged.
bool WriteJobType(const DevmodeKeyword&, std::span<std::uint8_t> body, const void* value) {
  const std::string_view text(static_cast<const char*>(value));
  for (const NamedBits& job : kJobTypes) {
    if (job.name != text) continue;
    // Going from "Secure" to "Proof" drops the Secure bit first; without the mask both would stay
    // set and the reader would still say "Secure". "Normal" only clears.
    SetFlags(body, (Flags(body) & ~kJobTypeBits) | job.bits);
    return true;
  }
  return false;
}

// "$ImageRotation": the modes of the word at body offset 166.
constexpr std::array<std::string_view, 3> kRotationModes = {"All", "PortOnly", "LandOnly"};

bool ReadImageRotation(const DevmodeKeyword&, std::span<const std::uint8_t> body, void* buffer, std::size_t size) {
  // The flag decides first. While it is off, the mode word is ignored, whatever it holds.
  if (!(Flags(body) & flag::kImageRotation)) return CopyText("None", buffer, size);
  const WORD mode = vbytes::load_u16(body.data() + private_field::kImageRotationMode);
  // The word comes from the part and may hold any number; 3 or more fails the read instead of
  // indexing past the table.
  return mode < kRotationModes.size() && CopyText(kRotationModes[mode], buffer, size);
}

bool WriteImageRotation(const DevmodeKeyword&, std::span<std::uint8_t> body, const void* value) {
  const std::string_view text(static_cast<const char*>(value));
  // Only the flag is cleared. The mode word keeps its old value, which the reader doesn't look at
  // while the flag is off.
  if (text == "None") {
    SetFlags(body, Flags(body) & ~flag::kImageRotation);
    return true;
  }
  for (std::size_t mode = 0; mode < kRotationModes.size(); ++mode) {
    if (kRotationModes[mode] != text) continue;
    // The position in the table is the stored number, so "LandOnly" is written as 2. Reordering
    // kRotationModes would change the meaning of parts already stored.
    vbytes::store_u16(body.data() + private_field::kImageRotationMode, static_cast<WORD>(mode));
    SetFlags(body, Flags(body) | flag::kImageRotation);
    return true;
  }
  PS_LOG(Error, kContext, "Invalid Option Keyword.");
  return false;
}

// Leaves reader and writer null, which sends the keyword through the generic paths of
// GetDevmodeValue and SetDevmodeValue. A size of 0 means the width follows from the type.
constexpr DevmodeKeyword Row(const char* keyword, T type, std::size_t offset, std::size_t size = 0,
                             const char* options = nullptr, DWORD mask = 0) {
  return {keyword, type, offset, size, options, mask, nullptr, nullptr};
}
// Offset, size and options stay empty because the two functions know their own fields; they must
// be called before any generic path uses the row.
constexpr DevmodeKeyword Custom(const char* keyword, DevmodeKeywordReader reader, DevmodeKeywordWriter writer) {
  return {keyword, T::Text, 0, 0, nullptr, 0, reader, writer};
}

// Offsets count from the body, behind the part's header. An option list is a run of NUL-ended
// names, closed by the literal's own NUL, and a name's position is the byte stored, so new options
// belong at the end. Sized fields lie back to back: $DocumentName fills 28 to 77, $StartPrintTime
// begins at 78, $IntUserSizeName fills 80 to 143 and $IntUserPtWidth begins at 144. The array's
// count must match the rows listed, or the lookup would walk over unfilled ones.
constexpr std::array<DevmodeKeyword, 37> kKeywords = {{
    Custom("$JobType", ReadJobType, WriteJobType),
    Custom("$ImageRotation", ReadImageRotation, WriteImageRotation),
    Row("$SpecifyDocName", T::Text, 26, 0, "Auto\0Input\0"),
    Row("$BannerSheet", T::Text, 164, 0, "UsePrinterSetting\0PrintStartPage\0None\0"),
    Row("$BindMarginLocation", T::Text, 168, 0,
        "None\0TopSef\0LeftSef\0RightSef\0BottomSef\0TopLef\0LeftLef\0RightLef\0BottomLef\0"),
    Row("$MixSizedOrientation", T::Text, 184, 0, "Portrait\0Landscape\0"),
    Row("$UseDocumentMonitor", T::Flag, 20, 0, nullptr, flag::kUseDocumentMonitor),
    Row("$StapleNotificationForVigil", T::Flag, 20, 0, nullptr, flag::kStapleNotificationForVigil),
    Row("$IntUserSize", T::Flag, 20, 0, nullptr, flag::kIntUserSize),
    Row("$DisableFrameNup", T::Flag, 20, 0, nullptr, flag::kDisableFrameNup),
    Row("$SaddleMargin", T::Flag, 20, 0, nullptr, flag::kSaddleMargin),
    Row("$MixSizedStapleDocument", T::Flag, 20, 0, nullptr, flag::kMixSizedStapleDocument),
    Row("$MixSizedPunchDocument", T::Flag, 20, 0, nullptr, flag::kMixSizedPunchDocument),
    Row("$StartPrintTime", T::Word, 78),
    Row("$IntUserPtWidth", T::Dword, 144),
    Row("$IntUserPtHeight", T::Dword, 148),
    Row("$BindMarginFrontWidth", T::Dword, 172),
    Row("$BindMarginBackWidth", T::Dword, 176),
    Row("$SaddleMarginWidth", T::Dword, 180),
    Row("$DocumentName", T::WideText, 28, 50),
    Row("$IntUserSizeName", T::WideText, 80, 64),
    Row("$GraphicsMode", T::Text, 186, 0, "General\0Expert\0"),
    Row("$ColorBalanceAdjustment", T::Flag, 20, 0, nullptr, flag::kColorBalanceAdjustment),
    Row("$ColorBalanceTarget", T::Text, 186, 0, "Black\0Cyan\0Magenta\0Yellow\0"),
    // Kept by the user interface elsewhere: no size, no options, so every
    // read and write of them fails here.
    Row("$ColorDensity", T::Text, 186),
    Row("$ColorDensity_BlackLow", T::Text, 186),
    Row("$ColorDensity_BlackMiddle", T::Text, 186),
    Row("$ColorDensity_BlackHigh", T::Text, 186),
    Row("$ColorDensity_CyanLow", T::Text, 186),
    Row("$ColorDensity_CyanMiddle", T::Text, 186),
    Row("$ColorDensity_CyanHigh", T::Text, 186),
    Row("$ColorDensity_MagentaLow", T::Text, 186),
    Row("$ColorDensity_MagentaMiddle", T::Text, 186),
    Row("$ColorDensity_MagentaHigh", T::Text, 186),
    Row("$ColorDensity_YellowLow", T::Text, 186),
    Row("$ColorDensity_YellowMiddle", T::Text, 186),
    Row("$ColorDensity_YellowHigh", T::Text, 186),
}};
static_assert(kKeywords.size() == 37);

// The bytes of the row's field; 0 for a text without a size.
std::size_t FieldSize(const DevmodeKeyword& row) { return row.size ? row.size : KeywordValueWidth(row.type); }

// An empty span means the part is too short. Otherwise the span has exactly kPrivateBodySize
// bytes, and anything behind them is left out of reach. Only the length is tested, not the
// signature or version.
std::span<const std::uint8_t> Body(std::span<const std::uint8_t> part) {
  return part.size() < kPrivateDevmodeSize ? std::span<const std::uint8_t>() : part.subspan(kPrivateHeaderSize, kPrivateBodySize);
}
std::span<std::uint8_t> Body(std::span<std::uint8_t> part) {
  return part.size() < kPrivateDevmodeSize ? std::span<std::uint8_t>() : part.subspan(kPrivateHeaderSize, kPrivateBodySize);
}

}  // namespace

std::span<const DevmodeKeyword> DevmodeKeywords() { return kKeywords; }

// The name is matched exactly, with its '$'. The row returned lives in the constant table, so the
// pointer stays valid and must not be freed.
const DevmodeKeyword* FindDevmodeKeyword(const char* keyword) {
  if (!keyword) return nullptr;
  for (const DevmodeKeyword& row : kKeywords)
    if (std::string_view(row.keyword) == keyword) return &row;
  return nullptr;
}

// A null buffer asks only for the type and succeeds even for rows that can't be read. The type is
// also filled in when the read itself then fails, so its presence doesn't prove a value.
bool GetDevmodeValue(std::span<const std::uint8_t> part, const char* keyword, KeywordValueType* type, void* buffer,
                     std::size_t size) {
  const DevmodeKeyword* row = FindDevmodeKeyword(keyword);
  const auto body = Body(part);
  if (!row || body.empty()) return false;
  if (type) *type = row->type;
  if (!buffer) return true;
  if (row->reader) return row->reader(*row, body, buffer, size);
  if (row->type == T::Text && row->options) {
    const StringList options(row->options);
    // The byte in the body picks the option: 1 at offset 184 gives "Landscape". A byte for which
    // the list has no text fails the read.
    const char* option = options.At(body[row->body_offset]);
    return option && CopyText(option, buffer, size);
  }
  if (row->type == T::Flag) {
    if (size < sizeof(DWORD)) return false;
    // The result is the masked bit in its place, not 1, so callers should test it for non-zero.
    const DWORD bits = vbytes::load_u32(body.data() + row->body_offset) & row->mask;
    std::memcpy(buffer, &bits, sizeof bits);
    return true;
  }
  const std::size_t field = FieldSize(*row);
  // A wide text needs room behind it (it may fill its field without an end);
  // a number fits a buffer of its width.
  const bool fits = row->type == T::WideText ? field < size : field <= size;
  // $DocumentName has 50 bytes and so needs a buffer of at least 51. Only the field is copied and
  // no end is added, so a caller who needs one must clear the buffer first.
  if (field == 0 || !fits || row->body_offset + field > body.size()) return false;
  std::memcpy(buffer, body.data() + row->body_offset, field);
  return true;
}

// No size comes with the value, so the keyword's type sets what must be readable: a NUL-ended
// string for texts, a DWORD for flags, the field's width for numbers. Every false return leaves
// the part as it was.
bool SetDevmodeValue(std::span<std::uint8_t> part, const char* keyword, const void* value) {
  const DevmodeKeyword* row = FindDevmodeKeyword(keyword);
  const auto body = Body(part);
  if (!row || body.empty() || !value) return false;
  if (row->writer) return row->writer(*row, body, value);
  if (row->type == T::Text && row->options) {
    // An unknown option is refused before anything is stored; a known one changes a single byte.
    const int index = StringList(row->options).IndexOf(static_cast<const char*>(value));
    if (index < 0) return false;
    body[row->body_offset] = static_cast<std::uint8_t>(index);
    return true;
  }
  if (row->type == T::Flag) {
    DWORD on = 0;
    std::memcpy(&on, value, sizeof on);
    const DWORD bits = vbytes::load_u32(body.data() + row->body_offset);
    // Several keywords share this DWORD, so it is read, changed under the row's mask and written
    // back. Any non-zero value switches the flag on.
    vbytes::store_u32(body.data() + row->body_offset, on ? (bits | row->mask) : (bits & ~row->mask));
    return true;
  }
  const std::size_t field = FieldSize(*row);
  if (field == 0 || row->body_offset + field > body.size()) return false;
  if (row->type == T::WideText) {
    // The caller's text up to its end, never read beyond it; the rest of the
    // field is cleared.
    const auto* text = static_cast<const char16_t*>(value);
    // For $DocumentName 50 / 2 = 25 characters. A text of 30 is cut to 25 and then has no end in
    // the field; a text of 3 copies 6 bytes and leaves 44 zero.
    const std::size_t chars = field / sizeof(char16_t);
    std::size_t length = 0;
    while (length < chars && text[length]) ++length;
    // Clearing the whole field first keeps the tail of a longer old text from showing behind a
    // shorter new one.
    std::memset(body.data() + row->body_offset, 0, field);
    std::memcpy(body.data() + row->body_offset, text, length * sizeof(char16_t));
    return true;
  }
  std::memcpy(body.data() + row->body_offset, value, field);
  return true;
}

}  // namespace pscommon
