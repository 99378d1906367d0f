// The vendor escapes: applications that know the printer talk to vorlgfx
// through them directly. They switch the vendor functions on, ask what the
// job's PCL XL protocol level offers, override the job's duplex and N-up
// settings, switch a page mode, keep a block of their own data and pass JPEG
// images straight into the stream. This header holds their codes, sub-codes,
// answers and payload layouts (little-endian), and the handlers.
//
// Every payload is outside data: it is read through the bounds-checked reader
// within cjIn, and nothing is written to an output buffer beyond cjOut.
// Answers: 1 success, 0 switched off or not offered, negative a refusal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pclcommon/settings/settings_view.h"
#include "vplat/windows.h"

namespace vorlgfx {

struct PrinterPdev;
struct EscapeOverrides;

enum class VendorEscapeCode : std::uint32_t {
  Control = 4209,           // in {u32 size 8, u16 kind, u16 function}; out the function's row or the identity
  ImagePassthrough = 4210,  // in a part of a JPEG image (below)
  PageMode = 4211,          // in u16 code
  DuplexNup = 4212,         // in {u32 size 8, u16 code, u16 value}; out u16 for the queries
  Reserved4213 = 4213,      // listed in the function table, not handled
  Reserved4215 = 4215,      // listed in the function table, not handled
  ApplicationData = 4216,   // in {u32 length n, n bytes}
};

[[nodiscard]] constexpr std::uint32_t to_u32(VendorEscapeCode c) noexcept { return static_cast<std::uint32_t>(c); }

// The functions an application can ask about, by id.
enum class VendorFunction : std::uint16_t {
  Control = 0x1101,
  ImagePassthrough = 0x1102,
  PageMode = 0x1103,
  DuplexNup = 0x1104,
  Function1105 = 0x1105,
  Function1106 = 0x1106,
  Function1107 = 0x1107,
};

// Kinds of the control escape.
enum class ControlKind : std::uint16_t {
  On = 1,
  Off = 2,
  QueryFunction = 3,
  Identity = 0x6585,
};

// Codes of the page mode escape.
enum class PageModeCode : std::uint16_t {
  On = 0x1201,  // page mode on, mode 0; only before the document starts
  Off = 0x1202,
  Mode1 = 0x1203,
  Mode2 = 0x1204,
  Mode0 = 0x1205,
};

// Codes and values of the duplex and N-up escape.
enum class DuplexNupCode : std::uint16_t {
  QueryDuplex = 0x1301,
  SetDuplex = 0x1302,
  QueryNup = 0x1303,
  SetNup = 0x1304,
};
enum class DuplexValue : std::uint16_t {
  Simplex = 0x1311,
  LongEdge = 0x1312,
  ShortEdge = 0x1313,
  NoOverride = 0x1314,
};

// Answers.
inline constexpr LONG kVendorDone = 1;
inline constexpr LONG kVendorOff = 0;
inline constexpr LONG kVendorFailed = -1;
inline constexpr LONG kVendorUnknownKind = -2;
inline constexpr LONG kVendorUnknownCode = -3;  // also a function not offered
inline constexpr LONG kVendorBadSize = -4;      // also missing output, a broken transfer sequence
inline constexpr LONG kVendorCannotTake = -5;
inline constexpr LONG kVendorRefusedNow = -6;

// The control and duplex/N-up payloads.
inline constexpr std::size_t kVendorRequestBytes = 8;
inline constexpr std::uint32_t kVendorRequestSize = 8;
// The answer of a function query: u32 size (18, the caller's), then the
// row's escape code (u16), capability word and words 2 and 3 (u32 each).
inline constexpr std::size_t kFunctionAnswerBytes = 18;
inline constexpr std::size_t kFunctionAnswerEscape = 4;
inline constexpr std::size_t kFunctionAnswerCapability = 6;
inline constexpr std::size_t kFunctionAnswerWord2 = 10;
inline constexpr std::size_t kFunctionAnswerWord3 = 14;
static_assert(kFunctionAnswerWord3 + 4 == kFunctionAnswerBytes);
// The driver's answer to an application asking whom it talks to: "VPL2".
inline constexpr std::uint8_t kDriverIdentity[4] = {'V', 'P', 'L', '2'};
// The largest application data block.
inline constexpr std::uint32_t kMaxApplicationData = 0xFFFC;

// One row of the function table: which escape serves a function from which
// PCL XL protocol on, and the words a query answers.
struct VendorEscapeRow {
  std::uint16_t function;
  std::uint16_t escape;
  std::uint32_t min_protocol;
  std::uint32_t capability;
  std::uint32_t word2;
  std::uint32_t word3;
};
static_assert(sizeof(VendorEscapeRow) == 20);

// Whether `function` is offered to the job: 0 with its row in `out` (when
// given), -1 when it is not (or without a PDEV).
[[nodiscard]] int CheckVendorFunction(PrinterPdev* pdev, VendorFunction function, VendorEscapeRow* out);

// True for the codes this layer answers (4209-4216).
[[nodiscard]] bool IsVendorEscape(ULONG code);
// The QUERYESCSUPPORT answer for a vendor code: 1 for the control escape,
// the enabled flag for the handled ones, 0 for the others and without a PDEV.
[[nodiscard]] ULONG QueryVendorEscape(const PrinterPdev* pdev, ULONG code);
// A vendor escape; null buffers are empty ones (`has_in`, `has_out` tell a
// given empty buffer from none).
[[nodiscard]] ULONG ReceiveVendorEscape(PrinterPdev& pdev, ULONG code, std::span<const std::uint8_t> in, bool has_in,
                                        std::span<std::uint8_t> out, bool has_out);

// The settings escape 4212 overrides, in the order of the overrides' slots,
// and the colour mode the page mode sets.
inline constexpr vorl::DDMID kOverriddenSettings[6] = {
    vorl::DDMID::PagesPerSheet, vorl::DDMID::NupOrder,    vorl::DDMID::LayoutOrientation,
    vorl::DDMID::PageLayout,    vorl::DDMID::PosterTiles, vorl::DDMID::Duplex,
};
inline constexpr std::size_t kOverrideNupCount = 0;
inline constexpr std::size_t kOverrideNupOrder = 1;
inline constexpr std::size_t kOverrideLayoutOrientation = 2;
inline constexpr std::size_t kOverridePageLayout = 3;
inline constexpr std::size_t kOverridePosterTiles = 4;
inline constexpr std::size_t kOverrideDuplex = 5;

// When the job output opens: the job's own values of the overridden settings
// (and of the colour mode) saved, the overrides written over them, the colour
// mode made automatic while the page mode is on. Values saved by an earlier
// job are written back first. 0, or -1 when a setting could not be read or
// written (the flag then stays clear).
[[nodiscard]] int ApplyEscapeOverrides(const SettingsView& settings, EscapeOverrides& overrides);
// At the job end: the saved values written back; nothing when none are
// saved. 0, or -1 when one could not be written.
[[nodiscard]] int RestoreEscapeOverrides(const SettingsView& settings, EscapeOverrides& overrides);

}  // namespace vorlgfx
