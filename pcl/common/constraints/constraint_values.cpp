// Setting values as the resolver compares, writes and shows them.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/global_text.h"
#include "constraints/constraint_internal.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_records.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

// Besides 0 and 1, the size operators compare as equality here, because the paper half of such a
// condition is checked separately. A size operator left out of this list would leave its
// conditions undecided.
bool IsEqualOperator(std::uint8_t op) {
  switch (op) {
    case 0:
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
      return true;
    default:
      return false;
  }
}

// The caller's choice of T decides the sign: the bytes of 65535 compared with 1 under operator 3
// give true as a signed type 2 value and false as an unsigned type 3 value.
template <typename T>
PclStatus Order(std::uint8_t op, T a, T b) {
  bool r = false;
  if (IsEqualOperator(op)) {
    r = a == b;
  } else {
    switch (op) {
      case 2: r = a != b; break;
      case 3: r = a < b; break;
      case 4: r = a <= b; break;
      case 5: r = a > b; break;
      case 6: r = a >= b; break;
      default: return kCompareNotComparable;
    }
  }
  return r ? kCompareTrue : kCompareFalse;
}

std::string Decimal(long long v) { return std::to_string(v); }

}  // namespace

// The order of the tests decides which status comes back: a missing value first, then differing
// types, then an operator that cannot compare. Types must match exactly, so a type 3 value of 5
// and a type 5 value of 5 are reported as differing in type, not as equal.
PclStatus CompareSettingValue(std::uint8_t op, std::uint16_t setting_type, const void* setting_value,
                              std::uint16_t operand_type, const void* operand_value) {
  if (!setting_value || !operand_value) return kCompareMissing;
  if (setting_type != operand_type) return kCompareTypesDiffer;
  // Operator 9 is the size-pair check, never a value comparison; 13 and above
  // compare nothing.
  if (op == 9 || op > 12) return kCompareNotComparable;
  const auto* a = static_cast<const std::uint8_t*>(setting_value);
  const auto* b = static_cast<const std::uint8_t*>(operand_value);
  switch (setting_type) {
    case 1:
      // Types 1 and 6 know only equal and not equal; an ordering operator is refused rather than
      // answered false.
      if (!IsEqualOperator(op) && op != 2) return kCompareOperatorRefused;
      return Order(op, vbytes::load_u32(a), vbytes::load_u32(b));
    case 2:
      return Order(op, static_cast<std::int16_t>(vbytes::load_u16(a)), static_cast<std::int16_t>(vbytes::load_u16(b)));
    case 3:
      return Order(op, vbytes::load_u16(a), vbytes::load_u16(b));
    case 4:
    case 10:
      return Order(op, static_cast<std::int32_t>(vbytes::load_u32(a)), static_cast<std::int32_t>(vbytes::load_u32(b)));
    case 5:
      return Order(op, vbytes::load_u32(a), vbytes::load_u32(b));
    case 8:
      return Order(op, a[0], b[0]);
    case 6: {
      if (!IsEqualOperator(op) && op != 2) return kCompareOperatorRefused;
      const auto* s = static_cast<const WCHAR*>(setting_value);
      const auto* t = static_cast<const WCHAR*>(operand_value);
      const bool equal = std::u16string_view(s) == std::u16string_view(t);
      return (op == 2 ? !equal : equal) ? kCompareTrue : kCompareFalse;
    }
    default:
      return kCompareNotComparable;
  }
}

// For text the slot receives the pointer, while size counts the bytes of the characters with their
// terminator: a two-letter text gives (2 + 1) * 2 = 6. The text must therefore stay in place until
// the write returns.
PclStatus SetValueFromChange(const SettingsContext* context, const ChangeItem* change) {
  if (!context || !change || !change->value) return kResolveFailed;
  std::int32_t size = NumberWidth(change->type);
  if (change->type == kValueText) {
    const WCHAR* text = nullptr;
    std::memcpy(&text, change->value, sizeof text);
    if (!text) return kResolveFailed;
    size = static_cast<std::int32_t>((std::u16string_view(text).size() + 1) * sizeof(WCHAR));
  } else if (size == 0) {
    return kResolveFailed;
  }
  SettingValue value;
  value.type = change->type;
  value.size = size;
  std::memcpy(value.slot, change->value, change->type == kValueText ? sizeof(void*) : static_cast<std::size_t>(size));
  return context->settings.Write(change->id, value) == SettingStatus::Ok ? kResolveOk : kResolveFailed;
}

PclStatus ApplyChangeList(const SettingsContext* context, std::uint16_t** list, std::uint16_t* count,
                          std::uint16_t n, const ChangeItem* items) {
  if (!context || (list && !count)) return kResolveFailed;
  // An empty list is answered before the items are checked, so it may come with a null pointer. In
  // a longer list, items written before a failure stay written.
  if (n == 0) return kResolveNoneApplied;
  if (!items) return kResolveFailed;
  for (std::uint16_t i = 0; i < n; ++i) {
    const PclStatus s = SetValueFromChange(context, &items[i]);
    if (s != kResolveOk) return s;
    // Without a list the id cannot be handed back: the caller learns that the
    // first item was written but the list was missing.
    if (!list || AddIdToList(items[i].id, kChangeListInline, list, count) != kResolveOk) return kResolveFailed;
  }
  return kResolveApplied;
}

