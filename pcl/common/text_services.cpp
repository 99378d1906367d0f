// The user-defined paper name and the text-level scrambler.
#include "text_services.h"

#include <cstring>

#include "base64.h"
#include "module_setup.h"
#include "scrambler.h"
#include "text_convert.h"
#include "win_handles.h"

namespace {

constexpr const WCHAR* kBuiltinUserDefinedName = u"ユーザー定義";
constexpr int kPaperNameChars = 31;

// A GlobalAlloc block of `bytes` bytes that is cleared before it is freed.
struct WipedBlock {
  // Both members are filled in after construction. While `data` is null the destructor does
  // nothing, and it clears exactly `bytes` bytes, so `bytes` must be set as soon as `data` is.
  char* data = nullptr;
  std::size_t bytes = 0;
  ~WipedBlock() {
    if (!data) return;
    // The volatile writes must stay: plain stores into memory that is about to be freed could be
    // optimized away.
    volatile char* p = data;
    for (std::size_t i = 0; i < bytes; ++i) p[i] = 0;
    GlobalFree(data);
  }
};

}  // namespace

int MakeUserDefinedPaperName(UINT n, WCHAR* out, int out_chars) {
  if (!out || out_chars <= 0) return 0;
  out[0] = 0;
  WCHAR name[kPaperNameChars + 1] = {};
  const HMODULE resources = GetResourceModule();
  int length = resources ? LoadStringW(resources, kUserDefinedPaperStringId, name, kPaperNameChars + 1) : 0;
  if (length <= 0) {
    lstrcpynW(name, kBuiltinUserDefinedName, kPaperNameChars + 1);
    // The digit-stripping loop below works back from `length`, so it has to match the fallback
    // text too.
    length = lstrlenW(name);
  }
  while (length > 0 && name[length - 1] >= u'0' && name[length - 1] <= u'9') name[--length] = 0;

  // The 31 name characters, at most 10 digits of a 32-bit number and the terminator need 42
  // places; this has 47.
  WCHAR text[kPaperNameChars + 16];
  const int written = wsprintfW(text, u"%s%u", name, n + 1);
  // `written` excludes the terminator, so equality is already too long: the built-in name with n =
  // 0 gives 7 characters and needs `out_chars` of at least 8.
  if (written < 0 || written >= out_chars) return 0;
  std::memcpy(out, text, (static_cast<std::size_t>(written) + 1) * sizeof(WCHAR));
  return 1;
}

int ScrambleText(int mode, const WCHAR* text, WCHAR** out) {
  if (!out) return 0;
  *out = nullptr;
  if (!text || !text[0]) return 0;

  WipedBlock ansi;
  int ansi_length = 0;
  if (!WideToMultiByteAlloc(text, &ansi.data, &ansi_length, CP_ACP) || ansi_length <= 0) return 0;
  ansi.bytes = static_cast<std::size_t>(ansi_length) + 1;

  if (mode == kScrambleTextEncode) {
    const std::int32_t capacity = Base64EncodedSize(ansi_length);
    if (capacity <= 0) return 0;
    // This block receives only the scrambled form, so it is not a WipedBlock.
    auto encoded = GlobalAllocZeroed<char>(static_cast<SIZE_T>(capacity));
    std::int32_t encoded_length = 0;
    if (!encoded || EncodeScrambledBase64(reinterpret_cast<const std::uint8_t*>(ansi.data), ansi_length,
                                          encoded.get(), &encoded_length, capacity) != kScrambleOk)
      return 0;
    return MultiByteToWideAlloc(encoded.get(), out, nullptr, CP_ACP);
  }

  // Four Base64 characters carry three bytes: 8 characters give a capacity of 7.
  const std::int32_t capacity = ansi_length / 4 * 3 + 1;
  WipedBlock plain;
  // One byte beyond the capacity keeps the terminator written below in bounds even when the
  // decoder fills all of it.
  plain.bytes = static_cast<std::size_t>(capacity) + 1;
  plain.data = static_cast<char*>(GlobalAlloc(GPTR, plain.bytes));
  std::int32_t plain_length = 0;
  if (!plain.data || DecodeScrambledBase64(ansi.data, ansi_length, reinterpret_cast<std::uint8_t*>(plain.data),
                                           &plain_length, capacity) != kScrambleOk)
    return 0;
  plain.data[plain_length] = 0;
  return MultiByteToWideAlloc(plain.data, out, nullptr, CP_ACP);
}
