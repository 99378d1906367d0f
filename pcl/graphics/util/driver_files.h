// The printer driver's directory and the files beside the driver that the
// model database names (the colour engine and its data, the fax cover file).
#pragma once

#include <string>
#include <string_view>

#include "vplat/windows.h"

namespace vorlgfx {

// The directory part of a driver's DLL path: the path cut after the
// backslash that precedes its first ".DLL" (compared without case), so the
// directory keeps its trailing backslash. Empty when the path holds no
// ".DLL" or no backslash before it.
[[nodiscard]] std::u16string DriverDirectoryOf(std::u16string_view driver_path);

// The directory of the printer's driver DLL (DRIVER_INFO_2), with its
// trailing backslash; empty when it cannot be read or cut.
[[nodiscard]] std::u16string GetDriverDirectory(HANDLE printer);

// A file of the driver directory by its name; empty when the directory cannot
// be had or the name is not a plain file name: a name from model data never
// leads out of the driver directory.
[[nodiscard]] std::u16string DriverFilePath(HANDLE printer, std::u16string_view name);

// The file the printer's model database names for `selector` (model text
// selectors 0-13) in the driver directory. The model database is opened and
// closed for the call. Empty when the database, the text or the directory
// cannot be had, or the text is not a plain file name.
[[nodiscard]] std::u16string GetModelFilePath(HANDLE printer, int selector);

}  // namespace vorlgfx
