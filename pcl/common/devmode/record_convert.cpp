// PrinterDataRecord conversion: the decision, the one-step copy over the
// defaults and the move of an old body into the base layout.
#include "pclcommon/devmode/record_convert.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "devmode/convert_internal.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_convert.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;

namespace {

// A device class that older layouts stored apart.
constexpr std::uint16_t kClassStoredApart = 115;

// User-defined paper slots: width, height and name of slot i.
constexpr std::size_t kOldSlotNameBytes = 30;

// The common fallback of the conversion: a source that can't be used still yields a usable record,
// reported as kDefaultsWritten. kConvertFailed is left for the case where even the defaults can't
// be built.
int WriteDefaults(void* target, ModelContext* model) {
  return BuildDefaultSettings(model, nullptr, target, nullptr) ? kDefaultsWritten : kConvertFailed;
}

// Today's values for the words that identify a record, held as 32 bits so they compare directly
// with the words read from a source.
struct CurrentWords {
  std::uint32_t size = 0;
  std::uint32_t driver = 0;
  std::uint32_t layout = 0;
  std::uint32_t device_class = 0;
};

// The size and both versions come from the model's default values, while the class is asked of the
// model itself. False means one of the three defaults could not be read, and the caller then falls
// back to writing defaults.
bool ReadCurrentWords(ModelContext* model, CurrentWords& c) {
  c.device_class = GetModelDeviceClass(model);
  return GetDefaultU32(model, DDMID::RecordSize, c.size) && GetDefaultU32(model, DDMID::RecordVersion2, c.driver) &&
         GetDefaultU32(model, DDMID::RecordVersion1, c.layout);
}

// The view of a whole record alone.
SettingsView RecordView(void* record) { return SettingsView::OfBlock(nullptr, record); }

// Reduces the status to a bool, so that several writes can be chained with && and stop at the
// first failure.
bool Set(const SettingsView& record, DDMID id, std::uint16_t type, std::uint32_t value) {
  return record.SetTyped(id, type, value) == SettingStatus::Ok;
}

// Copies `count` bytes of the source over the start of the target; false
// when the source holds fewer.
bool CopyBody(std::span<const std::uint8_t> source, std::size_t count, void* target) {
  // Both bounds are tested before the copy, so a refusal leaves the target as it was.
  if (count > source.size() || count > kPrinterDataRecordBytes) return false;
  std::memcpy(target, source.data(), count);
  return true;
}

// One paper slot of an old record into the current slot settings.
bool MoveSlot(const vbytes::ByteReader& in, int i, std::size_t width_at, std::size_t height_at, std::size_t name_at,
              const SettingsView& record) {
  // All three source values are read before the first write, so a slot that runs past the end of
  // the source changes nothing. The name field is 30 bytes, 15 UTF-16 units.
  std::uint16_t width = 0, height = 0;
  std::u16string name;
  if (!in.peek_at(width_at, width) || !in.peek_at(height_at, height) ||
      !ReadStoredText(in, name_at, kOldSlotNameBytes, name))
    return false;
  const auto n = static_cast<unsigned>(i);
  return Set(record, vorl::custom_paper_width(n), kValueUShort, width) &&
         Set(record, vorl::custom_paper_height(n), kValueUShort, height) &&
         record.SetTextCut(vorl::custom_paper_name(n), name) == SettingStatus::Ok;
}

// Lays the source over fresh defaults, so settings beyond the source's stated size keep their
// default values. The target is written before the source is read, so the two must not overlap.
// After the first build, a failure goes back to WriteDefaults, which also wipes a half-copied
// body.
int RecordOneStep(std::span<const std::uint8_t> source, std::uint32_t source_size, std::uint32_t source_layout,
                  void* target, ModelContext* model, const CurrentWords& current) {
  if (WriteDefaults(target, model) != kDefaultsWritten) return kConvertFailed;
  const auto* built = static_cast<const std::uint8_t*>(target);
  // A second copy of the defaults is kept because the body copy below overwrites those in the
  // target, and the booklet set size may need its default back.
  std::vector<std::uint8_t> defaults(built, built + kPrinterDataRecordBytes);
  const std::size_t count = std::min<std::size_t>(source_size, kPrinterDataRecordBytes);
  if (source_size > kPrinterDataRecordBytes || !CopyBody(source, count, target)) return WriteDefaults(target, model);
  const SettingsView record = RecordView(target);
  // The copied body brought its own size and version words with it. Without these writes the
  // result would still present itself as the old layout.
  if (!Set(record, DDMID::RecordVersion2, kValueUShort, current.driver) ||
      !Set(record, DDMID::RecordVersion1, kValueUShort, current.layout) ||
      !Set(record, DDMID::RecordSize, kValueUShort, current.size))
    return WriteDefaults(target, model);
  // In layout 0x5002 a booklet set size of 0 is replaced by the default; any other value is kept.
  // A record that came through RecordToBase arrives here as kRecordBaseLayout, not under its
  // original layout.
  if (source_layout == 0x5002) {
    const SettingResult<std::uint32_t> set_size = record.Unsigned(DDMID::BookletSetSize);
    if (!set_size) return WriteDefaults(target, model);
    if (*set_size == 0 && record.CopyFrom(RecordView(defaults.data()), DDMID::BookletSetSize) != SettingStatus::Ok)
      return WriteDefaults(target, model);
  }
  return kConvertedFromOlder;
}

// The old body moved into the base layout, with the values that older
// layouts lacked or kept elsewhere.
bool RecordToBase(std::span<const std::uint8_t> source, std::uint32_t source_size, std::uint32_t v, void* base_bytes,
                  ModelContext* model, const CurrentWords& current) {
  // Defaults go in first, so whatever the old body does not supply has a value. On false the base
  // may be half filled; the caller drops it.
  if (!BuildDefaultSettings(model, nullptr, base_bytes, nullptr)) return false;
  const auto* built = static_cast<const std::uint8_t*>(base_bytes);
  std::vector<std::uint8_t> defaults(built, built + kPrinterDataRecordBytes);
  const vbytes::ByteReader in(source);
  const SettingsView base = RecordView(base_bytes);
  // Above 0x4005 the first 1608 bytes are taken as they are, followed by ten slots of 34 bytes:
  // width, height, then a 30-byte name. Slot 3 starts at 1608 + 3 * 34 = 1710, with its height at
  // 1712 and its name at 1714. Source bytes from 1948 on are not carried over.
  if (v > 0x4005) {
    constexpr std::size_t kOldSlotsAt = 1608;
    constexpr std::size_t kOldSlotBytes = 34;
    if (!CopyBody(source, kOldSlotsAt, base_bytes)) return false;
    for (int i = 0; i < 10; ++i) {
      const std::size_t at = kOldSlotsAt + kOldSlotBytes * static_cast<std::size_t>(i);
      if (!MoveSlot(in, i, at, at + 2, at + 4, base)) return false;
    }
  } else if (!CopyBody(source, std::min<std::size_t>(source_size, kPrinterDataRecordBytes), base_bytes)) {
    return false;
  }
  // The layout word gets the base layout, not today's, because this is an intermediate record;
  // RecordOneStep stamps today's layout afterwards. The size must already be today's, as the
  // second step is told that size.
  if (!Set(base, DDMID::RecordSize, kValueUShort, current.size) ||
      !Set(base, DDMID::RecordVersion2, kValueUShort, current.driver) ||
      !Set(base, DDMID::RecordVersion1, kValueUShort, kRecordBaseLayout))
    return false;
  if (v == 0x100 && model && model->model && IsOptionMaskClear(model->model, model->base, DDMID::DuplexUnit) == 0 &&
      !Set(base, DDMID::DuplexUnit, kValueInt32, 1))
    return false;
  // The class in the copied bytes is replaced by the model's. ConvertRecordToCurrent likewise does
  // not read the source's class in these cases.
  if ((v == 0x4001 || v == 0x4002 || (v == 0x4005 && current.device_class == kClassStoredApart)) &&
      !Set(base, DDMID::DeviceClass, kValueUShort, current.device_class))
    return false;
  // For this class family the old protocol level is turned into a protocol version: 0 gives
  // 0x01010501 and 1 gives 0x01010702. Any other level leaves ProtocolVersion as it stands.
  if (v <= 0x3000 && DeviceClassFamily(static_cast<std::uint16_t>(current.device_class)) == 0x10) {
    const SettingResult<std::uint32_t> level = base.Unsigned(DDMID::LegacyProtocolLevel);
    if (!level) return false;
    if (*level == 0 && !Set(base, DDMID::ProtocolVersion, kValueULong, 0x01010501)) return false;
    if (*level == 1 && !Set(base, DDMID::ProtocolVersion, kValueULong, 0x01010702)) return false;
  }
  // The body copy has overwritten this switch, so up to 0x4004 its default is put back from the
  // saved copy.
  if (v <= 0x4004 && base.CopyFrom(RecordView(defaults.data()), DDMID::PrinterFeatureSwitch) != SettingStatus::Ok)
    return false;
  // Here the slots are three parallel arrays rather than records: widths from 896, heights from
  // 906, names from 916. Slot 2 is read at 900, 910 and 976. The reads go to the source, so slots
  // already written to the base can't disturb them.
  if (v < 0x4006) {
    for (int i = 0; i < 5; ++i) {
      const auto u = static_cast<std::size_t>(i);
      if (!MoveSlot(in, i, 896 + 2 * u, 906 + 2 * u, 916 + kOldSlotNameBytes * u, base)) return false;
    }
  }
  return true;
}

}  // namespace

