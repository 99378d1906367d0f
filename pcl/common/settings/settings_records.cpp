// Record operations on settings blocks, the walk of the setting type table's
// directory, and the value-type operations. Values are read with memcpy: a
// slot or a field inside a record need not be aligned.
#include "pclcommon/settings/settings_records.h"

#include <cstring>

#include "vorldata/setting_table.h"
#include "vplat/kernel.h"

using vorl::DDMID;

// Any kind other than kRecordKindDevmode falls to the whole block. A block allocated as a bare
// DEVMODE must therefore keep that kind in later copies and clears, or they run past its end.
std::size_t GetSettingsBlockSize(std::int16_t kind) {
  return kind == kRecordKindDevmode ? kDriverDevmodeBytes : kSettingsBlockBytes;
}

// GPTR gives fixed, zero-filled memory, so the result is a plain pointer that GlobalFree also
// takes; null when the allocation fails.
void* AllocSettingsBlock(std::int16_t kind) { return GlobalAlloc(GPTR, GetSettingsBlockSize(kind)); }

void FreeSettingsBlock(void* block) { FreeMemoryIfSet(block); }

// Both buffers must hold the full size for `kind`, which is not checked here. They may overlap,
// since memmove is used.
void CopySettingsBlock(void* destination, const void* source, std::int16_t kind) {
  if (!destination || !source) return;
  std::memmove(destination, source, GetSettingsBlockSize(kind));
}

void ZeroSettingsBlock(void* block, std::int16_t kind) {
  if (block) std::memset(block, 0, GetSettingsBlockSize(kind));
}

void FreeMemoryIfSet(void* block) {
  if (block) GlobalFree(block);
}

// A null `store` just asks whether entry n exists.
int GetSettingGroupKind(std::uint16_t n, std::int16_t* store) {
  if (n >= vorl::kSettingDirectoryEntries) return 0;
  if (store) *store = static_cast<std::int16_t>(vorl::SettingTypeTable()[n].store);
  return 1;
}

DDMID GetSettingGroupMember(std::uint16_t n, std::uint16_t j) {
  if (n >= vorl::kSettingDirectoryEntries) return DDMID::None;
  const vorl::SettingTypeRow* rows = vorl::SettingTypeTable()[n].rows;
  // A run carries no count: it ends at the row whose id is None, so the walk starts at the front
  // and stops there. With two members, j = 2 meets that row and falls through to None, as does an
  // entry without rows.
  for (std::uint16_t i = 0; rows && rows[i].id != DDMID::None; ++i)
    if (i == j) return rows[i].id;
  return DDMID::None;
}

// ---------------------------------------------------------------- values

