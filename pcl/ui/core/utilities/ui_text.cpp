/*
 * Converts setting values between their stored and shown forms, writes and parses them as text,
 * and fills resource strings for messages. FormatRangeWithUnit shows the layers together:
 * FormatValueText writes each limit, through FormatFixedPointText when there are decimals, and
 * FormatResourceString sets both limits and the unit name into one string. The unit conversions
 * and GetValueDecimals sort settings by the same small predicates, so a setting added to one of
 * these groups changes several functions at once. No state is kept between calls.
 */
#include "core/utilities/ui_text.h"

#include <cstring>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/papers/paper_slots.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr int kDefaultCapacity = 256;
constexpr std::int32_t kShiftLimit = 19;

bool IsShiftOrCreep(DDMID s) { return s == DDMID::FrontShift || s == DDMID::BackShift || s == DDMID::BookletCreep; }

// The base of a colour-balance setting: its byte lane in the stored word.
std::int32_t BalanceBase(DDMID s) {
  // The ids are taken in threes from CyanBalanceLight, so the remainder picks the lane: offsets 0,
  // 3 and 6 all give base 1, and offset 4 gives 0x100. This depends on the ids staying
  // consecutive.
  const unsigned lane = (vorl::to_u16(s) - vorl::to_u16(DDMID::CyanBalanceLight)) % 3;
  return lane == 0 ? 1 : lane == 1 ? 0x100 : 0x10000;
}

bool IsBalance(DDMID s) {
  return vorl::to_u16(s) >= vorl::to_u16(DDMID::CyanBalanceLight) &&
         vorl::to_u16(s) <= vorl::to_u16(DDMID::BlackBalanceDark);
}

}  // namespace

int FormatResourceString(WCHAR* out, int capacity, UINT id, const ULONG_PTR* args) {
  if (!out) return 0;
  if (capacity <= 0) capacity = kDefaultCapacity;
  out[0] = 0;
  const std::u16string format = LoadResourceText(id);
  if (format.empty()) return 0;
  // The text is built in a scratch buffer and copied only once its length is known to fit, so the
  // caller gets the whole text or an empty one, not a cut one.
  std::vector<WCHAR> filled(static_cast<std::size_t>(capacity) + 1, 0);
  const int n = FormatPositional(filled.data(), capacity + 1, format.c_str(), args);
  // With capacity 256 the longest text kept has 254 characters; 255 is refused.
  if (n <= 0 || n >= capacity - 1) return 0;
  std::memcpy(out, filled.data(), (static_cast<std::size_t>(n) + 1) * sizeof(WCHAR));
  return 1;
}

int ShowResourceMessageBox(HWND window, int caption_id, const WCHAR* caption, UINT type, int text_id,
                           const WCHAR* text) {
  const std::u16string caption_text = caption_id == kGivenText ? std::u16string(caption ? caption : u"")
                                                               : LoadResourceText(static_cast<UINT>(caption_id));
  const std::u16string body =
      text_id == kGivenText ? std::u16string(text ? text : u"") : LoadResourceText(static_cast<UINT>(text_id));
  // An empty caption is accepted when the caller gave it, but not when it stands for a resource
  // string that did not load.
  if ((caption_id != kGivenText && caption_text.empty()) || body.empty()) return -1;
  return MessageBoxW(window, body.c_str(), caption_text.c_str(), type);
}

