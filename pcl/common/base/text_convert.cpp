// Code-page conversions of the common library, over the platform's
// MultiByteToWideChar and WideCharToMultiByte.
#include "pclcommon/base/text_convert.h"

#include <cstring>
#include <string>

#include "drivershared/handles.h"

namespace {

// The UTF-16 form of a multi-byte text; false when it does not convert.
bool Widen(UINT code_page, const char* text, std::u16string& out) {
  out.clear();
  if (!text) return false;
  // A length of -1 makes the count include the terminator: "abc" needs 4. The last resize takes it
  // off again, leaving 3 characters.
  const int needed = MultiByteToWideChar(code_page, 0, text, -1, nullptr, 0);
  if (needed <= 0) return false;
  out.resize(static_cast<std::size_t>(needed));
  if (MultiByteToWideChar(code_page, 0, text, -1, out.data(), needed) != needed) return false;
  out.resize(static_cast<std::size_t>(needed - 1));
  return true;
}

// The size of `text` in `code_page` with the terminator; 0 on failure.
int NarrowSize(UINT code_page, const WCHAR* text) {
  // The 0 for a null text makes ConvertSized refuse it, so ToNarrow needs no check of its own.
  if (!text) return 0;
  return WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
}

// Shared rules of WideToUtf8 and ToNarrow: the size with `out_bytes` 0, else
// the converted text when it fits.
int ConvertSized(UINT code_page, const WCHAR* text, char* out, int out_bytes, int size) {
  // A failed measurement (size 0) is caught before the size query below, so a query returns either
  // a real size or 0.
  if (out_bytes < 0 || (out_bytes > 0 && !out) || size <= 0) return 0;
  if (out_bytes == 0) return size;
  // Text is never cut to fit: a buffer smaller than `size`, which counts the terminator, is not
  // written at all.
  if (out_bytes < size) return 0;
  if (WideCharToMultiByte(code_page, 0, text, -1, out, out_bytes, nullptr, nullptr) != size) return 0;
  return size;
}

}  // namespace

UINT ResolveCodePage(UINT code_page) {
  // UTF-8 is passed through without asking the system. Zero (CP_ACP) and pages the system does not
  // know become the current ANSI code page.
  if (code_page == CP_UTF8) return code_page;
  if (code_page != 0 && IsValidCodePage(code_page)) return code_page;
  return GetACP();
}

// On success the caller owns the GlobalAlloc block. `length` leaves out the terminator, whereas
// `count` of MultiByteToWideAlloc includes it: "abc" gives 3 here and 4 there. On failure after
// the argument check `*out` is null.
int WideToMultiByteAlloc(const WCHAR* text, char** out, int* length, UINT code_page) {
  if (!text || !out) return 0;
  *out = nullptr;
  const UINT cp = ResolveCodePage(code_page);
  const int size = NarrowSize(cp, text);
  if (size <= 0) return 0;
  auto buffer = GlobalAllocZeroed<char>(static_cast<SIZE_T>(size));
  if (!buffer || WideCharToMultiByte(cp, 0, text, -1, buffer.get(), size, nullptr, nullptr) != size) return 0;
  if (length) *length = size - 1;
  *out = buffer.release();
  return 1;
}

int MultiByteToWideAlloc(const char* text, WCHAR** out, int* count, UINT code_page) {
  if (!text || !out) return 0;
  *out = nullptr;
  const UINT cp = ResolveCodePage(code_page);
  const int needed = MultiByteToWideChar(cp, 0, text, -1, nullptr, 0);
  if (needed <= 0) return 0;
  auto buffer = GlobalAllocZeroed<WCHAR>(static_cast<SIZE_T>(needed) * sizeof(WCHAR));
  if (!buffer || MultiByteToWideChar(cp, 0, text, -1, buffer.get(), needed) != needed) return 0;
  // Includes the terminator, since `needed` was measured with it.
  if (count) *count = needed;
  *out = buffer.release();
  return 1;
}

// Returns the full length even when the text is cut, so a result of out_chars or more tells the
// caller that it was. Five characters into room for 4 write 3 and a terminator and return 5. The
// code page is used as given, without ResolveCodePage.
int MultiByteToWideCounted(UINT code_page, WCHAR* out, const char* text, int out_chars) {
  std::u16string wide;
  if (!Widen(code_page, text, wide)) return 0;
  const int count = static_cast<int>(wide.size());
  if (out_chars > 0 && out) {
    const int n = count < out_chars ? count : out_chars - 1;
    std::memcpy(out, wide.data(), static_cast<std::size_t>(n) * sizeof(WCHAR));
    out[n] = 0;
  }
  return count;
}

int WideToUtf8(const WCHAR* text, char* out, int out_bytes) {
  if (!text) return 0;
  // Counted as the encoder writes: a surrogate pair is one 4-byte
  // character, a lone surrogate becomes U+FFFD (3 bytes).
  int size = 1;
  // Looking at p[1] stays inside the text, because *p is not the terminator. U+00E9 followed by
  // U+20AC counts 1 + 2 + 3 = 6 bytes. ConvertSized compares this count with what the encoder
  // wrote and returns 0 if they differ.
  for (const WCHAR* p = text; *p; ++p) {
    const char16_t c = *p;
    if (c < 0x80) size += 1;
    else if (c < 0x800) size += 2;
    else if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      size += 4;
      ++p;
    } else size += 3;
  }
  return ConvertSized(CP_UTF8, text, out, out_bytes, size);
}

// Measures with an empty buffer, then converts into a block of exactly that size. `bytes` includes
// the terminator and is set only on success.
char* WideToUtf8Alloc(const WCHAR* text, int* bytes) {
  const int size = WideToUtf8(text, nullptr, 0);
  if (size <= 0) return nullptr;
  auto buffer = GlobalAllocZeroed<char>(static_cast<SIZE_T>(size));
  if (!buffer || WideToUtf8(text, buffer.get(), size) != size) return nullptr;
  if (bytes) *bytes = size;
  return buffer.release();
}

int ToNarrow(UINT code_page, const WCHAR* text, char* out, int out_bytes) {
  const UINT cp = ResolveCodePage(code_page);
  return ConvertSized(cp, text, out, out_bytes, NarrowSize(cp, text));
}

char* WideToMultiByteCpAlloc(UINT code_page, const WCHAR* text) {
  const int size = ToNarrow(code_page, text, nullptr, 0);
  if (size <= 0) return nullptr;
  auto buffer = GlobalAllocZeroed<char>(static_cast<SIZE_T>(size) + 1);
  if (!buffer || ToNarrow(code_page, text, buffer.get(), size + 1) != size) return nullptr;
  return buffer.release();
}

WCHAR* MultiByteToWideCpAlloc(UINT code_page, const char* text, int* count) {
  std::u16string wide;
  if (!Widen(ResolveCodePage(code_page), text, wide)) return nullptr;
  auto buffer = GlobalAllocZeroed<WCHAR>((wide.size() + 1) * sizeof(WCHAR));
  if (!buffer) return nullptr;
  // The block is zero-filled and one character longer than the text, so the terminator is already
  // there. `count` leaves it out.
  std::memcpy(buffer.get(), wide.data(), wide.size() * sizeof(WCHAR));
  if (count) *count = static_cast<int>(wide.size());
  return buffer.release();
}

// Goes through UTF-16, as the platform has no direct conversion between two multi-byte code pages.
char* AnsiToUtf8Alloc(const char* text, int* bytes) {
  std::u16string wide;
  if (!Widen(CP_ACP, text, wide)) return nullptr;
  return WideToUtf8Alloc(wide.c_str(), bytes);
}
