// The PJL text writers and the module's PJL text mode.
#include "pclcommon/pjl/pjl_text.h"

#include <cstring>

#include "drivershared/exact_text.h"
#include "drivershared/pjl_safe_text.h"

namespace {

// Module-wide: set by every job header, read by the trailer of the same
// module. Not locked: a PDEV is used by one thread at a time.
PjlTextMode g_mode = PjlTextMode::kUndecided;

// Converts text to the code page of the current PJL mode and copies it, with its NUL, into a
// caller's buffer. The first writer to ask for the mode settles an undecided one as ANSI, so a
// different mode must be set before that. The byte writers return the length without the NUL, or a
// negative code.
PjlTextMode CurrentMode() {
  if (g_mode == PjlTextMode::kUndecided) g_mode = PjlTextMode::kAnsi;
  return g_mode;
}

bool AnsiToWide(const char* text, std::u16string& out) {
  out.clear();
  if (text[0] == 0) return true;
  // A length of -1 makes the count include the terminator, which is popped again below.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n) != n) return false;
  out.pop_back();
  return true;
}

// Copies the bytes and the NUL behind them, when both fit.
int Put(const std::string& bytes, char* out, std::size_t room) {
  // Room 0 is refused first, since room - 1 would wrap. Five bytes need a room of six, and nothing
  // is written when they do not fit.
  if (!out || room == 0 || bytes.size() > room - 1) return kPjlCopyFailed;
  std::memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = '\0';
  return static_cast<int>(bytes.size());
}

}  // namespace

// Characters the code page lacks are replaced without an error; ConvertWideTextExact is for
// callers that must know. For "ABC" the count is 4 and `out` ends with 3 bytes.
bool ConvertWideText(UINT code_page, const WCHAR* text, std::string& out) {
  out.clear();
  if (!text) return false;
  if (text[0] == 0) return true;
  const int n = WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  if (WideCharToMultiByte(code_page, 0, text, -1, out.data(), n, nullptr, nullptr) != n) return false;
  out.pop_back();  // the terminator
  return true;
}

bool ConvertWideTextExact(UINT code_page, std::u16string_view text, std::string& out, std::u16string* lost) {
  return ConvertTextExactlyIn(code_page, text, out, lost) == ExactText::Converted;
}

// Unlike CurrentMode, this can answer kUndecided and does not settle the mode.
PjlTextMode GetPjlTextMode() { return g_mode; }

void SetPjlTextMode(PjlTextMode mode) { g_mode = mode; }

int WritePjlUel(char* out, std::size_t room) {
  if (!out || room < 2) return kPjlCopyFailed;
  // The escape byte goes out unchanged; the rest is text like any other.
  out[0] = kPjlUelEscape;
  out[1] = '\0';
  std::u16string rest;
  for (const char* p = kPjlUelText; *p; ++p) rest.push_back(static_cast<char16_t>(*p));
  const int n = WriteNarrowText(rest.c_str(), out + 1, room - 1);
  // The escape byte is taken back, so a failure leaves an empty string.
  if (n < 0) {
    out[0] = '\0';
    return n;
  }
  return n + 1;
}

// The buffer must hold two characters, as no room is passed in.
int WriteLineEnd(WCHAR* buffer) {
  if (!buffer) return kPjlCopyFailed;
  buffer[0] = u'\n';
  buffer[1] = 0;
  return 1;
}

int WriteNarrowText(const WCHAR* text, char* out, std::size_t room) {
  if (!text) return kPjlConversionFailed;
  std::string bytes;
  const UINT code_page = CurrentMode() == PjlTextMode::kUtf8 ? CP_UTF8 : CP_ACP;
  if (!ConvertWideText(code_page, text, bytes)) return kPjlConversionFailed;
  return Put(bytes, out, room);
}

int WriteOutsideText(const WCHAR* text, char* out, std::size_t room, bool exact) {
  if (!text) return kPjlConversionFailed;
  std::string bytes;
  const UINT code_page = CurrentMode() == PjlTextMode::kUtf8 ? CP_UTF8 : CP_ACP;
  if (exact) {
    std::u16string lost;
    if (!ConvertWideTextExact(code_page, text, bytes, &lost)) {
      // Set only when characters were lost, so a caller can tell this from other conversion
      // failures.
      if (!lost.empty()) SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return kPjlConversionFailed;
    }
  } else if (!ConvertWideText(code_page, text, bytes)) {
    return kPjlConversionFailed;
  }
  // Works on the converted bytes, the ones that go out, and before Put so that the length returned
  // fits them.
  NeutralisePjlText(bytes);
  return Put(bytes, out, room);
}

int WriteAnsiText(const char* text, char* out, std::size_t room) {
  if (!text) return kPjlConversionFailed;
  // In ANSI mode the bytes are copied unconverted; UTF-8 is reached by way of UTF-16.
  if (CurrentMode() != PjlTextMode::kUtf8) return Put(text, out, room);
  std::u16string wide;
  std::string bytes;
  if (!AnsiToWide(text, wide) || !ConvertWideText(CP_UTF8, wide.c_str(), bytes)) return kPjlConversionFailed;
  return Put(bytes, out, room);
}

int WriteNameValue(const WCHAR* name, const WCHAR* value, char* out, std::size_t room) {
  const int first = WriteNarrowText(name, out, room);
  if (first < 0) return first;
  // The value starts on the name's NUL and overwrites it, with no separator added. Put kept
  // `first` below `room`, so the subtraction cannot wrap: with a room of 10 and a 4-byte name, 6
  // bytes remain for the value and its NUL.
  const int second = WriteNarrowText(value, out + first, room - static_cast<std::size_t>(first));
  if (second < 0) return second;
  return first + second;
}
