// The end of a job in PJL: the Universal Exit Language command and the
// model's end-of-job line, in one piece or in two; the booklet set number
// patched into the placeholder the job header left; and the user name of
// the job header vorlgfx builds itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pclcommon/model/model_file.h"
#include "vplat/windows.h"

namespace vorlgfx {

// Model feature bit that makes the end-of-job word "@PJL EOJ" (else
// "@EOJO") and the booklet attribute a job attribute line.
inline constexpr std::uint32_t kFeaturePjlEoj = 0x40000;

// Every size is the buffer the caller allocates: 5 bytes more than what is
// written. Writers answer the bytes written (the NUL not counted) or the
// negative code of the text writer they use.
int PjlTrailerSize(ModelFile* model, ModelFile* base);
// UEL, end-of-job word and line end in one piece (15 or 18 bytes).
int WritePjlTrailer(ModelFile* model, ModelFile* base, char* out, std::size_t room);
int PjlUelSize();
// The UEL alone (9 bytes).
int WritePjlUelOnly(char* out, std::size_t room);
int PjlEojLineSize(ModelFile* model, ModelFile* base);
// The end-of-job word and the line end.
int WritePjlEojLine(ModelFile* model, ModelFile* base, char* out, std::size_t room);

// Writes the set attribute ("@BKTP=n", or with the feature bit the job
// attribute line "@PJL SET JOBATTR=\"@BKTP=n\"") without a terminator over
// the header bytes from `offset` on: 1; with offset 0 nothing is done (1);
// 0 when the text does not fit the header before its end.
int PatchBookletSetAttribute(ModelFile* model, ModelFile* base, std::uint16_t set_number, std::uint32_t offset,
                             char* header, std::size_t header_size);

inline constexpr std::size_t kPjlUserNameChars = 64;

// The user name for the job header (at most 64 characters, terminated, into
// `out` of kPjlUserNameChars + 1): the caller's name, unless that is exactly
// "SYSTEM" or cannot be read; then the Winlogon "DefaultUserName" of
// HKEY_LOCAL_MACHINE: 0 with a name, -1 with an empty name when that cannot
// be read either.
int GetPjlUserName(WCHAR* out);

}  // namespace vorlgfx
