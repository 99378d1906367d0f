// The printer's stored PrinterDataRecord brought to the current version, and
// the functions that store the printer's data: the record itself (without
// the user's own fields), the name of the user-mode rendering module, and a
// read-only view of a file.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

struct ModelContext;

// The printer-data value that names the user-mode rendering module.
inline constexpr const WCHAR* kUserModeDriverValue = u"SPLUserModePrinterDriver";

// Fills `target` (4472 bytes) with the printer's upgraded PrinterDataRecord:
// the stored record (chunked "PrinterData"), the user's own settings moved
// between the record and the per-user store, the record copied when its
// size and both versions are today's or converted otherwise (one of today's
// driver that states another size or layout takes the defaults), then the
// enforced values of the model's administrator policy. A record that cannot be read
// gives the defaults (built for "DummyName") with the policy. 1, or 0 when
// even the defaults cannot be built.
[[nodiscard]] int UpgradePrinterData(HANDLE printer, void* target, ModelContext* model);

// The core of vorlui's export of the upgraded record. A null `size` gives
// FALSE. Without `buffer`, *size 0 is answered with 4472 and TRUE, any other
// *size with FALSE. With `buffer`, *size must be at least 4472: the printer's
// model database is opened, the record upgraded into `buffer` and the
// database closed; the upgrade's result. A smaller *size gives FALSE.
[[nodiscard]] BOOL GetUpgradedPrinterData(HANDLE printer, void* buffer, DWORD* size);

// Sets "SPLUserModePrinterDriver" (REG_SZ, the text's bytes without its
// terminator) to the model's rendering-module name (model text selector 2),
// through the printer opened by its name with all access: 1 when written.
[[nodiscard]] int WriteUserModeDriverName(HANDLE printer);

// Writes the rendering-module name (its result is not used) and, with
// `save_record`, stores the record as chunked "PrinterData" with the user's
// own fields at their defaults: the stored record never carries one user's
// fields. The caller's record keeps the caller's fields. 1 when every step
// succeeded; without `save_record` there is nothing more to do and the
// answer is 1.
[[nodiscard]] int SavePrinterData(HANDLE printer, void* record, int save_record);

// Opens the file for reading (shared read, existing only), optionally gives
// its size (a size that cannot be read fails), and maps it read-only; the
// view goes to both *holder and *view, and its owner unmaps it
// (UnmapViewOfFile). The file and mapping handles are closed at once. 1, or
// 0 with nothing handed out.
[[nodiscard]] int MapFileReadOnly(const WCHAR* path, void** holder, const void** view, DWORD* size);

// Call-backs that callers keep calling; they do nothing.
[[nodiscard]] int ReturnZero(HANDLE printer, HMODULE module);
int ReturnTrue();