// Picks between an unchanged copy, one step over the defaults, and two steps by way of the base
// layout. Unusable input ends in defaults rather than an error.
int ConvertRecordToCurrent(std::span<const std::uint8_t> source, void* target, ModelContext* model) {
  if (!target) return kConvertFailed;
  std::uint32_t driver = 0, layout = 0, size = 0;
  CurrentWords current;
  if (!ReadStoredSetting(source, DDMID::RecordVersion2, driver) ||
      !ReadStoredSetting(source, DDMID::RecordVersion1, layout) ||
      !ReadStoredSetting(source, DDMID::RecordSize, size) || !ReadCurrentWords(model, current))
    return WriteDefaults(target, model);

  // Older layouts kept no class of their own; one class moved at 0x4005.
  std::uint32_t device_class = current.device_class;
  // When the class is taken from the model, the comparison below can't fail on it. A record of
  // layout 0x4002, for instance, is judged by its driver version alone.
  const bool class_of_model = layout < 0x4003 || (layout == 0x4005 && current.device_class == kClassStoredApart);
  if (!class_of_model && !ReadStoredSetting(source, DDMID::DeviceClass, device_class))
    return WriteDefaults(target, model);
  // A record for another device class, or from a newer driver than this one, is not converted.
  if (device_class != current.device_class || driver > current.driver) return WriteDefaults(target, model);

  if (driver == current.driver) {
    // A record of today's driver that states another size is damaged.
    if (layout != current.layout || size != current.size || !CopyBody(source, kPrinterDataRecordBytes, target))
      return WriteDefaults(target, model);
    return kCopiedUnchanged;
  }
  // Layouts from the base layout on need no fields moved, so the single step is enough.
  if (layout >= kRecordBaseLayout) return RecordOneStep(source, size, layout, target, model, current);

  // The base is a buffer of its own, so the source stays readable while its fields move and a
  // failure can't leave a mixed record in the target.
  std::vector<std::uint8_t> base(kPrinterDataRecordBytes);
  if (!RecordToBase(source, size, layout, base.data(), model, current)) return WriteDefaults(target, model);
  return RecordOneStep(base, current.size, kRecordBaseLayout, target, model, current);
}
