// The property-sheet host: the state of one open sheet made from the
// printer's settings, its pages handed to compstui through the callback
// compstui passes in, and, when the sheet ends with OK or an Apply, what the
// user chose stored: the DEVMODE for the document sheet, the printer's
// private settings record for the device sheet.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"
#include "vplat/driver_ui.h"

namespace vorlui {

// Which sheet HandlePropertySheetUi serves.
inline constexpr int kDeviceSheet = 1;
inline constexpr int kDocumentSheet = 2;

// The reasons of a sheet function: 1 handled, 0 for SET_RESULT (the export
// finishes it), -1 failure (and for every reason but INIT without a sheet).
LONG HandlePropertySheetUi(int sheet_type, PROPSHEETUI_INFO* info, LPARAM lParam);

// The sheet's state and its PageData (whose `sheet` is the new SheetState)
// for a sheet of `sheet_type` from the printer's settings, its stored
// record and the caller's DEVMODE (when given with a valid size); null on
// any failure.
PageData* CreateSheetState(HANDLE printer, const DEVMODEW* devmode, DWORD mode, int sheet_type);
// Puts back the settings extension (and the TMBINFO block) the last sheet
// kept: from the driver's temporary file SnapshotFilePath names (a name
// that cannot be read is cleared), else from the store SettingsInUserStore
// names, else the model's defaults. A document sheet with the settings kept
// in printer data also takes the user settings the printing defaults kept
// there; the device sheet keeps the user's own, which its OK writes to the
// user's store. False when neither the snapshot nor the defaults can be
// had, or a step fails.
[[nodiscard]] bool RestoreSheetSettings(HANDLE printer, SettingsBuffers& buffers, int sheet_type);
// At the document sheet's OK: keeps the settings extension and the user
// settings where the sheet's host asks (a temporary file for an
// application, the user's registry store for the printing preferences,
// printer data for the printers folder's other sheets), and writes into the
// sheet's DEVMODE where they went (SnapshotFilePath, SettingsInUserStore).
// False, with nothing kept, when the printer's information cannot be read
// or the printer cannot be opened.
[[nodiscard]] bool SaveDocumentSheetSettings(PageData* data);
// Frees the SheetState with everything it owns, then the PageData.
void FreeSheetState(PageData* data);

// compstui.dll loaded inside vorlui's activation context and its
// CommonPropertySheetUIW called: its answer, -1 when the module or the
// entry is missing.
LONG RunCommonPropertySheet(HWND parent, PFNPROPSHEETUI function, LPARAM lParam, DWORD* result);

// Stores the device sheet's record (unless the stored one is newer) and the
// directory-service values: true when a PageData was given and the user
// settings and the record were stored, or were not to be stored; false when
// a write of them failed or the printer's information could not be read.
[[nodiscard]] bool SaveDeviceSheetSettings(PageData* data);
// "printDuplexSupported" and "printStaplingSupported" under "DsDriver":
// true when both were written.
[[nodiscard]] bool WriteDsDriverCapabilities(HANDLE printer, std::uint8_t* priv);
// Adds the model's papers that the spooler has no form for as user forms: 1
// when every missing form was added, else 0 (the walk goes on).
int AddModelForms(HANDLE printer, ModelContext* model);

// The document sheet's silent form: the DEVMODE size, or the printer's
// DEVMODE with the caller's merged in written to pdmOut. 1532 for a size
// query, 1 when written, -1 on failure (ERROR_INSUFFICIENT_BUFFER when
// cbOut is less than what would be written; nothing is written then).
LONG MergeDocumentPropertiesSilently(DOCUMENTPROPERTYHEADER* header);

// Whether the user may change the printer's data: the printer opens for
// administration. Nothing is written to find out.
bool MayChangePrinterData(HANDLE printer);

}  // namespace vorlui
