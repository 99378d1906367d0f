// Setting access by id: resolves an id through the setting type table and
// applies the few per-id rules (the resolution pair, byte lanes, flags, the
// font angle mirrors and the linked finishing writes).
#include "setting_access.h"

#include <cstddef>
#include <cstring>

#include "vorldata/finishing.h"
#include "vorldata/setting_table.h"
#include "vplat/bytes.h"

namespace vorl {
namespace {

constexpr std::uint16_t kResolutionPair = to_u16(DDMID::ResolutionPair);
constexpr std::size_t kPrintQualityOffset = 90;
constexpr std::size_t kYResolutionOffset = 96;
constexpr std::size_t kFont1EscapementOffset = 596;
constexpr std::size_t kFont1OrientationOffset = 600;
constexpr std::size_t kFont2OrientationOffset = 828;
constexpr std::uint32_t kLogFontSize = 92;

using vbytes::load_u16;
using vbytes::load_u32;
using vbytes::store_u16;
using vbytes::store_u32;

void store64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The mask of a byte-lane id (392-403: three lanes of four words), 0 for any
// other id. The lane's bits stay in place; only the lowest lane reads as 0-255.
std::uint32_t lane_mask(std::uint16_t id) {
  if (id < to_u16(DDMID::CyanBalanceLight) || id > to_u16(DDMID::BlackBalanceDark)) return 0;
  switch ((id - to_u16(DDMID::CyanBalanceLight)) % 3) {
    case 0: return 0x000000FF;
    case 1: return 0x0000FF00;
    default: return 0x00FF0000;
  }
}

bool is_text_like(SettingValueType t) { return t == SettingValueType::Text || t == SettingValueType::LogFont; }

// UTF-16 code units before the terminator in a field of `capacity` bytes. A
// field without a terminator counts as full: one unit is left for the
// terminator, so the size reported never runs past the field.
std::uint32_t field_text_units(const std::uint8_t* field, std::uint64_t capacity) {
  const std::uint64_t units = capacity / 2;
  for (std::uint64_t i = 0; i < units; ++i)
    if (load_u16(field + 2 * i) == 0) return static_cast<std::uint32_t>(i);
  return units ? static_cast<std::uint32_t>(units - 1) : 0;
}

// Byte length with terminator of the caller's text, when it is at most
// `limit` bytes; the scan never reads past `limit`. 0 when it is longer.
std::uint32_t caller_text_bytes(const std::uint8_t* text, std::int64_t limit) {
  if (limit <= 0) return 0;
  const std::int64_t units = limit / 2;
  for (std::int64_t i = 0; i < units; ++i) {
    std::uint8_t unit[2];
    std::memcpy(unit, text + 2 * i, 2);
    if (load_u16(unit) == 0) return static_cast<std::uint32_t>(2 * (i + 1));
  }
  return 0;
}

// A value given in `width` bytes, as a number (its low 16 bits).
std::uint16_t given_u16(const void* value, std::uint32_t width) {
  const auto* p = static_cast<const std::uint8_t*>(value);
  return width >= 2 ? load_u16(p) : p[0];
}

// Reads the 16-bit value of a setting with the reading function.
DmaStatus read_u16(std::uint16_t id, void* devmode, void* record, std::uint16_t& out) {
  std::uint16_t type = 0;
  std::int32_t size = 0;
  std::uint16_t store = 0;
  std::uint8_t value[8] = {};
  const DmaStatus status = ReadSettingById(id, devmode, record, &type, &size, value, &store);
  if (status == DmaStatus::Ok) out = load_u16(value);
  return status;
}

// A setting written together with the one the caller names.
struct LinkedWrite {
  std::uint16_t id = 0;  // 0: none
  std::uint16_t value = 0;
};

// Works out the linked write of `id` before anything is stored, so a failed
// derivation leaves both settings as they were.
DmaStatus plan_linked_write(std::uint16_t id, void* devmode, void* record, std::uint16_t new_value,
                            LinkedWrite& linked) {
  switch (id) {
    case to_u16(DDMID::FinishingPosition): {
      std::uint16_t mapped = 0;
      if (!MapLinkedSettingCode(new_value, mapped)) return DmaStatus::Failed;
      linked = {to_u16(DDMID::FinishingPositionDevice), mapped};
      return DmaStatus::Ok;
    }
    case to_u16(DDMID::StaplePosition):
    case to_u16(DDMID::PunchPosition): {
      FinishingDerivation record_in{};
      record_in.value = new_value;
      if (read_u16(to_u16(DDMID::PagesPerSheet), devmode, record, record_in.key.position_class) != DmaStatus::Ok)
        return DmaStatus::Failed;
      const DmaStatus status = read_u16(to_u16(DDMID::Orientation), devmode, record, record_in.key.orientation);
      if (status != DmaStatus::Ok) return status;
      std::uint16_t device = 0;
      if (DeriveFinishingSetting(id, &record_in, &device) != 0) return DmaStatus::Failed;
      linked = {id == to_u16(DDMID::StaplePosition) ? to_u16(DDMID::StapleDevice) : to_u16(DDMID::PunchDevice),
                device};
      return DmaStatus::Ok;
    }
    default: return DmaStatus::Ok;
  }
}

}  // namespace

DmaStatus ReadSettingById(std::uint16_t id, void* devmode, void* record, std::uint16_t* out_type,
                          std::int32_t* out_size, void* value, std::uint16_t* out_store) noexcept {
  if (!out_type || !out_size || !value || !out_store) return DmaStatus::Failed;
  SettingField f;
  const DmaStatus status = LookupDataField(id, devmode, record, f);
  if (status != DmaStatus::Ok) return status;
  auto* dm = static_cast<std::uint8_t*>(devmode);

  // The angle of the first stored font reads only while escapement and
  // orientation agree.
  if (id == to_u16(DDMID::WatermarkAngle) &&
      load_u32(dm + kFont1EscapementOffset) != load_u32(dm + kFont1OrientationOffset))
    return DmaStatus::Failed;

  std::uint8_t bytes[8] = {};
  std::uint32_t width = f.size;
  if (id == kResolutionPair) {
    const auto quality = static_cast<std::int16_t>(load_u16(dm + kPrintQualityOffset));
    const auto yres = static_cast<std::int16_t>(load_u16(dm + kYResolutionOffset));
    const std::int64_t pair = std::int64_t{quality} * 65536 + yres;
    store_u32(bytes, static_cast<std::uint32_t>(pair));
    width = 4;
  } else if (const std::uint32_t mask = lane_mask(id)) {
    store_u32(bytes, load_u32(f.address) & mask);
    width = 4;
  } else if (is_flag_id(id)) {
    std::uint32_t bit = 0;
    if (!GetFlagMask(id, bit)) return DmaStatus::Failed;
    const bool set = (load_u32(f.address) & bit) != 0;
    const bool on = id == to_u16(DDMID::PosterCutLines) ? !set : set;
    store_u32(bytes, on ? 1 : 0);
    width = 4;
  } else if (is_text_like(f.type)) {
    store64(bytes, f.offset);
    width = 8;
  } else {
    std::memcpy(bytes, f.address, f.size);
  }

  SettingValueType reported = f.type;
  std::uint32_t reported_size = f.size;
  if (f.exchange != SettingValueType::None) {
    if (!GetDataTypeSize(f.exchange, reported_size)) return DmaStatus::Failed;
    reported = f.exchange;
  }

  std::memset(value, 0, reported_size);
  std::memcpy(value, bytes, width);

  *out_type = to_u16(reported);
  if (f.type == SettingValueType::Text)
    *out_size = static_cast<std::int32_t>(2 * (field_text_units(f.address, f.max_size) + 1));
  else if (f.type == SettingValueType::LogFont)
    *out_size = static_cast<std::int32_t>(kLogFontSize);
  else
    *out_size = static_cast<std::int32_t>(reported_size);
  *out_store = to_u16(f.store);
  return DmaStatus::Ok;
}

DmaStatus WriteSettingById(std::uint16_t id, void* devmode, void* record, std::uint16_t type,
                           std::int32_t size, const void* value) noexcept {
  if (!value) return DmaStatus::Failed;
  SettingField f;
  const DmaStatus status = LookupDataField(id, devmode, record, f);
  if (status != DmaStatus::Ok) return status;
  auto* dm = static_cast<std::uint8_t*>(devmode);

  // A flag travels as a 32-bit number whatever size the caller declares,
  // unless its row names a type of its own.
  std::int64_t declared = size;
  if (is_flag_id(id) && f.exchange == SettingValueType::None) declared = 4;

  std::uint32_t width = 0;
  if (type == to_u16(f.type)) {
    width = f.size;
  } else if (f.exchange != SettingValueType::None && type == to_u16(f.exchange)) {
    if (!GetDataTypeSize(f.exchange, width)) return DmaStatus::Failed;
  } else {
    return DmaStatus::TypeMismatch;
  }

  const std::uint8_t* source = static_cast<const std::uint8_t*>(value);
  std::size_t count = f.size;
  if (type == to_u16(SettingValueType::Text)) {
    std::memcpy(&source, value, sizeof source);
    if (!source) return DmaStatus::Failed;
    if (declared > static_cast<std::int64_t>(f.max_size)) return DmaStatus::TooLong;
    count = caller_text_bytes(source, declared);
    if (count == 0) return DmaStatus::TooLong;
  } else if (type == to_u16(SettingValueType::LogFont)) {
    std::memcpy(&source, value, sizeof source);
    if (!source) return DmaStatus::Failed;
    if (declared > static_cast<std::int64_t>(f.max_size)) return DmaStatus::TooLong;
    count = f.max_size;
  } else if (declared != width) {
    return DmaStatus::SizeMismatch;
  }

  std::uint32_t flag_bit = 0;
  if (is_flag_id(id) && !GetFlagMask(id, flag_bit)) return DmaStatus::Failed;

  // Linked settings: the dependent setting is written first, so that when it
  // fails nothing of this write is stored.
  LinkedWrite linked;
  const DmaStatus planned = plan_linked_write(id, devmode, record, given_u16(value, width), linked);
  if (planned != DmaStatus::Ok) return planned;
  if (linked.id != 0) {
    std::uint8_t linked_value[2];
    store_u16(linked_value, linked.value);
    const DmaStatus linked_status =
        WriteSettingById(linked.id, devmode, record, to_u16(SettingValueType::UShort), 2, linked_value);
    if (linked_status != DmaStatus::Ok) return linked_status;
  }

  const auto* given = static_cast<const std::uint8_t*>(value);
  if (id == kResolutionPair) {
    const std::uint32_t pair = load_u32(given);
    store_u16(dm + kPrintQualityOffset, static_cast<std::uint16_t>(pair >> 16));
    store_u16(dm + kYResolutionOffset, static_cast<std::uint16_t>(pair));
  } else if (const std::uint32_t mask = lane_mask(id)) {
    store_u32(f.address, (load_u32(f.address) & ~mask) | (load_u32(given) & mask));
  } else if (is_flag_id(id)) {
    const bool set = id == to_u16(DDMID::PosterCutLines) ? (given[0] & 1) == 0 : given[0] != 0;
    const std::uint32_t word = load_u32(f.address);
    store_u32(f.address, set ? (word | flag_bit) : (word & ~flag_bit));
  } else {
    std::memcpy(f.address, source, count);
  }

  // Each stored font's angle is its escapement and its orientation at once.
  if (id == to_u16(DDMID::WatermarkAngle)) std::memcpy(dm + kFont1OrientationOffset, f.address, 4);
  if (id == to_u16(DDMID::AnnotationAngle)) std::memcpy(dm + kFont2OrientationOffset, f.address, 4);
  return DmaStatus::Ok;
}

}  // namespace vorl
