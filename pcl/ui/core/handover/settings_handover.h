// How a job's settings travel between the document sheet and the job. The
// DEVMODE goes with the job; the settings extension and the sheet's TMBINFO
// block are kept by the sheet at OK in one of three places, and the DEVMODE
// says where: SnapshotFilePath names a temporary file of the driver's,
// SettingsInUserStore is 1 for that file or the user's registry store and 0
// for the printer's data. Where they go depends on where the sheet was
// opened from, which the window tree and its titles tell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pclcommon/jobheader/job_extension.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/windows.h"

namespace vorlui {

// Where a sheet was opened from.
enum class SheetHost : int {
  kPrintersFolder = 0,  // a sheet of the printers folder that is not the printing preferences
  kApplication = 1,     // an application, or any window that does not belong to the shell
  kDriverTitle = 2,     // the title holds the driver's own printing-preferences title
  kBuiltinTitle = 3,    // the title holds one of the known printing-preferences titles
  kSystemTitle = 4,     // the title holds the system's printing-preferences title
};

// Whether `title` holds `pattern`. When the printer's name holds the
// pattern itself, the title must hold it twice (the second after the end of
// the first). An empty pattern matches nothing.
[[nodiscard]] bool TitleMatches(std::u16string_view title, std::u16string_view pattern,
                                std::u16string_view printer_name);

// The system's printing-preferences title (string 15380 of printui.dll, or
// of its MUI file for the user's "MultiUILanguageID"), cut to `capacity` - 1
// characters: 1, or 0 when the file or the string cannot be loaded.
[[nodiscard]] int LoadPrintuiPreferencesTitle(WCHAR* buffer, int capacity);

// The register of the sheet's temporary files (the common library's) told
// whether the window that owned a file's sheet is still open, by the window
// manager; off, it takes every recorded window as open and sweeps no file
// by its age. On while the module is loaded.
void UseWindowsForTempFiles(bool on);

// Where the sheet of `window` (a window of the sheet, or null) of kind
// `sheet_kind` was opened from, for the printer `printer_name`. The title
// read is the sheet's, whether a window owns the sheet or not.
[[nodiscard]] SheetHost IdentifySheetHost(HWND window, const WCHAR* printer_name, std::int16_t sheet_kind);

// The snapshot of the settings extension written to or read from the file
// `path` (which must be one of the driver's temporary files), else to or
// from the store code (2 printer data, 3 the user's registry store). The
// common library's answer; 0 when both printer and path are missing or
// there is no extension.
[[nodiscard]] int SaveDeviceSettingsSnapshot(HANDLE printer, const WCHAR* path, std::int32_t store,
                                             const void* fax_block, std::int16_t fax_size, const void* extension,
                                             const void* tmb_data, std::int32_t tmb_size);
[[nodiscard]] int LoadDeviceSettingsSnapshot(HANDLE printer, const WCHAR* path, std::int32_t store, void** fax_block,
                                             void* extension, void** tmb_data, std::int32_t* tmb_size);

}  // namespace vorlui
