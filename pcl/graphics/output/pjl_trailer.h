// The end of a job in PJL: the Universal Exit Language command and the
// model's end-of-job line, in one piece or in two; and the user name of the
// job header vorlgfx builds itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pclcommon/model/model_file.h"
#include "vplat/windows.h"

namespace vorlgfx {

// Every size is the buffer the caller allocates: 5 bytes more than what is
// written. Writers answer the bytes written (the NUL not counted) or the
// negative code of the text writer they use.
[[nodiscard]] int PjlTrailerSize(ModelFile* model, ModelFile* base);
// UEL, end-of-job word and line end in one piece (15 or 18 bytes).
[[nodiscard]] int WritePjlTrailer(ModelFile* model, ModelFile* base, char* out, std::size_t room);
int PjlUelSize();
// The UEL alone (9 bytes).
[[nodiscard]] int WritePjlUelOnly(char* out, std::size_t room);
int PjlEojLineSize(ModelFile* model, ModelFile* base);
// The end-of-job word and the line end.
[[nodiscard]] int WritePjlEojLine(ModelFile* model, ModelFile* base, char* out, std::size_t room);

inline constexpr std::size_t kPjlUserNameChars = 64;

// The user name for the job header (at most 64 characters, terminated, into
// `out` of kPjlUserNameChars + 1): the caller's name, unless that is exactly
// "SYSTEM" or cannot be read; then the Winlogon "DefaultUserName" of
// HKEY_LOCAL_MACHINE: 0 with a name, -1 with an empty name when that cannot
// be read either.
[[nodiscard]] int GetPjlUserName(WCHAR* out);

}  // namespace vorlgfx
