// Fuzz entry point of the common library's readers of outside text: stored
// secrets (from printer data), multi-strings and key/value lists (printer
// data, configuration lines), field texts the user types, keyword values
// given as text, and lengths typed as text. The first byte picks the reader
// and its options; the rest is its input. A broken rule stops the run. No
// machine is needed: without one the scrambler's key and the code page are
// the defaults.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pscommon/text/field_text.h"
#include "pscommon/text/keyword_value.h"
#include "pscommon/text/multi_unit_value.h"
#include "pscommon/text/secret_text.h"
#include "pscommon/text/string_list.h"
#include "vplat/windows.h"

namespace {

// Feeds arbitrary bytes to the text readers and aborts when a result breaks a rule they must keep.
// The entry point splits the first byte into a reader and an options value, and the chosen
// function shapes the remaining bytes into the strings and limits its reader takes. Results that
// carry a rule go through Check; calls cast to void are there for what they do to memory, since
// either outcome is allowed. Each run uses fresh local buffers, so an input gives no state to the
// next.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Going through c_str() cuts the text at its first NUL: the bytes 'a', 0, 'b' give "a", so size()
// and strlen agree.
std::string Text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size).c_str();
}

// Joins byte pairs, low byte first, which needs no alignment of the input. An odd last byte is
// dropped and a zero unit ends the text: 41 00 42 gives one character.
std::u16string Wide(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    text += c;
  }
  return text;
}

void FuzzSecret(std::uint8_t options, const std::uint8_t* data, std::size_t size) {
  const std::size_t capacity = options * 3u;  // 0 to 93
  char out[96];
  // The filler shows whether a failed call wrote to the buffer.
  std::memset(out, '#', sizeof out);
  const std::string stored = Text(data, size);
  if (pscommon::UnscrambleAnsiText(stored.c_str(), out, capacity)) {
    // This also rejects success at capacity 0, since no length is below 0.
    Check(std::strlen(out) < capacity);
    // A restored text stores again, and reads back to itself.
    char again[96] = {};
    char back[96] = {};
    if (out[0] && pscommon::ScrambleAnsiText(out, again, sizeof again)) {
      Check(pscommon::UnscrambleAnsiText(again, back, sizeof back));
      Check(std::strcmp(out, back) == 0);
    }
  } else if (capacity > 0) {
    // A refused secret must leave the first byte as it was.
    Check(out[0] == '#');
  }
  WCHAR wide[64] = {};
  (void)pscommon::UnscrambleStringW(Wide(data, size).c_str(), wide, options % 64);
}

void FuzzLists(std::uint8_t options, const std::uint8_t* data, std::size_t size) {
  // The outside bytes as a multi-string: whatever they hold, ended by two NULs.
  std::vector<char> multi(data, data + size);
  multi.push_back('\0');
  multi.push_back('\0');
  pscommon::StringList list;
  list.Assign(multi.data());
  int walked = 0;
  for (const char* s = list.First(); s; s = list.Next()) ++walked;
  Check(walked == list.Count());
  DWORD needed = 0;
  // With no destination the call must return false yet still report the bytes needed.
  Check(!list.CopyTo(nullptr, &needed) && needed >= 1 && needed <= pscommon::kStringListBytes);
  if (const char* first = list.At(0)) {
    // The text is copied because the pointer may lead into the list's own storage, which the edits
    // below change.
    const std::string copy = first;
    (void)list.Replace(first, "replacement");
    (void)list.Remove(copy.c_str());
    (void)list.Append(copy.c_str());
  }
  Check(list.Data()[pscommon::kStringListBytes - 1] == '\0');

  const char separator = static_cast<char>(options & 1 ? '=' : '\0');
  pscommon::KeyValueList pairs(multi.data(), separator);
  for (const char* key = pairs.First(); key; key = pairs.Next()) {
    // Cuts the entry at '=' to get the bare name; without one, the whole entry is the name.
    const std::string name(key, std::strcspn(key, "="));
    if (const char* value = pairs.GetValue(name.c_str())) Check(std::strlen(value) < pscommon::kStringListBytes);
  }
}

void FuzzField(std::uint8_t options, const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  // The first four bytes are settings and the text follows them. The mask keeps the third byte to
  // bits 16 to 20 of the flags.
  const DWORD flags = data[0] | (data[1] << 8) | ((data[2] & 0x1F) << 16);
  const std::size_t minimum = data[3] & 0x0F;
  // The low half of the byte is the minimum and the high half the maximum: 0x52 gives 2 and 5.
  // 0x25 gives 5 and 2, so a minimum above the maximum is tried too.
  const std::size_t maximum = data[3] >> 4;
  std::string text = Text(data + 4, size - 4);
  const std::size_t before = text.size();
  pscommon::FieldReason reason = pscommon::FieldReason::None;
  const bool valid = pscommon::ValidateFieldText(text.data(), flags, minimum, maximum, &reason);
  Check(valid == (reason == pscommon::FieldReason::None));
  // Validation works on the text in place and may shorten it, but must not lengthen it.
  Check(std::strlen(text.c_str()) <= before);
  (void)pscommon::ClassifyText(text.c_str(), flags);
  char copy[16] = {};
  (void)pscommon::ValidateFieldTextW(Wide(data + 4, size - 4).c_str(), flags, minimum, maximum, &reason, copy,
                                     options % sizeof copy);
}

void FuzzKeyword(std::uint8_t options, const std::uint8_t* data, std::size_t size) {
  const auto to = static_cast<pscommon::KeywordValueType>(options % 12);
  const std::string text = Text(data, size);
  const std::u16string wide = Wide(data, size);
  // Small on purpose of the size check: longer texts meet the limit passed with it.
  std::uint8_t out[24];
  (void)pscommon::ConvertKeywordValue("$Fuzz", pscommon::KeywordValueType::Text, text.c_str(), to, out, sizeof out);
  (void)pscommon::ConvertKeywordValue("$Fuzz", pscommon::KeywordValueType::WideText, wide.c_str(), to, out,
                                      sizeof out);
}

void FuzzLength(std::uint8_t options, const std::uint8_t* data, std::size_t size) {
  const auto unit = static_cast<pscommon::LengthUnit>(options % 4);
  pscommon::MultiUnitValue value;
  // The unit uses the low two options bits and rounding the third, so options 5 means unit 1 with
  // rounding.
  value.rounding = (options & 4) != 0;
  if (value.SetFromText(Wide(data, size).c_str(), unit)) {
    char text[64] = {};
    for (int decimals = 0; decimals <= 5; ++decimals) {
      // A length that was accepted must format at each of these precisions within 64 bytes.
      Check(value.Format(text, sizeof text, decimals, unit));
      Check(std::strlen(text) < sizeof text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input must leave before its first byte is read.
  if (size < 1 || size > 8192) return 0;
  const std::uint8_t pick = data[0];
  const auto options = static_cast<std::uint8_t>(pick >> 3);  // 0 to 31
  // The low three bits pick the reader: 0x0A gives FuzzField with options 1. Values 4 to 7 all go
  // to FuzzLength.
  switch (pick & 7) {
    case 0: FuzzSecret(options, data + 1, size - 1); break;
    case 1: FuzzLists(options, data + 1, size - 1); break;
    case 2: FuzzField(options, data + 1, size - 1); break;
    case 3: FuzzKeyword(options, data + 1, size - 1); break;
    default: FuzzLength(options, data + 1, size - 1); break;
  }
  return 0;
}
