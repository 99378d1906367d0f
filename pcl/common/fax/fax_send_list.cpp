// The direct-fax destination list: checked copies and lookups over its bytes,
// and the fax-number job attribute of one destination.
#include "pclcommon/fax/fax_send_list.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "drivershared/handles.h"
#include "drivershared/pjl_safe_text.h"
#include "pclcommon/base/text_convert.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/pjl/pjl_text.h"
#include "pclcommon/pjl/pjl_vocabulary.h"
#include "vplat/bytes.h"

namespace {

// A UTF-16 text of a fixed field: up to its terminator, or the whole field
// when it has none.
std::u16string FieldText(const vbytes::ByteReader& r, std::size_t offset, std::size_t bytes) {
  std::u16string out;
  // The condition needs both bytes of a character inside the field, so a 12-byte field yields at
  // most 6 characters.
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    std::uint16_t c = 0;
    if (!r.peek_at(offset + i, c) || c == 0) break;
    out.push_back(static_cast<char16_t>(c));
  }
  return out;
}

// A field beyond the end of the bytes reads as 0, so callers check the size first where 0 would be
// misleading.
std::uint16_t FieldU16(const vbytes::ByteReader& r, std::size_t offset) {
  std::uint16_t v = 0;
  return r.peek_at(offset, v) ? v : 0;
}

bool HasTag(const vbytes::ByteReader& r) {
  const std::u16string_view tag(kFaxListTag);
  for (std::size_t i = 0; i < kFaxTagBytes / 2; ++i) {
    std::uint16_t c = 0;
    if (!r.peek_at(kFaxTagOffset + 2 * i, c)) return false;
    // Past the end of the tag a terminator is expected, so a longer text that merely begins with
    // the tag does not match. A tag that fills the whole field needs no terminator.
    const char16_t want = i < tag.size() ? tag[i] : u'\0';
    if (c != want) return false;
    if (c == 0) return true;  // what follows the terminator is not part of the tag
  }
  return true;
}

// The whole block the count names, when the bytes hold it.
std::optional<std::size_t> ListBytes(const vbytes::ByteReader& r) {
  if (r.size() < kFaxListHeaderBytes) return std::nullopt;
  // The header is followed by `count` entries of equal size. Surplus bytes behind them are
  // accepted but are not part of the result.
  const std::size_t need = kFaxListHeaderBytes + kFaxListEntryBytes * FieldU16(r, kFaxCountOffset);
  if (need > r.size()) return std::nullopt;
  return need;
}

// A UTF-16 text in the system code page; nothing on failure.
std::optional<std::string> ToAnsi(const std::u16string& text) {
  std::string ansi;
  if (!ConvertWideText(CP_ACP, text.c_str(), ansi)) return std::nullopt;
  return ansi;
}

// A text of the entry or the sender in the system code page, neutralised
// after the conversion as well: a best-fit mapping can make a quote of
// another character (a full-width quote).
std::optional<std::string> ToAnsiNeutral(std::u16string text, bool single_quotes_too = false) {
  NeutralisePjlText(text, single_quotes_too);
  auto ansi = ToAnsi(text);
  if (ansi) NeutralisePjlText(*ansi, single_quotes_too);
  return ansi;
}

bool IsBase64Character(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
         c == u'/' || c == u'=';
}

// The secret part of block 4 or 6 as it goes into the attribute, and the
// characters it counts: encoded for "@FAEN=" (or taken as it stands when it
// is stored encoded), plain otherwise.
struct SecretPart {
  std::string text;
  int counted = 0;
};

