// The property handler.
#include <cstdio>
#include <cstring>

#include "functions/plugin_functions.h"

namespace tamsrend {
namespace {

// Turns a named binary property into one line of text for the spooler and parses such a line back.
// WriteProperty builds a header of owner, name, type and size, then appends the data as two
// upper-case hex digits per byte; ReadProperty takes the same fields in the same order, so both
// must change together. Neither keeps state between calls.
constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::string_view kLineStart = "%KVPS PROPERTY ";
// The header's fixed text and its numbers take less than this.
constexpr DWORD kHeaderRoom = 324;
// A record larger than this is no saved state of the plug-in.
constexpr DWORD kMaxRecord = 0x3FFFFFFF / 2 - kHeaderRoom;

// Upper case only: 'B' gives 11, 'b' gives -1. The test for '\0' is needed because strchr also
// finds the terminator of kDigits, which would pass as 16.
int DigitValue(char c) {
  const char* at = std::strchr(kDigits, c);
  return c != '\0' && at ? static_cast<int>(at - kDigits) : -1;
}

// `field` then a token of 1 to `maximum` characters up to the next blank.
bool ReadToken(std::string_view& text, std::string_view field, char* out, std::size_t maximum) {
  if (text.substr(0, field.size()) != field) return false;
  text.remove_prefix(field.size());
  std::size_t length = 0;
  while (length < text.size() && text[length] != ' ' && text[length] != '\r' && text[length] != '\n' &&
         text[length] != '\0')
    ++length;
  // A token that is too long is refused, not cut; `out` needs maximum + 1 bytes for the
  // terminator.
  if (length == 0 || length > maximum) return false;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
  text.remove_prefix(length);
  return true;
}

}  // namespace

char* PropertyHandler::EncodeHexByte(char* out, std::uint8_t byte) {
  out[0] = kDigits[byte >> 4];
  out[1] = kDigits[byte & 0xF];
  return out + 2;
}

bool PropertyHandler::DecodeHexByte(const char* digits, std::uint8_t* out) {
  const int high = DigitValue(digits[0]);
  // The second digit is not read once the first is bad, and `*out` stays untouched on failure.
  const int low = high < 0 ? -1 : DigitValue(digits[1]);
  if (low < 0) return false;
  *out = static_cast<std::uint8_t>(high * 16 + low);
  return true;
}

bool PropertyHandler::IsPropertyLine(std::string_view line) { return line.substr(0, kLineStart.size()) == kLineStart; }

HRESULT PropertyHandler::WriteProperty(const char* owner, const char* name, DWORD type, DWORD size, const void* data) {
  if (type != 1) return E_NOTIMPL;
  if (!owner || !name || (size > 0 && !data) || size > kMaxRecord || !System()) return E_INVALIDARG;
  const DWORD room = 2 * size + kHeaderRoom;
  pscommon::UniqueBlock<char> line(static_cast<char*>(pscommon::AllocMemory(room)));
  if (!line) return E_OUTOFMEMORY;
  const int header = std::snprintf(line.get(), room - 1, "%%KVPS PROPERTY owner=%s name=%s type=%s size=%d data=",
                                   owner, name, "BINARY", static_cast<int>(size));
  // snprintf returns the length it wanted, so this also catches a truncated header. With 324 spare
  // bytes, a header of 320 characters passes and one of 321 fails, whatever `size` is. Bytes 0A FF
  // would go out as "size=2 data=0AFF" and a line end.
  if (header < 0 || static_cast<DWORD>(header) >= room - 1 - 2 * size - 2) return E_FAIL;
  char* at = line.get() + header;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (DWORD i = 0; i < size; ++i) at = EncodeHexByte(at, bytes[i]);
  *at++ = '\r';
  *at++ = '\n';
  return System()->WriteToSpooler(line.get(), static_cast<DWORD>(at - line.get()));
}

HRESULT PropertyHandler::ReadProperty(std::string_view text, Property& out) {
  const std::string_view start = text;
  if (!IsPropertyLine(text)) return E_FAIL;
  text.remove_prefix(kLineStart.size());
  std::array<char, kMaxIdentifier + 1> type{};
  std::array<char, 16> size_text{};
  if (!ReadToken(text, "owner=", out.owner.data(), kMaxIdentifier) ||
      !ReadToken(text, " name=", out.name.data(), kMaxIdentifier) ||
      !ReadToken(text, " type=", type.data(), kMaxIdentifier) ||
      !ReadToken(text, " size=", size_text.data(), size_text.size() - 1) || text.substr(0, 6) != " data=")
    return E_FAIL;
  text.remove_prefix(6);
  char* end = nullptr;
  const long size = std::strtol(size_text.data(), &end, 10);
  // Refuses trailing characters, as in "12x", and negative sizes.
  if (*end != '\0' || size < 0) return E_FAIL;
  // The line must hold every byte it announces.
  if (static_cast<unsigned long>(size) > text.size() / 2) return E_FAIL;
  // Stays null for a property of size 0.
  pscommon::UniqueBlock<std::uint8_t> data;
  if (size > 0) {
    data.reset(static_cast<std::uint8_t*>(pscommon::AllocMemory(static_cast<DWORD>(size))));
    if (!data) return E_OUTOFMEMORY;
    for (long i = 0; i < size; ++i)
      if (!DecodeHexByte(text.data() + 2 * i, data.get() + i)) return E_FAIL;
  }
  text.remove_prefix(static_cast<std::size_t>(2 * size));
  // The line end is optional, so a property that closes the text is still accepted.
  if (text.substr(0, 2) == "\r\n") text.remove_prefix(2);
  out.type = 1;
  out.size = static_cast<DWORD>(size);
  out.data = std::move(data);
  // Offset from the start of the text passed in, just past this property, where a caller can go on
  // reading.
  out.next = static_cast<std::size_t>(text.data() - start.data());
  return S_OK;
}

}  // namespace tamsrend
