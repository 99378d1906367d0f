// The vendor escapes but the image pass-through: the function table, the
// control escape, the page mode, the duplex and N-up overrides and the
// application's data block, and the overrides laid over a job's settings.
#include "escape/vendor_escapes.h"

#include <algorithm>
#include <iterator>

#include "escape/escape_store.h"
#include "escape/image_passthrough.h"
#include "pdev/pdev.h"
#include "vorldata/setting_values.h"
#include "vplat/bytes.h"
#include "vplat/ddi.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;
using Code = VendorEscapeCode;
using F = VendorFunction;
namespace color_mode = vorl::setting_value::color_mode;
namespace page_layout = vorl::setting_value::page_layout;

// Both ends of the accepted protocol range, inclusive: CheckVendorFunction finds no row for a
// protocol_version below the first or above the second. They also serve as the rows' minimum
// protocols.
constexpr std::uint32_t kProtocol20 = 0x02000000;
constexpr std::uint32_t kProtocol21 = 0x02010000;

// Which escape serves a function from which protocol on; searched in order.
constexpr VendorEscapeRow kFunctionRows[] = {
    {0x1101, 4209, kProtocol20, 15, 0xFF00, 0xFF00},
    {0x1102, 4210, kProtocol21, 16, 0, 0},
    {0x1102, 4210, kProtocol20, 0, 0, 0},
    {0x1103, 4211, kProtocol21, 31, 0, 0},
    {0x1104, 4212, kProtocol20, 799, 139, 0},
    {0x1105, 4213, kProtocol20, 0, 0, 0},
    {0x1106, 4215, kProtocol20, 0, 0, 0},
    {0x1107, 4215, kProtocol20, 0, 0, 0},
};
static_assert(std::size(kFunctionRows) == 8);
// Without the duplex unit the duplex bits are not offered.
constexpr std::uint32_t kDuplexCapabilityBits = 0x4 | 0x8;

// The order in which the overrides are laid over the settings: duplex
// first, then the N-up and poster settings.
constexpr std::size_t kApplyOrder[] = {kOverrideDuplex,         kOverrideNupCount,   kOverrideNupOrder,
                                       kOverrideLayoutOrientation, kOverridePageLayout, kOverridePosterTiles};
// ApplyEscapeOverrides saves only the slots listed here, while RestoreEscapeOverrides writes back
// every slot of kOverriddenSettings. A setting missing from the order would be restored from a
// value that was never saved.
static_assert(std::size(kApplyOrder) == std::size(kOverriddenSettings));
// The colour mode has no override slot of its own; its saved value sits one past the overridden
// settings, so saved_values needs at least one element more than kOverriddenSettings.
constexpr std::size_t kSavedColorMode = std::size(kOverriddenSettings);

// N-up counts an application may set, with the layout code each gets.
struct NupRow {
  std::uint16_t count;
  std::int16_t order;
};
// Only these counts can be set or reported. A count such as 6 is refused by SetNup and makes
// QueryNup fail.
constexpr NupRow kNupRows[] = {{1, 0}, {2, 1}, {4, 3}, {8, 3}, {16, 3}, {32, 3}};

// dmDuplex of each duplex value.
struct DuplexRow {
  DuplexValue value;
  std::int16_t duplex;
  bool needs_field;  // only for a DEVMODE that carries dmDuplex
};
constexpr DuplexRow kDuplexRows[] = {
    {DuplexValue::Simplex, DMDUP_SIMPLEX, false},
    {DuplexValue::LongEdge, DMDUP_VERTICAL, true},
    {DuplexValue::ShortEdge, DMDUP_HORIZONTAL, true},
};

bool Enabled(const PrinterPdev& pdev) { return pdev.overrides.vendor_escapes_enabled != 0; }

