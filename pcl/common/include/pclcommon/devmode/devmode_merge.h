// Trusting and merging DEVMODEs that come from outside the driver: from
// applications, from the spooler's stored defaults, from older versions. A
// caller's DEVMODE is checked against the bytes actually given before any
// field is read; its public fields are merged into the driver's current
// SettingsBlock field by field, each validated, and its private part is
// taken whole only when its header is the driver's own.
//
// Functions answer 1 for success and 0 for failure; each stops at its first
// failed read or write, leaving what it already wrote.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pclcommon/settings/settings_records.h"
#include "vplat/windows.h"

struct ModelContext;

// The public fields a merge takes, as {dmFields bit, setting}, in order.
struct MergedDevmodeField {
  DWORD field;
  vorl::DDMID setting;
};
extern const std::array<MergedDevmodeField, 10> kMergedDevmodeFields;

// A copy of a caller's DEVMODE that can be read by setting id: a zero-filled
// SettingsBlock holding the DEVMODE's bytes, so that no read reaches past what
// the caller gave. Take() refuses fewer than 72 bytes (dmSize and
// dmDriverExtra unreadable) and a DEVMODE whose dmSize + dmDriverExtra
// exceed the bytes given (truncated); of a DEVMODE larger than the driver's
// 1532 bytes only those are kept, and a smaller one reads as zero beyond its
// end.
class CallerDevmode {
 public:
  [[nodiscard]] bool Take(const void* devmode, std::size_t bytes);
  void* data() { return bytes_.data(); }

 private:
  alignas(8) std::array<std::uint8_t, kSettingsBlockBytes> bytes_{};
};

// 1 when SpecVersion, Size, DriverExtra, DRVVersion and ModelName of the DEVMODE (a driver
// SettingsBlock) pass validation operation 2, in that order; 0 at the first
// failure and for a null DEVMODE; -1 when vorldata fails to read one (the
// header is then neither valid nor invalid).
[[nodiscard]] int CheckDevmodeHeader(ModelContext* context, void* devmode, void* record);

// The same for SpecVersion, Size, DriverExtra and DRVVersion of a DEVMODE of `bytes` bytes,
// without a model or record (the DevQueryPrintEx answer); 0 also for a
// DEVMODE refused by CallerDevmode::Take.
[[nodiscard]] int CheckQueryPrintValues(const void* devmode, std::size_t bytes);

// Merges a caller's DEVMODE of `source_bytes` bytes into the destination
// SettingsBlock: its private part when its header passes (a pages per sheet
// or output paper that is none of the model's options keeps the
// destination's, as the job could not be started with it), then each public
// field of kMergedDevmodeFields that the driver supports and the source sets
// (validated with `operation`, 2 or 16, for Orientation, Scale, Copies, DefaultSource, Color, Duplex,
// 17, 18, 22 and 23), then the paper and resolution fields and the mirrored
// public fields, and finally the enforced administrator policy. 1 for a null
// source (nothing to merge); 0 for a null destination or record, a source
// refused by CallerDevmode::Take (the destination is then untouched), or a
// failed step.
[[nodiscard]] int MergeDevmodeSettings(ModelContext* context, void* destination, const void* source,
                                       std::size_t source_bytes, void* record, HANDLE printer, std::uint16_t operation);

// The final steps of a merge on the destination: the paper fields when the
// source sets a paper field the driver supports, the resolution fields when
// it sets dmPrintQuality or dmYResolution, then dmTTOption to FontSubstitution,
// dmColor, DM_SCALE, InputTray from dmDefaultSource (unless that is 15);
// answers SyncDevmodeIcmMethod's result.
[[nodiscard]] int SyncPublicFields(ModelContext* context, void* destination, void* source, void* record, HANDLE printer,
                                   DWORD supported, DWORD source_fields, std::uint16_t operation);

// Takes the paper PaperSize, PaperLength, PaperWidth, FormName and flag 0x0533 of the source,
// matches them to a form (MatchPaperForm with `flags`) and writes the match
// into the destination, or back into the source when no destination is given.
// No match: 1 with a destination; without one the printer's own paper fields
// are copied into the source.
[[nodiscard]] int MergePaperFields(ModelContext* context, void* destination, void* source, void* record, HANDLE printer,
                                   DWORD flags);

// Copies PaperSize, PaperLength, PaperWidth and FormName, in that order, from the printer's current
// DEVMODE into `devmode`; 0 at the first failure.
[[nodiscard]] int CopyPrinterPaperFields(ModelContext* context, void* devmode, void* record, HANDLE printer);

// Operation 2: the source's resolution pair (ResolutionPair) is taken when the
// model lists it as an option; operation 16: the source's dmPrintQuality, when
// positive, becomes the destination's dmPrintQuality and dmYResolution. After
// a change dmFields gains DM_PRINTQUALITY | DM_YRESOLUTION. Nothing to take:
// 1; any other operation: 0.
[[nodiscard]] int MergeResolutionFields(ModelContext* context, void* destination, void* source, void* record,
                                        std::uint16_t operation);

// Reads the printer's information at level 2 and converts its DEVMODE into
// `buffer` (*size bytes; ConvertDevModeForPrinter in mode 1, or the driver's
// defaults in mode 4 for a printer without a DEVMODE of its own). When its
// own DEVMODE was converted, copied or replaced, *converted becomes 1; the
// enforced administrator policy is applied to the buffer and the
// information's DEVMODE points at the buffer. The printer information block
// (the caller frees it with GlobalFree), or null when an argument is missing,
// the information cannot be read or the buffer cannot be filled. The caller
// sets *converted to 0 first.
[[nodiscard]] PRINTER_INFO_2W* RefreshPrinterDevMode(HANDLE printer, ModelContext* context, DEVMODEW* buffer,
                                                     std::int32_t* size, std::int32_t* converted);