// An empty stored text succeeds with an empty part. Otherwise there are three ways: plain text is
// converted and neutralised, text stored encoded is checked and passed on, and plain text that
// must go out encoded is encoded here.
bool MakeSecretPart(const std::u16string& stored, bool encode, bool encoded_already, SecretPart& out) {
  out = {};
  if (stored.empty()) return true;
  if (!encode) {
    std::u16string plain = stored;
    auto ansi = ToAnsiNeutral(plain);
    WipeString(plain);
    if (!ansi) return false;
    out.text = *ansi;
    out.counted = static_cast<int>(ansi->size());
    return true;
  }
  if (encoded_already) {
    // The decoded text serves only to count its characters and to prove that the stored text can
    // be decoded; what goes into the attribute is the stored form.
    auto plain = ScrambleTextCopy(kScrambleTextDecode, stored);
    if (!plain) return false;
    out.counted = static_cast<int>(plain->size());
    WipeString(*plain);
    // Only Base64 characters may stand in the attribute.
    for (char16_t c : stored)
      if (!IsBase64Character(c)) return false;
    const auto ansi = ToAnsi(stored);
    if (!ansi) return false;
    out.text = *ansi;
    return true;
  }
  const auto encoded = ScrambleTextCopy(kScrambleTextEncode, stored);
  if (!encoded) return false;
  const auto ansi = ToAnsi(*encoded);
  if (!ansi) return false;
  out.text = *ansi;
  // The count is the length of the text before encoding, so the growth caused by encoding does not
  // use up the limit.
  out.counted = static_cast<int>(stored.size());
  return true;
}

// The groups of the number list of block 1: "000d" for a one-character piece,
// "00dd" for a two-character one; an empty last piece is ignored.
bool NumberGroups(const std::u16string& list, std::u16string& out) {
  out.clear();
  std::size_t start = 0;
  // The `<=` lets a comma at the end produce one more, empty piece, which ends the loop. "1,23,"
  // gives "00010023", while "1,,23" fails because its empty piece is not the last one.
  while (start <= list.size()) {
    const std::size_t comma = list.find(u',', start);
    const std::size_t end = comma == std::u16string::npos ? list.size() : comma;
    const std::u16string piece = list.substr(start, end - start);
    const bool last = comma == std::u16string::npos;
    if (piece.empty() && last) break;
    if (piece.size() == 1)
      out += u"000" + piece;
    else if (piece.size() == 2)
      out += u"00" + piece;
    else
      return false;
    if (last) break;
    start = comma + 1;
  }
  return true;
}

// A format with only two numbers ignores `c`, as printf functions evaluate and drop surplus
// arguments.
std::string Digits(const char* format, int a, int b, int c = 0) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

}  // namespace

// Checks a list and returns a new block cut to the length its count calls for. The bytes come from
// `buffer`, or from the printer data when that is null. The caller frees the result, for instance
// with FreeIfSet. On failure the result is null and the given outputs are 0.
void* LoadFaxDestinationList(HANDLE printer, int, DWORD length, const void* buffer, std::uint16_t* count,
                             DWORD* bytes) {
  if (count) *count = 0;
  if (bytes) *bytes = 0;
  void* read = nullptr;
  DWORD read_size = 0;
  if (!buffer) {
    if (!ReadFaxSendListData(printer, &read, &read_size)) return nullptr;
    buffer = read;
    length = read_size;
  }
  // Owns only the block read from the printer data, so it is freed on every return from here on. A
  // buffer passed in by the caller is left alone.
  GlobalPtr<void> read_owner(read);
  const vbytes::ByteReader r(buffer, length);
  const auto need = ListBytes(r);
  if (!need || !HasTag(r)) return nullptr;
  void* copy = GlobalAlloc(GPTR, *need);
  if (!copy) return nullptr;
  std::memcpy(copy, buffer, *need);
  if (count) *count = FieldU16(r, kFaxCountOffset);
  if (bytes) *bytes = static_cast<DWORD>(*need);
  return copy;
}

// Needs only the header to be present: neither the tag nor the room for the entries is checked, so
// `count` is what the bytes claim.
int GetFaxListHeader(const void* list, DWORD bytes, FaxListHeader* out) {
  if (!list || !out || bytes < kFaxListHeaderBytes) return 0;
  const vbytes::ByteReader r(list, bytes);
  out->count = FieldU16(r, kFaxCountOffset);
  out->sender_text1 = FieldText(r, kFaxSenderText1Offset, kFaxSenderText1Bytes);
  out->sender_text2 = FieldText(r, kFaxSenderText2Offset, kFaxSenderText2Bytes);
  return 1;
}

