// The job copy file: a copy of the whole job stream, written beside the
// spool job into a folder the settings name.
#pragma once

#include <string>

#include "vplat/windows.h"

namespace vorlgfx {

struct PrinterPdev;

inline constexpr const WCHAR* kJobCopyExtension = u".vqd";

// A folder the copy file may go to: a drive's or a share's, with no ".."
// step and not in a device namespace.
[[nodiscard]] bool IsCopyFileFolder(const WCHAR* dir);

// The copy file's path: `dir`, one backslash, its short (8.3) form, then
// `name` and ".vqd". False (no copy) for an empty folder or a name that is
// not a plain file name: a name from the settings never leads elsewhere.
[[nodiscard]] bool JobCopyFilePath(const WCHAR* dir, const WCHAR* name, std::u16string& out);

// Opens the copy file of the job (folder: JobCopyFileDirectory, name: JobCopyFileName)
// and makes the channel write every byte to it too. 0 (with or without a
// copy), -1 when the user cancelled the job at the folder prompt.
[[nodiscard]] int OpenJobCopyFile(PrinterPdev& pdev);

}  // namespace vorlgfx