// The u16 kind and value of an 8-byte request whose size word is 8.
struct Request {
  std::uint16_t code = 0;
  std::uint16_t value = 0;
};
// kVendorDone with the request, or the answer for a missing or wrong one.
LONG ReadRequest(std::span<const std::uint8_t> in, bool has_in, Request& out) {
  // The three fields are read in sequence, so a payload too short for all of them fails before its
  // size word is judged. `out` may then be partly filled; callers use it only on kVendorDone.
  vbytes::ByteReader r(in);
  std::uint32_t size = 0;
  if (!has_in || !r.u32(size) || !r.u16(out.code) || !r.u16(out.value)) return kVendorFailed;
  return size == kVendorRequestSize ? kVendorDone : kVendorBadSize;
}

LONG Control(PrinterPdev& pdev, std::span<const std::uint8_t> in, bool has_in, std::span<std::uint8_t> out,
             bool has_out) {
  Request q;
  // Control does not ask whether the vendor escapes are enabled, since its On request is what
  // enables them. Function and identity queries are therefore answered while they are off too.
  if (const LONG r = ReadRequest(in, has_in, q); r != kVendorDone) return r;
  switch (static_cast<ControlKind>(q.code)) {
    case ControlKind::On:
      pdev.overrides.vendor_escapes_enabled = 1;
      return kVendorDone;
    case ControlKind::Off:
      pdev.overrides.vendor_escapes_enabled = 0;
      return kVendorDone;
    case ControlKind::QueryFunction: {
      if (!has_out) return kVendorFailed;
      // The answer is written only into a buffer the caller gave room for,
      // whatever its first word says.
      std::uint32_t declared = 0;
      if (out.size() < kFunctionAnswerBytes) return kVendorBadSize;
      (void)vbytes::ByteReader(out).u32(declared);
      // Either sign of the expected size is enough: the first word declares it or the buffer has
      // exactly that length. A larger buffer whose first word says something else is refused.
      if (declared != kFunctionAnswerBytes && out.size() != kFunctionAnswerBytes) return kVendorBadSize;
      VendorEscapeRow row{};
      if (CheckVendorFunction(&pdev, static_cast<VendorFunction>(q.value), &row) != 0) return kVendorUnknownCode;
      // Writing starts at the escape field, so the bytes in front of it, the caller's size word
      // among them, stay as they came.
      vbytes::ByteWriter w(out.subspan(kFunctionAnswerEscape));
      w.u16(row.escape).u32(row.capability).u32(row.word2).u32(row.word3);
      return kVendorDone;
    }
    case ControlKind::Identity:
      if (!has_out) return kVendorFailed;
      // A larger buffer is accepted, and its bytes beyond the identity are left untouched.
      if (out.size() < sizeof kDriverIdentity) return kVendorBadSize;
      std::copy(std::begin(kDriverIdentity), std::end(kDriverIdentity), out.begin());
      return kVendorDone;
  }
  return kVendorUnknownKind;
}

LONG PageMode(PrinterPdev& pdev, std::span<const std::uint8_t> in, bool has_in) {
  std::uint16_t code = 0;
  if (!has_in || !vbytes::ByteReader(in).u16(code)) return kVendorFailed;
  // The payload is checked before the switch, so a missing code answers kVendorFailed even while
  // the escapes are off.
  if (!Enabled(pdev) || CheckVendorFunction(&pdev, F::PageMode, nullptr) != 0) return kVendorOff;
  EscapeOverrides& e = pdev.overrides;
  const bool started = (pdev.ddi_flags & kDdiDocStarted) != 0;
  switch (static_cast<PageModeCode>(code)) {
    case PageModeCode::On:
    case PageModeCode::Off:
      // Switching the mode on or off is refused once the document has started. The Mode codes
      // below have no such check; they depend only on page_mode_on.
      if (started) return kVendorRefusedNow;
      e.page_mode_on = static_cast<PageModeCode>(code) == PageModeCode::On ? 1 : 0;
      // Both On and Off reset the chosen mode, so a mode picked earlier does not survive switching
      // off and on again.
      e.page_mode = 0;
      return kVendorDone;
    case PageModeCode::Mode1:
    case PageModeCode::Mode2:
    case PageModeCode::Mode0:
      if (!e.page_mode_on) return kVendorRefusedNow;
      e.page_mode = static_cast<PageModeCode>(code) == PageModeCode::Mode1   ? 1
                    : static_cast<PageModeCode>(code) == PageModeCode::Mode2 ? 2
                                                                               : 0;
      return kVendorDone;
  }
  return kVendorUnknownCode;
}

