// Conversion of DEVMODEs of earlier driver versions to the current one.
//
// A source from a newer driver, from another model or of another DEVMODE
// shape is not converted but replaced by the model's defaults; a source of
// the current version is copied; an older one is converted setting by
// setting: in one step when its settings layout is 0x5003 or later, else in
// two steps through the base layout 0x5003 (the old layout table and the
// fix-ups of old layouts).
//
// A source DEVMODE is outside data: its dmSize and dmDriverExtra give its
// length, and every read of it stays inside that length; a place outside it
// fails the conversion, which then falls back to the defaults.
#pragma once

#include <cstdint>
#include <span>

#include "vplat/windows.h"

struct ModelContext;

// Modes of ConvertDevModeForPrinter (the spooler's conversion modes).
inline constexpr DWORD kConvertDevmodeToCurrent = 1;
inline constexpr DWORD kConvertDevmodeDriverDefault = 4;

// Results of ConvertDevModeForPrinter.
inline constexpr int kDevmodeConverted = 1;
inline constexpr int kDevmodeCopied = 2;
inline constexpr int kDevmodeDefaultsWritten = 3;
inline constexpr int kDevmodeBufferTooSmall = -1;
inline constexpr int kDevmodeConvertFailed = -2;

// The core of the spooler's DEVMODE conversion for the printer of that name.
// *size (required: null sets ERROR_INVALID_PARAMETER and gives -2) is the
// size of `target`; below 1532 it is set to 1532 with
// ERROR_INSUFFICIENT_BUFFER and the result is -1, otherwise it becomes 1532.
// Mode 1 converts `source` into `target`: 1 converted, 2 copied, 3 replaced
// by the defaults. Mode 4 writes the driver's default DEVMODE, its paper
// fields brought in line with the printer's forms: 3. -2 for a printer or
// model database that cannot be opened, a missing buffer, defaults that
// cannot be built or brought in line, or another mode. Converting never
// writes the printer's stored settings snapshot: the settings extension of a
// converted old DEVMODE has no place in the 1532 bytes handed back and is
// dropped.
[[nodiscard]] int ConvertDevModeForPrinter(const WCHAR* printer_name, const DEVMODEW* source, DEVMODEW* target,
                                           LONG* size, DWORD mode);

// Results of ConvertDevmodeToCurrent.
inline constexpr int kConvertedFromOlder = 0;
inline constexpr int kCopiedUnchanged = 1;
inline constexpr int kDefaultsWritten = 2;
inline constexpr int kConvertFailed = -1;

// Converts the DEVMODE at the start of `source` into `target`, a whole
// SettingsBlock (5368 bytes). `source` holds at least the DEVMODE's dmSize +
// dmDriverExtra bytes; when it holds a settings extension behind the DEVMODE
// (3836 more bytes: a stored SettingsBlock), that extension is kept where the
// DEVMODE is copied or converted in one step, provided it has the current
// extension version. The extension of a DEVMODE converted from an old layout
// is the one the conversion made; otherwise it holds the defaults. 0
// converted, 1 copied, 2 defaults written, -1 when the defaults cannot be
// built. The printer of that name is opened to bring in the values of its
// upgraded PrinterDataRecord.
[[nodiscard]] int ConvertDevmodeToCurrent(std::span<const std::uint8_t> source, void* target, const WCHAR* printer_name,
                                          ModelContext* model);

// Converts a stored SettingsBlock (5368 bytes) in place for the printer of
// that name (its model database is opened through `printer`): 1 when it now
// holds current settings (copied, converted or defaults), 0 on failure. The
// settings stores use it for favourites, so a block whose model name is
// another model's is left as it is (1) for the store to judge.
[[nodiscard]] int ConvertSettingsBlockToCurrent(HANDLE printer, const WCHAR* printer_name, void* settings_block);

// ---------------------------------------------------------------- steps

// The layout version of the base layout of the current family: older
// DEVMODEs are first converted into it.
inline constexpr std::uint16_t kDevmodeBaseLayout = 0x5003;

// One step: the defaults with the DEVMODE of `source` (public part up to the
// smaller dmSize, private part up to the smaller dmDriverExtra) copied over
// them, the current dmSize, dmDriverExtra and version words put back, then
// the fix-ups of layouts up to 0x5004. `extension` (empty, or 3836 bytes) is
// laid over the default extension when it has the current version. 0
// converted; 2 defaults written when the source was not copied whole or a
// fix-up failed; -1 when the defaults cannot be built.
[[nodiscard]] int ConvertDevmodeOneStep(std::span<const std::uint8_t> source, std::span<const std::uint8_t> extension,
                                        void* target, const WCHAR* printer_name, ModelContext* model);

// The first of two steps, for a source of layout `version` below 0x5003:
// the defaults, then every row of the old layout table that applies to
// `version` read from `source`, the base values of dmSize, dmDriverExtra and
// the version words, and the fix-ups of old layouts. `target` is a whole
// SettingsBlock. False when the version has no family, a row or fix-up
// cannot be read or written, or the defaults cannot be built.
[[nodiscard]] bool ConvertOldDevmodeToBase(std::span<const std::uint8_t> source, std::uint16_t version, void* target,
                                           const WCHAR* printer_name, ModelContext* model);