namespace {

template <typename T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
std::int16_t Order(T a, T b) {
  // Compares rather than subtracts, so distant values cannot overflow: INT_MIN against 1 gives -1.
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::int32_t GetSettingValueSize(const void* slot, std::uint16_t type, std::int32_t size) {
  switch (type) {
    case kValueInt32:
    case kValueLong:
    case kValueULong:
    case kValueFontLong: return 4;
    case kValueShort:
    case kValueUShort: return 2;
    case kValueByte: return 1;
    // The bytes of a LOGFONTW: five LONGs (20), eight BYTEs (8) and 32 WCHARs (64).
    case kValueLogFont: return 92;
    case kValueText: {
      // -1 asks for the text to be measured; another size is handed back as given, without looking
      // at the slot.
      if (size != -1) return size;
      if (!slot) return 0;
      const auto* text = Load<const WCHAR*>(slot);
      if (!text) return 0;
      // Counts bytes with the closing NUL: "A4" gives 2 * (2 + 1) = 6.
      return static_cast<std::int32_t>(2 * (wcslen(text) + 1));
    }
    default: return 0;
  }
}

std::uint16_t TypedValueToShort(std::uint16_t type, const void* value) {
  if (!value) return 0;
  switch (type) {
    case kValueInt32:
    case kValueShort:
    case kValueUShort:
    case kValueLong:
    case kValueULong:
    // Takes the first two bytes, the low half of a four-byte number on a little-endian machine:
    // 0x00012345 gives 0x2345.
    case kValueFontLong: return Load<std::uint16_t>(value);
    case kValueByte: return Load<std::uint8_t>(value);
    default: return 0;
  }
}

std::int32_t TypedValueToInt(std::uint16_t type, const void* value) {
  if (!value) return 0;
  switch (type) {
    case kValueInt32:
    case kValueLong:
    case kValueULong:
    case kValueFontLong: return Load<std::int32_t>(value);
    // The signed load matters: bytes FF FF become -1 here, but 65535 as a UShort below.
    case kValueShort: return Load<std::int16_t>(value);
    case kValueUShort: return Load<std::uint16_t>(value);
    case kValueByte: return Load<std::uint8_t>(value);
    default: return 0;
  }
}

std::uint32_t TypedValueToUnsigned(std::uint16_t type, const void* value) {
  // A negative Short is sign-extended before the cast, so -1 comes out as 0xFFFFFFFF and not
  // 0xFFFF.
  return static_cast<std::uint32_t>(TypedValueToInt(type, value));
}

int StoreTypedValue(std::uint16_t type, void* slot, const void* value) {
  if (!slot || !value) return 0;
  std::size_t width = 0;
  switch (type) {
    case kValueInt32:
    case kValueLong:
    case kValueULong:
    case kValueFontLong: width = 4; break;
    case kValueShort:
    case kValueUShort: width = 2; break;
    case kValueByte: width = 1; break;
    // Keeps width 0 but must not reach the default, which refuses the type; the address is stored
    // after the switch.
    case kValueText: break;
    default: return 0;
  }
  // Clears before copying so a narrow number leaves no old bytes above it: a Byte of 7 over FF FF
  // FF FF becomes 07 00 00 00. A refused type has already returned with the slot untouched.
  // `value` must not lie in the slot, or it is wiped before it is read.
  std::memset(slot, 0, 4);
  // A text is stored as its address, not its characters, so the slot needs room for a pointer and
  // the text must outlive it.
  if (type == kValueText)
    std::memcpy(slot, &value, sizeof value);
  else
    std::memcpy(slot, value, width);
  return 1;
}

std::int32_t WideTextToInt(const WCHAR* text) { return text ? _wtoi(text) : 0; }

// Returns -1, 0 or 1 for the order, and 2 when there is none: a null argument, a null text, a font
// or an unknown type. Callers must test for 2 before reading the sign.
std::int16_t CompareTypedValues(std::uint16_t type, const void* first, const void* second) {
  if (!first || !second) return 2;
  switch (type) {
    case kValueInt32:
    case kValueLong:
    case kValueFontLong: return Order(Load<std::int32_t>(first), Load<std::int32_t>(second));
    case kValueShort: return Order(Load<std::int16_t>(first), Load<std::int16_t>(second));
    case kValueUShort: return Order(Load<std::uint16_t>(first), Load<std::uint16_t>(second));
    // Needs its own unsigned load: as an Int32, 0xFFFFFFFF would sort below 1.
    case kValueULong: return Order(Load<std::uint32_t>(first), Load<std::uint32_t>(second));
    case kValueByte: return Order(Load<std::uint8_t>(first), Load<std::uint8_t>(second));
    case kValueText: {
      const auto* a = Load<const WCHAR*>(first);
      const auto* b = Load<const WCHAR*>(second);
      if (!a || !b) return 2;
      std::size_t i = 0;
      while (a[i] == b[i] && a[i] != 0) ++i;
      // The walk stopped at the first difference or at the shared end. For "AB" and "ABC" it
      // compares 0 with 'C' and gives -1. Units are compared by number, so case counts.
      return Order(static_cast<std::uint16_t>(a[i]), static_cast<std::uint16_t>(b[i]));
    }
    default: return 2;
  }
}