// A u16 answer, only into a buffer with room for it.
LONG AnswerU16(std::span<std::uint8_t> out, bool has_out, std::uint16_t v) {
  if (!has_out || out.size() < 2) return kVendorBadSize;
  vbytes::ByteWriter(out).u16(v);
  return kVendorDone;
}

LONG DuplexNup(PrinterPdev& pdev, std::span<const std::uint8_t> in, bool has_in, std::span<std::uint8_t> out,
               bool has_out) {
  if (!has_in) return kVendorFailed;
  if (!Enabled(pdev) || CheckVendorFunction(&pdev, F::DuplexNup, nullptr) != 0) return kVendorOff;
  Request q;
  if (const LONG r = ReadRequest(in, has_in, q); r != kVendorDone) return r;
  // In these slots -1 means no override, and ApplyEscapeOverrides skips such a slot. The Set codes
  // only record values here; no setting changes until the overrides are applied.
  std::int16_t* o = pdev.overrides.overrides;
  switch (static_cast<DuplexNupCode>(q.code)) {
    case DuplexNupCode::QueryDuplex: {
      if (!has_out || out.size() < 2) return kVendorBadSize;
      // The answer comes from the pdev's setting, not from the override slot, so a value just
      // recorded by SetDuplex is not what this reads.
      const auto duplex = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::Duplex));
      for (const DuplexRow& row : kDuplexRows)
        if (row.duplex == duplex) return AnswerU16(out, has_out, static_cast<std::uint16_t>(row.value));
      return kVendorFailed;
    }
    case DuplexNupCode::SetDuplex: {
      if (static_cast<DuplexValue>(q.value) == DuplexValue::NoOverride) {
        o[kOverrideDuplex] = -1;
        return kVendorDone;
      }
      for (const DuplexRow& row : kDuplexRows) {
        if (static_cast<std::uint16_t>(row.value) != q.value) continue;
        // Simplex can be set without dmDuplex, but either two-sided value is refused when the
        // DEVMODE's field bits lack DM_DUPLEX, and the slot then keeps its earlier value.
        if (row.needs_field && !(GetPdevSetting32(pdev, DDMID::Fields) & DM_DUPLEX)) return kVendorRefusedNow;
        o[kOverrideDuplex] = row.duplex;
        return kVendorDone;
      }
      return kVendorCannotTake;
    }
    case DuplexNupCode::QueryNup: {
      if (!has_out || out.size() < 2) return kVendorBadSize;
      // 0 stands for "not N-up" here, whatever PagesPerSheet holds. A count of 1 is reported only
      // while the layout is N-up.
      if (GetPdevSetting16(pdev, DDMID::PageLayout) != page_layout::kNup) return AnswerU16(out, has_out, 0);
      const std::uint16_t count = GetPdevSetting16(pdev, DDMID::PagesPerSheet);
      for (const NupRow& row : kNupRows)
        if (row.count == count) return AnswerU16(out, has_out, count);
      return kVendorFailed;
    }
    case DuplexNupCode::SetNup: {
      // Zero withdraws all five layout overrides together and leaves the duplex override alone.
      if (q.value == 0) {
        for (std::size_t slot : {kOverrideNupCount, kOverrideNupOrder, kOverrideLayoutOrientation,
                                 kOverridePageLayout, kOverridePosterTiles})
          o[slot] = -1;
        return kVendorDone;
      }
      for (const NupRow& row : kNupRows) {
        if (row.count != q.value) continue;
        // A request for 4 records count 4, order 3, orientation 1 and poster tiles 0. The page
        // layout slot gets -1, so applying the overrides does not write that setting.
        o[kOverrideNupCount] = static_cast<std::int16_t>(row.count);
        o[kOverrideNupOrder] = row.order;
        o[kOverrideLayoutOrientation] = 1;
        o[kOverridePageLayout] = -1;
        o[kOverridePosterTiles] = 0;
        return kVendorDone;
      }
      return kVendorCannotTake;
    }
  }
  return kVendorUnknownCode;
}

