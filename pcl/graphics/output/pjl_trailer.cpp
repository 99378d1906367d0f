// PJL trailer texts and the job user name.
#include "output/pjl_trailer.h"

#include <cstring>
#include <string>

#include "pclcommon/model/model_query.h"
#include "pclcommon/pjl/pjl_text.h"
#include "util/copies.h"

namespace vorlgfx {
namespace {

constexpr int kSlack = 5;
constexpr int kUelBytes = 9;

bool UsesPjlEoj(ModelFile* model) { return HasModelFeature(model, ModelFeature::kJobAttributeMode); }

const WCHAR* EojWord(ModelFile* model) { return UsesPjlEoj(model) ? u"@PJL EOJ" : u"@EOJO"; }

// The added 1 is the line end, so the length is 9 for "@PJL EOJ" and 6 for "@EOJO". It must stay
// in step with what WriteEoj writes, because the size functions build on it.
int EojLineLength(ModelFile* model) { return static_cast<int>(std::char_traits<char16_t>::length(EojWord(model))) + 1; }

// The end-of-job word and the line end at `out`.
int WriteEoj(ModelFile* model, char* out, std::size_t room) {
  const int word = WriteNarrowText(EojWord(model), out, room);
  // A negative code has to leave here: used as an offset below, it would point before the buffer
  // and enlarge the unsigned room.
  if (word < 0) return word;
  WCHAR line_end[2] = {};
  if (const int r = WriteLineEnd(line_end); r < 0) return r;
  const int end = WriteNarrowText(line_end, out + word, room - static_cast<std::size_t>(word));
  return end < 0 ? end : word + end;
}

}  // namespace

// For example 9 + 9 + 5 = 23 bytes with "@PJL EOJ", or 9 + 6 + 5 = 20 with "@EOJO".
int PjlTrailerSize(ModelFile* model, ModelFile*) { return kUelBytes + EojLineLength(model) + kSlack; }

int WritePjlTrailer(ModelFile* model, ModelFile*, char* out, std::size_t room) {
  const int uel = WritePjlUel(out, room);
  if (uel < 0) return uel;
  const int eoj = WriteEoj(model, out + uel, room - static_cast<std::size_t>(uel));
  return eoj < 0 ? eoj : uel + eoj;
}

int PjlUelSize() { return kUelBytes + kSlack; }

int WritePjlUelOnly(char* out, std::size_t room) { return WritePjlUel(out, room); }

int PjlEojLineSize(ModelFile* model, ModelFile*) { return EojLineLength(model) + kSlack; }

int WritePjlEojLine(ModelFile* model, ModelFile*, char* out, std::size_t room) { return WriteEoj(model, out, room); }

int GetPjlUserName(WCHAR* out) {
  if (!out) return -1;
  // Emptied first, so every failing path below leaves an empty name.
  out[0] = 0;
  WCHAR name[kPjlUserNameChars] = {};
  // The size includes the terminator: a longer name than 63 characters makes GetUserNameW fail and
  // leads to the registry value.
  DWORD size = kPjlUserNameChars;
  if (GetUserNameW(name, &size) && std::u16string_view(name) != u"SYSTEM") {
    CopyWideTextBounded(out, name, kPjlUserNameChars + 1);
    return 0;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return -1;
  DWORD type = 0, bytes = 0;
  int result = -1;
  // Without a buffer this call yields only the type and the byte count; a value that is no string
  // keeps the result at -1.
  if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // Registry strings may be stored without a terminator, hence the extra zeroed element: 10
    // bytes give 6.
    std::u16string value(bytes / sizeof(WCHAR) + 1, u'\0');
    if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &bytes) ==
        ERROR_SUCCESS) {
      value.resize(std::min<std::size_t>(bytes / sizeof(WCHAR), value.size()));
      CopyWideTextBounded(out, value.c_str(), kPjlUserNameChars + 1);
      result = 0;
    }
  }
  RegCloseKey(key);
  return result;
}

}  // namespace vorlgfx