// The value is replaced in place, so change->value must point to writable memory. Two markers are
// known: -32768 stands for the setting's own default and -32767 for the default of PaperSize. Any
// other value passes through as it is, without needing a model.
PclStatus ResolveChangeItemDefault(const SettingsContext* context, ChangeItem* change) {
  if (!context || !change) return kResolveFailed;
  if ((change->type != 2 && change->type != 3) || !change->value) return kResolveOk;
  const auto marker = static_cast<std::int16_t>(vbytes::load_u16(static_cast<const std::uint8_t*>(change->value)));
  DDMID source = DDMID::None;
  if (marker == -32768) {
    source = change->id;
  } else if (marker == -32767) {
    source = DDMID::PaperSize;
  } else {
    return kResolveOk;
  }
  if (!context->model) return kResolveFailed;
  ModelValue value;
  std::uint16_t error = 0;
  if (!GetModelDefaultValue(context->model, source, value, &error) || value.bytes.size() < 2) return kResolveFailed;
  std::memcpy(change->value, value.bytes.data(), 2);
  return kResolveOk;
}

// Differing types come back as kCompareTypesDiffer and not as unequal, so a result other than
// kCompareTrue does not by itself mean that the value differs.
PclStatus CompareWithStoredValue(const SettingsContext* context, const ChangeItem* change) {
  if (!context || !change) return kResolveFailed;
  const SettingResult<SettingValue> read = context->settings.Read(change->id);
  ChangeValue stored;
  if (!read || !stored.Take(*read)) return kResolveFailed;
  ChangeValue given;
  // A value that cannot be read stays empty: the comparison answers it missing.
  if (change->value) (void)given.Read(context, change);
  return CompareSettingValue(1, stored.type, stored.data, change->type, given.data);
}

// When the ids match, size bytes are copied. Otherwise size is not used and the whole slot is
// copied, so out must have room for at least 8 bytes whatever size says.
int CopyOrReadSettingValue(void* devmode, void* record, DDMID change_id, DDMID wanted_id,
                           const void* change_value, void* out, std::int32_t size) {
  if (!out) return 0;
  if (change_id == wanted_id) {
    if (!change_value || size < 0) return 0;
    std::memcpy(out, change_value, static_cast<std::size_t>(size));
    return 1;
  }
  std::memset(out, 0, 8);
  const SettingResult<SettingValue> read = SettingsView::OfBlock(devmode, record).Read(wanted_id);
  if (!read) return 0;
  std::memcpy(out, read->slot, sizeof read->slot);
  return 1;
}

// No buffer length is passed, so the caller must supply room for the whole text and its
// terminator. A divisor of 0 or 1 prints the number as it is.
int FormatValueForNotice(int whole_only, WCHAR* text, std::uint32_t divisor, std::uint16_t type, const void* value) {
  if (!text || !value) return 0;
  if (type == kValueText) {
    const auto* source = static_cast<const WCHAR*>(value);
    const std::u16string_view view(source);
    std::memcpy(text, source, (view.size() + 1) * sizeof(WCHAR));
    return 1;
  }
  const auto* p = static_cast<const std::uint8_t*>(value);
  bool is_signed = true;
  long long v = 0;
  switch (type) {
    case 2: v = static_cast<std::int16_t>(vbytes::load_u16(p)); break;
    case 3: v = vbytes::load_u16(p); is_signed = false; break;
    case 4:
    case 10: v = static_cast<std::int32_t>(vbytes::load_u32(p)); break;
    case 5: v = vbytes::load_u32(p); is_signed = false; break;
    case 8: v = p[0]; break;
    default: return 0;
  }
  std::string out;
  if (divisor <= 1) {
    out = Decimal(v);
  } else {
    // The sign is taken off first and put back as text, because a whole part of 0 would lose it:
    // -5 with divisor 100 becomes -0.05.
    const bool negative = is_signed && v < 0;
    const unsigned long long magnitude =
        negative ? static_cast<unsigned long long>(-v) : static_cast<unsigned long long>(v);
    const unsigned long long whole = magnitude / divisor;
    const unsigned long long rest = magnitude % divisor;
    out = (negative ? "-" : "") + std::to_string(whole);
    if (!whole_only) {
      // As many digits as the divisor has places after its leading digit.
      int places = 0;
      // Leading zeros of the remainder must be put back: 205 with divisor 100 gives whole 2 and
      // rest 5, and with two places the 5 is padded to 05, so the text is 2.05. With whole_only
      // the fraction is cut off, not rounded.
      for (std::uint32_t d = divisor; d >= 10; d /= 10) ++places;
      std::string digits = std::to_string(rest);
      if (static_cast<int>(digits.size()) < places) digits.insert(0, places - digits.size(), '0');
      out += "." + digits;
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i) text[i] = static_cast<WCHAR>(out[i]);
  text[out.size()] = 0;
  return 1;
}