LONG StoreApplicationData(PrinterPdev& pdev, std::span<const std::uint8_t> in, bool has_in) {
  vbytes::ByteReader r(in);
  std::uint32_t n = 0;
  // The length is compared with what remains after the length word, so no sum can overflow. Bytes
  // beyond n are ignored.
  if (!has_in || !r.u32(n) || r.remaining() < n) return kVendorFailed;
  if (!Enabled(pdev)) return kVendorOff;
  // An oversized block is refused before the kept one is touched, unlike the one to three byte
  // case below, which drops it and still answers kVendorFailed.
  if (n > kMaxApplicationData) return kVendorBadSize;
  std::vector<std::uint8_t>& block = pdev.escapes.application_data;
  // A block of one to three bytes is no block: the one kept is dropped.
  if (n >= 1 && n <= 3) {
    block.clear();
    block.shrink_to_fit();
    return kVendorFailed;
  }
  std::span<const std::uint8_t> data;
  // n was checked against the payload above.
  (void)r.bytes(n, data);
  // The bytes are copied, so the block does not depend on the caller's buffer afterwards. With n
  // of 0 this empties the kept block and answers kVendorDone.
  block.assign(data.begin(), data.end());
  return kVendorDone;
}

// Failures gather in `ok`, which is never set back to true here, so a caller can read several
// settings and test once. A failed read yields 0, which must not be used as a value.
std::int32_t ReadNumber(const SettingsView& s, DDMID id, bool& ok) {
  const SettingResult<std::int32_t> v = s.Int(id);
  ok = ok && v.ok();
  return v.value_or(0);
}

}  // namespace

// Returns 0 when the function is offered and -1 when not; `out` may be null when only that
// matters, and it is written only on success.
int CheckVendorFunction(PrinterPdev* pdev, VendorFunction function, VendorEscapeRow* out) {
  if (!pdev) return -1;
  if (function == F::ImagePassthrough && GetPdevSetting32(*pdev, DDMID::UiBuildsPjlHeaders) != 0) return -1;
  const EscapeOverrides& e = pdev->overrides;
  const std::uint32_t protocol = e.protocol_version;
  for (const VendorEscapeRow& row : kFunctionRows) {
    if (row.function != static_cast<std::uint16_t>(function)) continue;
    // Skipping rather than failing lets a later row for the same function match. Function 0x1102
    // takes the row with capability 16 at kProtocol21, but falls through to the one with 0 at
    // kProtocol20.
    if (protocol < kProtocol20 || protocol > kProtocol21 || protocol < row.min_protocol) continue;
    if (function == F::PageMode && !e.color_device) return -1;
    if (out) {
      *out = row;
      // Only the caller's copy is masked. A capability of 799 (0x31F), for example, becomes 787
      // (0x313).
      if (function == F::DuplexNup && !e.duplex_unit) out->capability &= ~kDuplexCapabilityBits;
    }
    return 0;
  }
  return -1;
}

// The reserved codes count as vendor escapes too, although they are always answered with
// kVendorOff.
bool IsVendorEscape(ULONG code) {
  switch (static_cast<Code>(code)) {
    case Code::Control:
    case Code::ImagePassthrough:
    case Code::PageMode:
    case Code::DuplexNup:
    case Code::Reserved4213:
    case Code::Reserved4215:
    case Code::ApplicationData:
      return true;
  }
  return false;
}