void FocusRefusedEntry(HWND box) {
  if (!box) return;
  SetFocus(box);
  // A combo box passes the focus on to its edit child, so the window to select in is the one that
  // now has the focus, not always the box itself.
  const HWND focus = GetFocus();
  if (focus != box && !IsChild(box, focus)) return;
  // Only a control that reports DLGC_HASSETSEL understands EM_SETSEL; 0 to -1 selects its whole
  // text.
  if (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(focus, EM_SETSEL, 0, -1);
}

std::u16string FormatFixedPointText(int decimals, bool is_signed, std::uint32_t flags, std::int32_t value) {
  if (!(flags & kFixedPointText) || decimals <= 0 || decimals > 9) return {};
  std::uint64_t magnitude = static_cast<std::uint32_t>(value);
  std::string text;
  if (is_signed && value < 0) {
    text = "-";
    // Widening to 64 bits before the negation lets -2147483648 be negated, which does not fit in
    // 32 bits.
    magnitude = static_cast<std::uint64_t>(-static_cast<std::int64_t>(value));
  }
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const std::uint64_t whole = magnitude / scale, fraction = magnitude % scale;
  text += std::to_string(whole);
  if (!(fraction == 0 && (flags & kFixedPointDropZero))) {
    const std::string digits = std::to_string(fraction);
    // The fraction loses its leading zeros as a number and gets them back here: -1205 with 2
    // decimals splits into 12 and 5 and becomes "-12.05".
    text += "." + std::string(static_cast<std::size_t>(decimals) - digits.size(), '0') + digits;
  }
  return std::u16string(text.begin(), text.end());
}

std::u16string FormatValueText(int decimals, bool is_signed, std::uint16_t type, std::int32_t value) {
  if (decimals > 0) return FormatFixedPointText(decimals, is_signed, kFixedPointText, value);
  WCHAR out[24] = {};
  return FormatTypedValue(type, &value, out) ? std::u16string(out) : std::u16string();
}

std::u16string FormatRangeWithUnit(std::int32_t minimum, std::int32_t maximum, int decimals, int unit) {
  const std::u16string low = FormatValueText(decimals, true, vorl::to_u16(vorl::SettingValueType::Long), minimum);
  const std::u16string high = FormatValueText(decimals, true, vorl::to_u16(vorl::SettingValueType::Long), maximum);
  const std::u16string name =
      LoadResourceText(vorlres::id(unit == 1 ? vorlres::StringId::kUsUnitName : vorlres::StringId::kMetricUnitName));
  if (name.empty()) return {};
  // The slots hold bare pointers into low, high and name, so these strings must live until the
  // formatting is done.
  const ULONG_PTR args[3] = {reinterpret_cast<ULONG_PTR>(low.c_str()), reinterpret_cast<ULONG_PTR>(high.c_str()),
                             reinterpret_cast<ULONG_PTR>(name.c_str())};
  WCHAR out[kDefaultCapacity] = {};
  return FormatResourceString(out, kDefaultCapacity, vorlres::id(vorlres::StringId::kRangeText), args) ? std::u16string(out) : std::u16string();
}

std::array<ULONG_PTR, 4> RangeMessageArguments(UINT message, std::int32_t low, std::int32_t high,
                                               const WCHAR* name) {
  const auto l = static_cast<ULONG_PTR>(low), h = static_cast<ULONG_PTR>(high);
  // 425 names no field, unlike the other length messages: the favourites'
  // name box fills it with the lengths alone, and in the pages the focus
  // goes back to the box the message is about.
  if (message == vorlres::id(vorlres::StringId::kLengthRangeMessage)) return {l, h, h, static_cast<ULONG_PTR>(high / 2)};
  // The returned slot borrows the name pointer, so the caller must keep that text alive while it
  // uses the arguments.
  if (message == vorlres::id(vorlres::StringId::kMaximumLengthMessage))
    return {reinterpret_cast<ULONG_PTR>(name ? name : u""), h, 0, 0};
  return {l, h, 0, 0};
}

bool ParseInt32Text(const char* text, std::int32_t& value) {
  if (!text) return false;
  const bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  const std::size_t n = std::strlen(text);
  if (n == 0 || n > 10) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  // Both texts have exactly ten digits here, so comparing them as strings gives the numeric order.
  if (n == 10 && std::strcmp(text, negative ? "2147483648" : "4294967295") > 0) return false;
  const std::uint64_t magnitude = std::stoull(text);
  // The result is kept as 32 bits: "4294967295" gives -1 and "-5" gives 0xFFFFFFFB, which is -5.
  value = static_cast<std::int32_t>(negative ? static_cast<std::uint32_t>(0u - magnitude)
                                             : static_cast<std::uint32_t>(magnitude));
  return true;
}

std::int32_t ConvertMetricToInchValue(std::int32_t value, DDMID setting) {
  const std::int32_t inch = TenthsMmToHundredthsInch(value);
  if (!IsShiftOrCreep(setting)) return inch;
  // The limit applies after the conversion: 50 tenths of a millimetre come to 20 hundredths of an
  // inch and are held at 19.
  return inch > kShiftLimit ? kShiftLimit : inch < -kShiftLimit ? -kShiftLimit : inch;
}

std::int32_t ConvertInchToMetricValue(std::int32_t value) { return HundredthsInchToTenthsMm(value); }

int ConvertValueForDisplay(int direction, DDMID setting, std::int32_t in, std::int32_t& out) {
  if (IsShiftOrCreep(setting) || setting == DDMID::WatermarkAngle) {
    // The division drops the remainder, so a stored 25 is shown as 2, and storing that 2 again
    // gives 20.
    out = direction == kToStored ? in * 10 : in / 10;
    return 1;
  }
  if (IsBalance(setting)) {
    const std::int32_t base = BalanceBase(setting);
    if (direction == kToStored) {
      // Levels from -3 up double the base; below -3 half of it.
      out = in < -3 ? base / 2 : base << std::min(in + 3, 16);
      return 1;
    }
    if (in < base) {
      out = -4;
      return 1;
    }
    // Counts the doublings needed to reach the stored value: 8 with base 1 takes three, from -3 to
    // 0. A value between two masks takes the upper level, so 5 also gives 0. The 64-bit mask can
    // pass the largest 32-bit value without overflowing.
    std::int64_t mask = base;
    out = -3;
    while (mask < in) {
      mask *= 2;
      ++out;
    }
    return 1;
  }
  out = in;
  return 0;
}

int GetValueDecimals(DDMID setting, int unit, int& decimals) {
  // A U.S. display takes one more place than a metric one: a margin has 1 metric and 2 U.S., a
  // shift 0 and 1. Any unit other than 1 counts as metric.
  const int us = unit == 1 ? 1 : 0;
  if (IsShiftOrCreep(setting)) {
    decimals = us;
    return 1;
  }
  if (setting == DDMID::EdgeShift1 || setting == DDMID::EdgeShift2 ||
      (setting >= DDMID::MarginLeft && setting <= DDMID::MarginBottom)) {
    decimals = us + 1;
    return 1;
  }
  // The settings the common library shows with decimals: the user-defined
  // paper sizes.
  if (IsCustomPaperSizeSetting(setting)) {
    decimals = us + 1;
    return 1;
  }
  // The caller's decimals stay untouched here, so they may be used only after an answer of 1.
  return 0;
}

void GetUnitDisplayFlags(const ModelFeatureBits& features, bool us_units, std::int32_t (&flags)[2]) {
  flags[0] = us_units && TestFeatureBit(features, ModelFeature::kUsUnitLabels) ? 1 : 0;
  flags[1] = TestFeatureBit(features, ModelFeature::kRangeLabelsInTens) ? 1 : 0;
}

}  // namespace vorlui
