// The job-attribute library (qelpk32, the file name of string resource 6 in
// the module's directory) as the PostScript side calls it: loaded once
// under the module lock, never again after a failed load until the module
// shuts down, and freed by a cleanup callback. Each wrapper answers 0 when
// the library or its entry is missing, else the entry's answer (non-zero:
// the buffer holds the ANSI text and *size its length).
#pragma once

#include "vplat/windows.h"

namespace pscommon {

[[nodiscard]] bool LoadJobAttributeLibrary();

[[nodiscard]] BOOL PKGetVJCLStringOfJobOwnerFromInputW(WORD kind, const WCHAR* name, WORD pages_per_sheet,
                                                       WORD tray_media, char* buffer, WORD* size, DWORD* status);
[[nodiscard]] BOOL PKGetVJCLStringOfJobOwnerStringFromUserHostName(WORD kind, WORD pages_per_sheet, WORD tray_media,
                                                                   char* buffer, WORD* size, DWORD* status);
[[nodiscard]] BOOL PKGetVJCLStringOfHostAddress(char* buffer, WORD* size, DWORD* status);

}  // namespace pscommon
