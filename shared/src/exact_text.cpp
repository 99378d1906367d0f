// Typed texts in the ANSI code page, character for character.
#include "drivershared/exact_text.h"

#include "drivershared/scrambler.h"
#include "vplat/windows.h"

namespace {

enum class Piece { Converted, Lost, Failed };

// One conversion of `piece`; the last error stays the call's own when it
// fails.
Piece Convert(UINT code_page, std::u16string_view piece, std::string& bytes) {
  // UTF-8 has every character; it takes neither flag nor the question
  // whether the default character was used, and refuses an unpaired
  // surrogate instead.
  const bool utf8 = code_page == CP_UTF8 || (code_page == CP_ACP && GetACP() == CP_UTF8);
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used = FALSE;
  LPBOOL used_out = utf8 ? nullptr : &used;
  const int length = static_cast<int>(piece.size());
  const int n = WideCharToMultiByte(code_page, flags, piece.data(), length, nullptr, 0, nullptr, used_out);
  if (n <= 0) return utf8 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION ? Piece::Lost : Piece::Failed;
  if (used) return Piece::Lost;
  bytes.resize(static_cast<std::size_t>(n));
  if (WideCharToMultiByte(code_page, flags, piece.data(), length, bytes.data(), n, nullptr, used_out) != n)
    return Piece::Failed;
  return used ? Piece::Lost : Piece::Converted;
}

void Wipe(std::string& bytes) {
  WipeSecret(bytes.data(), bytes.size());
  bytes.clear();
}

}  // namespace

ExactText ConvertTextExactly(std::u16string_view text, std::string& out, std::u16string* lost) {
  return ConvertTextExactlyIn(CP_ACP, text, out, lost);
}

ExactText ConvertTextExactlyIn(UINT code_page, std::u16string_view text, std::string& out, std::u16string* lost) {
  Wipe(out);
  if (lost) lost->clear();
  if (text.empty()) return ExactText::Converted;
  const Piece whole = Convert(code_page, text, out);
  if (whole == Piece::Converted) return ExactText::Converted;
  Wipe(out);
  if (whole == Piece::Failed) return ExactText::Failed;
  // The character to name: the first one that does not convert alone.
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t units = (text[at] >= 0xD800 && text[at] < 0xDC00 && at + 1 < text.size()) ? 2 : 1;
    const std::u16string_view piece = text.substr(at, units);
    const Piece converted = Convert(code_page, piece, bytes);
    Wipe(bytes);
    if (converted == Piece::Failed) return ExactText::Failed;
    if (converted == Piece::Lost) {
      if (lost) *lost = piece;
      return ExactText::Lost;
    }
    at += units;
  }
  // Each character converts alone but not the whole: the whole is refused,
  // its first character named.
  if (lost) *lost = text.substr(0, (text[0] >= 0xD800 && text[0] < 0xDC00 && text.size() > 1) ? 2 : 1);
  return ExactText::Lost;
}