// Decodes one entry, with `index` counted from 0. Returns 0 and leaves `out` unchanged when the
// index or the entry lies outside the list.
int GetFaxDestination(const void* list, DWORD bytes, std::uint16_t index, FaxDestination* out) {
  if (!list || !out || bytes < kFaxListHeaderBytes) return 0;
  const vbytes::ByteReader whole(list, bytes);
  if (index >= FieldU16(whole, kFaxCountOffset)) return 0;
  const std::size_t at = kFaxListHeaderBytes + kFaxListEntryBytes * index;
  // The count alone does not prove that the entry is there, because `bytes` may be smaller than
  // the count calls for.
  if (!vbytes::in_bounds(bytes, at, kFaxListEntryBytes)) return 0;
  // The reader covers just this entry, so the offsets below are relative to it and no field can
  // run into the next entry.
  const vbytes::ByteReader r(static_cast<const std::uint8_t*>(list) + at, kFaxListEntryBytes);
  FaxDestination& e = *out;
  e.kind = FieldU16(r, kFaxEntryKindOffset);
  e.number = FieldText(r, kFaxEntryNumberOffset, kFaxEntryNumberBytes);
  e.prefix_choice = FieldU16(r, kFaxEntryPrefixOffset);
  e.recipient = FieldText(r, kFaxEntryRecipientOffset, kFaxEntryRecipientBytes);
  e.mode = FieldU16(r, kFaxEntryModeOffset);
  e.option_kind = FieldU16(r, kFaxEntryOptionKindOffset);
  e.block4_number = FieldU16(r, kFaxEntryBlock4NumberOffset);
  e.block4_text = FieldText(r, kFaxEntryBlock4TextOffset, kFaxEntryBlock4TextBytes);
  e.block1_number = FieldU16(r, kFaxEntryBlock1NumberOffset);
  e.block1_switch = FieldU16(r, kFaxEntryBlock1SwitchOffset);
  e.block1_list = FieldText(r, kFaxEntryBlock1ListOffset, kFaxEntryBlock1ListBytes);
  e.block5_text = FieldText(r, kFaxEntryBlock5TextOffset, kFaxEntryBlock5TextBytes);
  e.block6_text = FieldText(r, kFaxEntryBlock6TextOffset, kFaxEntryBlock6TextBytes);
  return 1;
}

int FreeIfSet(void* block) {
  if (block) GlobalFree(block);
  return 1;
}

int ConvertWideToAnsi(const WCHAR* text, char** out, int* length) {
  return WideToMultiByteAlloc(text, out, length, CP_ACP);
}

int ConvertAnsiToWide(const char* text, WCHAR** out, int* count) {
  return MultiByteToWideAlloc(text, out, count, CP_ACP);
}