ULONG QueryVendorEscape(const PrinterPdev* pdev, ULONG code) {
  switch (static_cast<Code>(code)) {
    case Code::Control:
      return kVendorDone;
    case Code::ImagePassthrough:
    case Code::PageMode:
    case Code::DuplexNup:
    case Code::ApplicationData:
      // Only the switch is looked at, not the function table, so an escape reported here can still
      // answer kVendorOff when called, for instance because the protocol does not offer it.
      return pdev && pdev->overrides.vendor_escapes_enabled ? kVendorDone : kVendorOff;
    case Code::Reserved4213:
    case Code::Reserved4215:
      return kVendorOff;
  }
  return kVendorOff;
}

ULONG ReceiveVendorEscape(PrinterPdev& pdev, ULONG code, std::span<const std::uint8_t> in, bool has_in,
                          std::span<std::uint8_t> out, bool has_out) {
  LONG r = kVendorOff;
  switch (static_cast<Code>(code)) {
    case Code::Control: r = Control(pdev, in, has_in, out, has_out); break;
    // EscapeImagePassthrough takes no has_in, so a missing payload must be answered here.
    case Code::ImagePassthrough: r = has_in ? EscapeImagePassthrough(pdev, in) : kVendorFailed; break;
    case Code::PageMode: r = PageMode(pdev, in, has_in); break;
    case Code::DuplexNup: r = DuplexNup(pdev, in, has_in, out, has_out); break;
    case Code::ApplicationData: r = StoreApplicationData(pdev, in, has_in); break;
    case Code::Reserved4213:
    case Code::Reserved4215: r = kVendorOff; break;
  }
  // Negative answers keep their bit pattern: -4 goes out as 0xFFFFFFFC, and the caller has to read
  // the result as signed.
  return static_cast<ULONG>(r);
}

int ApplyEscapeOverrides(const SettingsView& settings, EscapeOverrides& e) {
  // Overrides still in force are undone first; otherwise the values saved below would be the
  // overrides themselves and the original settings would be lost.
  const bool restored = !e.saved || RestoreEscapeOverrides(settings, e) == 0;
  // Every value is saved before any is overwritten: a value that cannot be
  // read could not be put back, so then nothing is overridden.
  bool ok = true;
  for (std::size_t slot : kApplyOrder)
    e.saved_values[slot] = static_cast<std::uint16_t>(ReadNumber(settings, kOverriddenSettings[slot], ok));
  e.saved_values[kSavedColorMode] = static_cast<std::uint16_t>(ReadNumber(settings, DDMID::ColorMode, ok));
  if (!ok) return -1;
  for (std::size_t slot : kApplyOrder)
    if (e.overrides[slot] != -1)
      ok = settings.SetNumber(kOverriddenSettings[slot], e.overrides[slot]) == SettingStatus::Ok && ok;
  if (e.page_mode_on) ok = settings.SetNumber(DDMID::ColorMode, color_mode::kAutomatic) == SettingStatus::Ok && ok;
  // After a failed restore the values just saved may still be old overrides, so they are not
  // marked as a set to put back.
  e.saved = restored ? 1 : 0;
  return restored && ok ? 0 : -1;
}

int RestoreEscapeOverrides(const SettingsView& settings, EscapeOverrides& e) {
  if (!e.saved) return 0;
  bool ok = true;
  // Every slot is written back, including those that had no override, as all of them were saved.
  for (std::size_t slot = 0; slot < std::size(kOverriddenSettings); ++slot) {
    // The public duplex field is signed; the others are handed out unsigned.
    const std::int64_t v = kOverriddenSettings[slot] == DDMID::Duplex
                               ? static_cast<std::int16_t>(e.saved_values[slot])
                               : std::int64_t{e.saved_values[slot]};
    // A duplex of -1 was saved as 0xFFFF and returns as -1 through the signed cast; in another
    // slot 0xFFFF returns as 65535.
    ok = settings.SetNumber(kOverriddenSettings[slot], v) == SettingStatus::Ok && ok;
  }
  ok = settings.SetNumber(DDMID::ColorMode, e.saved_values[kSavedColorMode]) == SettingStatus::Ok && ok;
  // The mark is cleared even when a write failed, so a second call does nothing and returns 0.
  e.saved = 0;
  return ok ? 0 : -1;
}

}  // namespace vorlgfx
