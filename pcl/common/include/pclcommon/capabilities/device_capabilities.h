// The answers of the driver's DrvDeviceCapabilities: one DC_* capability at a
// time, from the model database, the job's settings block and the printer's
// private record. The caller opens what it can and says so in the
// availability flags; each handler checks the flags it needs and answers -1
// when one is missing, unless it has a fallback of its own.
//
// The lists behind the list capabilities (papers, bins, resolutions) are
// built from the model database here too; a bin is offered only when
// choosing it raises no hard conflict in the constraint resolver.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vplat/windows.h"

struct ModelContext;

// Availability flags.
inline constexpr std::uint16_t kCapsModelOpen = 1;      // the model database is open
inline constexpr std::uint16_t kCapsSettingsBuilt = 2;  // the job DEVMODE and settings extension were built
inline constexpr std::uint16_t kCapsRecordRead = 4;     // the printer's private record was read

// The error answer of every capability (all 32 bits set).
inline constexpr std::int32_t kCapsError = -1;

// Slot widths of the name lists, in characters.
inline constexpr std::size_t kPaperNameChars = 64;
inline constexpr std::size_t kBinNameChars = 24;

// A capability handler: the answer for one capability index. `output` may be
// null: list capabilities then only count.
using DeviceCapabilityHandler = std::int32_t (*)(HANDLE printer, WORD capability, void* output,
                                                 std::uint16_t flags, void* settings, void* record,
                                                 ModelContext* context);

// One row of the capability table: the index (only its low 16 bits are
// compared) and its handler; the table ends with a row whose handler is null.
struct DeviceCapabilityRow {
  std::uint64_t index;
  DeviceCapabilityHandler handler;
};
inline constexpr std::size_t kDeviceCapabilityCount = 25;
extern const std::array<DeviceCapabilityRow, kDeviceCapabilityCount + 1> kDeviceCapabilityTable;

// The answer of the handler of the first table row whose index equals
// `capability`; -1 for an index not in the table. `settings` is the job's
// SettingsBlock, `record` the printer's PrinterDataRecord; both and `context`
// are only used when `flags` says they are there.
[[nodiscard]] std::int32_t DispatchDeviceCapability(HANDLE printer, WORD capability, void* output, std::uint16_t flags,
                                                    void* settings, void* record, ModelContext* context);

// ---------------------------------------------------------------- lists

// One paper of the model: its id as applications know it (a DMPAPER value or
// the 1-based index of the spooler form), its name and its size in tenths of
// a millimetre.
struct PaperListEntry {
  std::uint16_t paper_id;
  WCHAR name[kPaperNameChars + 1];
  std::int32_t width;
  std::int32_t height;
};

// With null `out`, the number of options of the model's paper setting (8);
// otherwise fills one entry per option, in option order, into `out` (room
// for that many) and answers the count. 0 on any failure.
[[nodiscard]] std::int32_t BuildPaperList(HANDLE printer, void* settings, void* record, ModelContext* context,
                                          PaperListEntry* out);

// A resolution option split into its two halves.
struct ResolutionPair {
  std::uint16_t low;
  std::uint16_t high;
};

// The number of options of the resolution setting (14); with `out` (room for
// that many) each option's 32-bit value split into {low, high}. 0 on failure.
[[nodiscard]] std::int32_t BuildResolutionList(ModelContext* context, ResolutionPair* out);

// One offered bin.
struct BinListEntry {
  std::uint16_t value;
  WCHAR name[kBinNameChars + 1];
};

// The bins offered: the options of the DEVMODE paper source (13) whose
// choice the constraint resolver accepts, in option order. 1 with a new
// global block of *count entries in *entries (the caller frees it with
// GlobalFree; null when the count is 0); 0 on failure.
[[nodiscard]] int BuildBinList(HANDLE printer, ModelContext* context, void* settings, void* record, DWORD* count,
                               BinListEntry** entries);

// An option read by index: its display name (a new global text) and the
// first 16 bits of its value.
struct OptionNameEntry {
  WCHAR* name;
  std::uint16_t value;
  std::uint16_t input_tray;  // 1 when the value is also an input tray's
};

// Frees the names of `count` entries and the list (a global block).
void FreeOptionNameList(DWORD count, OptionNameEntry* list);

// ---------------------------------------------------------------- the entry's core

// The core of the driver's DrvDeviceCapabilities for one printer: opens its
// model database, builds the job settings (the printer's DEVMODE converted to
// the current layout, the printer's upgraded private record, and the caller's
// DEVMODE merged in when one is given) and answers DispatchDeviceCapability
// with the flags of what could be had. The caller's DEVMODE is outside data:
// `devmode_bytes` is the number of bytes it was given with, and a DEVMODE
// whose own sizes claim more is refused (the settings then count as not
// built).
[[nodiscard]] std::int32_t DeviceCapabilitiesForPrinter(HANDLE printer, WORD capability, void* output,
                                                        const DEVMODEW* devmode, std::size_t devmode_bytes);