// Builds the fax-number attribute of one destination, or only measures it when `text` is null. The
// value is put together first, with two character counts kept beside it, then checked against the
// limits and finally wrapped as a PJL line. When it returns 0, a `*size` of -1 means that a part
// is too long, and 0 means another failure.
int BuildFaxAttributeText(int text_kind, const FaxDestination& entry, const FaxSenderInfo& sender, int capacity,
                          bool jobattr_mode, bool encoded_already, char* text, int* size) {
  if (!size) return 0;
  *size = 0;
  const bool encode = text_kind == kFaxTextEncoded;
  std::string value;
  int counted = 0;     // main text and the parts of blocks 1, 4, 2 and 3
  int extra = 0;       // the parts of blocks 5 and 6

  if (entry.kind == kFaxEntryQuotedNumber) {
    // The number stands between single quotes, so single quotes inside it are neutralised as well.
    // This form takes no dial prefix and no brace blocks.
    const auto ansi = ToAnsiNeutral(entry.number, true);
    if (!ansi) return 0;
    value = "'" + *ansi + "'";
    counted = static_cast<int>(value.size());
  } else {
    std::u16string main_text;
    if (entry.prefix_choice == kFaxPrefixFirst)
      main_text = sender.prefix1;
    else if (entry.prefix_choice == kFaxPrefixSecond)
      main_text = sender.prefix2;
    // The dial prefix goes directly before the number, so both are neutralised and counted as one
    // text.
    main_text += entry.number;
    const auto main_ansi = ToAnsiNeutral(main_text);
    if (!main_ansi) return 0;
    value = *main_ansi;
    counted = static_cast<int>(main_ansi->size());

    if (entry.option_kind == kFaxOptionBlock1) {
      std::u16string groups;
      if (!NumberGroups(entry.block1_list, groups)) return 0;
      if (static_cast<int>(groups.size()) > kFaxGroupsLimit) {
        *size = -1;
        return 0;
      }
      const auto groups_ansi = ToAnsiNeutral(groups);
      if (!groups_ansi) return 0;
      // Number 7 with the switch at 1 gives "100071". With the list "1,23" the block becomes
      // "{10007100010023}", and 2 braces plus 14 characters add 16 to the count.
      const std::string digits = Digits("%d%04d%d", 1, entry.block1_number, entry.block1_switch == 1 ? 1 : 0);
      value += "{" + digits + *groups_ansi + "}";
      counted += 2 + static_cast<int>(digits.size() + groups_ansi->size());
    } else if (entry.option_kind == kFaxOptionBlock4) {
      SecretPart secret;
      if (!MakeSecretPart(entry.block4_text, encode, encoded_already, secret)) return 0;
      // Number 7 gives "40007", followed by the secret part. The block is counted by the length of
      // the plain secret, even when the encoded one is longer.
      const std::string digits = Digits("%d%04d", 4, entry.block4_number);
      value += "{" + digits + secret.text + "}";
      counted += 2 + static_cast<int>(digits.size()) + secret.counted;
    }

    // The number belonging to the chosen prefix, or the one for no prefix; only whether it is zero
    // matters below.
    const std::uint16_t prefix_value = entry.prefix_choice == kFaxPrefixFirst    ? sender.prefix1_value
                                       : entry.prefix_choice == kFaxPrefixSecond ? sender.prefix2_value
                                                                                 : sender.no_prefix_value;
    value += prefix_value != 0 ? "{21}" : "{20}";
    // Only modes 0 to 2 have a code. Any other mode fails the whole attribute instead of falling
    // back to a default.
    switch (entry.mode) {
      case 0: value += "{30}"; break;
      case 1: value += "{32}"; break;
      case 2: value += "{34}"; break;
      default: return 0;
    }
    // The two blocks just added have four characters each, braces included.
    counted += 8;

    if (!entry.block5_text.empty()) {
      const auto ansi = ToAnsiNeutral(entry.block5_text);
      if (!ansi) return 0;
      value += "{5" + *ansi + "}";
      // The 3 stands for the two braces and the leading 5. Blocks 5 and 6 have a limit of their
      // own, so they are not added to `counted`.
      extra += 3 + static_cast<int>(ansi->size());
    }
    if (!entry.block6_text.empty()) {
      SecretPart secret;
      if (!MakeSecretPart(entry.block6_text, encode, encoded_already, secret)) return 0;
      value += "{6" + secret.text + "}";
      extra += 3 + secret.counted;
    }
  }

  // Checked before the measuring branch, so a caller that only asks for the size also learns that
  // the text is too long.
  if (counted > kFaxMainLimit || extra > kFaxExtraLimit) {
    *size = -1;
    return 0;
  }
  // The measured size is the main count alone, without blocks 5 and 6 and without the PJL
  // wrapping, so it is not the buffer size needed for the line.
  if (!text) {
    *size = counted;
    return 1;
  }

  std::string line;
  if (jobattr_mode) line = std::string(kPjlJobAttrAnsi) + "\"";
  line += encode ? kPjlFaxEncoded : kPjlFaxPlain;
  line += value;
  if (jobattr_mode) line += "\"";
  line += "\r\n";
  // The extra 1 is for the terminator. A buffer that is too small gets nothing written, and
  // `*size` stays 0.
  if (capacity <= 0 || line.size() + 1 > static_cast<std::size_t>(capacity)) return 0;
  std::memcpy(text, line.c_str(), line.size() + 1);
  *size = static_cast<int>(line.size());
  return 1;
}
