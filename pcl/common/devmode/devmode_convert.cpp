// DEVMODE conversion: the decision between copy, conversion and defaults,
// the one-step conversion with its fix-ups, and the spooler's entry.
#include "pclcommon/devmode/devmode_convert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "devmode/convert_internal.h"
#include "drivershared/handles.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_sync.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/settings/settings_records.h"
#include "stores/store_internal.h"

using vorl::DDMID;

namespace {

// Public DEVMODE fields that give a DEVMODE's own length.
constexpr std::size_t kSpecVersionOffset = offsetof(DEVMODEW, dmSpecVersion);
constexpr std::size_t kSizeOffset = offsetof(DEVMODEW, dmSize);
constexpr std::size_t kDriverExtraOffset = offsetof(DEVMODEW, dmDriverExtra);
// The private part begins with two version words and the model name.
constexpr std::size_t kModelNameBytes = 64;
constexpr std::size_t kModelNameChars = 32;
constexpr std::uint16_t kMinPrivateBytes = 69;
// Layouts up to this one predate the settings that the fix-ups fill.
constexpr std::uint16_t kLastLayoutWithoutTrayBits = 0x5004;

// The header words of a source DEVMODE.
struct SourceHeader {
  std::uint16_t size = 0;
  std::uint16_t spec = 0;
  std::uint16_t extra = 0;
  std::uint16_t layout = 0;
  std::uint16_t driver = 0;
  std::u16string model_name;
  std::size_t bytes() const { return std::size_t{size} + extra; }
};

// Reads the header of the DEVMODE at the start of `source`; false when the
// source is unusable: a read outside it, a private part shorter than 69
// bytes, or a declared length beyond the bytes given.
bool ReadSourceHeader(std::span<const std::uint8_t> source, SourceHeader& h) {
  const vbytes::ByteReader in(source);
  if (!in.peek_at(kSizeOffset, h.size) || !in.peek_at(kSpecVersionOffset, h.spec) ||
      !in.peek_at(kDriverExtraOffset, h.extra))
    return false;
  if (h.extra < kMinPrivateBytes || h.bytes() > source.size()) return false;
  return in.peek_at(h.size, h.layout) && in.peek_at(std::size_t{h.size} + 2, h.driver) &&
         ReadStoredText(in, std::size_t{h.size} + 4, kModelNameBytes, h.model_name);
}

std::u16string_view First32(std::u16string_view s) { return s.substr(0, std::min(s.size(), kModelNameChars)); }

int WriteDefaults(void* target, const WCHAR* printer_name, ModelContext* model) {
  return BuildDefaultSettings(model, target, nullptr, printer_name) ? kDefaultsWritten : kConvertFailed;
}

// Lays a stored settings extension over the target's when it has the
// current extension version (the target holds the defaults).
void KeepExtension(std::span<const std::uint8_t> extension, void* target) {
  if (extension.size() < kDeviceSettingsBlockBytes) return;
  auto* ext = static_cast<std::uint8_t*>(target) + kDriverDevmodeBytes;
  const SettingResult<std::uint32_t> current = SettingsView::OfBlock(target, nullptr).Unsigned(DDMID::ExtensionVersion);
  if (!current) return;
  if (static_cast<std::uint32_t>(extension[0] | (extension[1] << 8)) != *current) return;
  std::memcpy(ext, extension.data(), kDeviceSettingsBlockBytes);
}

// The extension behind the DEVMODE of a stored SettingsBlock; empty when the
// source holds no more than its DEVMODE.
std::span<const std::uint8_t> ExtensionBehind(std::span<const std::uint8_t> source, std::size_t devmode_bytes) {
  if (devmode_bytes > source.size() || source.size() - devmode_bytes < kDeviceSettingsBlockBytes) return {};
  return source.subspan(devmode_bytes, kDeviceSettingsBlockBytes);
}

// Bits of the two tray settings that replaced four single flags.
bool FoldFlags(const SettingsView& target, DDMID into, DDMID bit0, DDMID bit1) {
  const SettingResult<std::uint32_t> a = target.Unsigned(bit0);
  const SettingResult<std::uint32_t> b = target.Unsigned(bit1);
  if (!a || !b) return false;
  const std::uint32_t value = (*a == 1 ? 1u : 0u) | (*b == 1 ? 2u : 0u);
  return target.SetTyped(into, kValueByte, value) == SettingStatus::Ok;
}

// Copies the record settings that moved into the DEVMODE from the printer's
// upgraded PrinterDataRecord.
bool BringInRecordValues(const SettingsView& target, const WCHAR* printer_name, ModelContext* model) {
  UniquePrinter printer = OpenPrinterByName(printer_name, 0);
  if (!printer) return false;
  std::vector<std::uint8_t> record(kPrinterDataRecordBytes);
  if (UpgradePrinterData(printer.get(), record.data(), model) != 1) return false;
  struct Move {
    DDMID from;
    DDMID to;
  };
  static constexpr Move kMoves[] = {{DDMID::PrinterOtherSettingsChoice, DDMID::OtherSettingsChoice},
                                    {DDMID::PrinterPublicFieldsLinked, DDMID::PublicFieldsLinked},
                                    {DDMID::PrinterUseJobProtocol, DDMID::UseJobProtocol},
                                    {DDMID::PrinterUiBuildsPjlHeaders, DDMID::UiBuildsPjlHeaders},
                                    {DDMID::PrinterSkipBlankPages, DDMID::SkipBlankPages}};
  const SettingsView upgraded(std::span<std::uint8_t>(), record);
  for (const Move& m : kMoves) {
    const SettingResult<SettingValue> value = upgraded.Read(m.from);
    if (!value || target.Write(m.to, *value) != SettingStatus::Ok) return false;
  }
  return true;
}

bool RunOneStepFixUps(const SettingsView& target, const SettingsView& defaults, std::uint16_t layout,
                      const WCHAR* printer_name, ModelContext* model) {
  if (DeviceClassFamily(GetModelDeviceClass(model)) == 0x20 &&
      target.CopyFrom(defaults, DDMID::ColorSettingsChoice) != SettingStatus::Ok)
    return false;
  const SettingResult<std::uint32_t> target_resolution = target.Unsigned(DDMID::TargetResolution);
  if (!target_resolution) return false;
  if (*target_resolution == 0 && target.CopyFrom(defaults, DDMID::TargetResolution) != SettingStatus::Ok)
    return false;
  if (layout <= kLastLayoutWithoutTrayBits) {
    if (!FoldFlags(target, DDMID::PureBlackGray, DDMID::PureBlackGrayTextFlag, DDMID::PureBlackGrayGraphicsFlag) ||
        !FoldFlags(target, DDMID::PureBlackColor, DDMID::PureBlackColorTextFlag, DDMID::PureBlackColorGraphicsFlag))
      return false;
    if (!BringInRecordValues(target, printer_name, model)) return false;
  }
  return true;
}

}  // namespace

int ConvertDevmodeOneStep(std::span<const std::uint8_t> source, std::span<const std::uint8_t> extension,
                          void* target, const WCHAR* printer_name, ModelContext* model) {
  if (!target || !BuildDefaultSettings(model, target, nullptr, printer_name)) return kConvertFailed;
  SourceHeader h;
  if (!ReadSourceHeader(source, h)) return kDefaultsWritten;  // the target holds the defaults
  const SettingsView block = SettingsView::OfBlock(target, nullptr);
  const SettingResult<std::uint32_t> size = block.Unsigned(DDMID::Size);
  const SettingResult<std::uint32_t> extra = block.Unsigned(DDMID::DriverExtra);
  const SettingResult<std::uint32_t> layout = block.Unsigned(DDMID::DDMVersion);
  const SettingResult<std::uint32_t> driver = block.Unsigned(DDMID::DRVVersion);
  if (!size || !extra || !layout || !driver) return WriteDefaults(target, printer_name, model);

  auto* out = static_cast<std::uint8_t*>(target);
  std::vector<std::uint8_t> defaults(out, out + kSettingsBlockBytes);
  const std::size_t pub = std::min<std::size_t>(h.size, kDevmodePublicSize);
  const std::size_t priv = std::min<std::size_t>(h.extra, kDevmodeDriverExtra);
  std::memcpy(out, source.data(), pub);
  std::memcpy(out + kDevmodePublicSize, source.data() + h.size, priv);
  if (block.SetTyped(DDMID::Size, kValueUShort, *size) != SettingStatus::Ok ||
      block.SetTyped(DDMID::DriverExtra, kValueUShort, *extra) != SettingStatus::Ok ||
      block.SetTyped(DDMID::DDMVersion, kValueUShort, *layout) != SettingStatus::Ok ||
      block.SetTyped(DDMID::DRVVersion, kValueUShort, *driver) != SettingStatus::Ok)
    return WriteDefaults(target, printer_name, model);
  if (pub != h.size || priv != h.extra) return WriteDefaults(target, printer_name, model);

  KeepExtension(extension, target);
  if (!RunOneStepFixUps(block, SettingsView::OfBlock(defaults.data(), nullptr), h.layout, printer_name, model))
    return WriteDefaults(target, printer_name, model);
  return kConvertedFromOlder;
}

int ConvertDevmodeToCurrent(std::span<const std::uint8_t> source, void* target, const WCHAR* printer_name,
                            ModelContext* model) {
  if (!target) return kConvertFailed;
  SourceHeader h;
  std::uint32_t size = 0, spec = 0, layout = 0, driver = 0;
  std::u16string name;
  if (!ReadSourceHeader(source, h) || !GetDefaultU32(model, DDMID::Size, size) ||
      !GetDefaultU32(model, DDMID::SpecVersion, spec) || !GetDefaultU32(model, DDMID::DDMVersion, layout) ||
      !GetDefaultU32(model, DDMID::DRVVersion, driver) || !GetDefaultText(model, DDMID::ModelName, name))
    return WriteDefaults(target, printer_name, model);

  if (h.size != size || h.spec != spec || !EqualNoCase(First32(h.model_name), First32(name)) || h.driver > driver)
    return WriteDefaults(target, printer_name, model);

  const std::span<const std::uint8_t> devmode = source.first(h.bytes());
  const std::span<const std::uint8_t> extension = ExtensionBehind(source, h.bytes());
  if (h.driver == driver) {
    // Only a DEVMODE of the current shape is copied; its length is the
    // current one whatever it declared, so that it never claims bytes
    // beyond the 1532 it has.
    if (h.layout != layout || devmode.size() < kDriverDevmodeBytes) return WriteDefaults(target, printer_name, model);
    if (WriteDefaults(target, printer_name, model) != kDefaultsWritten) return kConvertFailed;
    std::memcpy(target, devmode.data(), kDriverDevmodeBytes);
    std::uint32_t extra = 0;
    if (!GetDefaultU32(model, DDMID::DriverExtra, extra) ||
        SettingsView::OfBlock(target, nullptr).SetTyped(DDMID::DriverExtra, kValueUShort, extra) != SettingStatus::Ok)
      return WriteDefaults(target, printer_name, model);
    KeepExtension(extension, target);
    return kCopiedUnchanged;
  }
  if (h.layout >= kDevmodeBaseLayout) return ConvertDevmodeOneStep(devmode, extension, target, printer_name, model);

  std::vector<std::uint8_t> base(kSettingsBlockBytes);
  if (!ConvertOldDevmodeToBase(devmode, h.layout, base.data(), printer_name, model))
    return WriteDefaults(target, printer_name, model);
  const std::span<const std::uint8_t> base_bytes(base);
  return ConvertDevmodeOneStep(base_bytes.first(kDriverDevmodeBytes), base_bytes.subspan(kDriverDevmodeBytes),
                               target, printer_name, model);
}

int ConvertDevModeForPrinter(const WCHAR* printer_name, const DEVMODEW* source, DEVMODEW* target, LONG* size,
                             DWORD mode) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kDevmodeConvertFailed;
  }
  UniquePrinter printer = OpenPrinterByName(printer_name, 0);
  std::u16string name;
  if (!printer || !GetPrinterName(printer.get(), name)) return kDevmodeConvertFailed;
  UniqueModelContext model(OpenModelDatabase(printer.get()));
  if (!model) return kDevmodeConvertFailed;
  if (mode != kConvertDevmodeToCurrent && mode != kConvertDevmodeDriverDefault) return kDevmodeConvertFailed;

  constexpr auto kDevmodeBytes = static_cast<LONG>(kDriverDevmodeBytes);
  if (*size < kDevmodeBytes) {
    *size = kDevmodeBytes;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return kDevmodeBufferTooSmall;
  }
  *size = kDevmodeBytes;
  if (!target || (mode == kConvertDevmodeToCurrent && !source)) return kDevmodeConvertFailed;

  GlobalPtr<std::uint8_t> block = GlobalAllocZeroed<std::uint8_t>(kSettingsBlockBytes);
  if (!block) return kDevmodeConvertFailed;
  int result = kDevmodeConvertFailed;
  if (mode == kConvertDevmodeDriverDefault) {
    // The paper fields follow the forms this printer has.
    std::vector<std::uint8_t> record(kPrinterDataRecordBytes);
    if (!BuildDefaultSettings(model.get(), block.get(), record.data(), name.c_str())) return kDevmodeConvertFailed;
    UniquePrinter second = OpenPrinterByName(name.c_str(), 0);
    if (!second || !UpdatePaperSettings(model.get(), second.get(), block.get(), record.data()))
      return kDevmodeConvertFailed;
    result = kDevmodeDefaultsWritten;
  } else {
    // The source's own header says how long it is; nothing past that is read.
    const std::size_t length = std::size_t{source->dmSize} + source->dmDriverExtra;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(source), length);
    switch (ConvertDevmodeToCurrent(bytes, block.get(), name.c_str(), model.get())) {
      case kConvertedFromOlder: result = kDevmodeConverted; break;
      case kCopiedUnchanged: result = kDevmodeCopied; break;
      case kDefaultsWritten: result = kDevmodeDefaultsWritten; break;
      default: return kDevmodeConvertFailed;
    }
  }
  std::memcpy(target, block.get(), kDriverDevmodeBytes);
  return result;
}

int ConvertSettingsBlockToCurrent(HANDLE printer, const WCHAR* printer_name, void* settings_block) {
  if (!printer || !settings_block) return 0;
  UniqueModelContext model(OpenModelDatabase(printer));
  if (!model) return 0;
  const auto* stored = static_cast<const std::uint8_t*>(settings_block);
  const std::vector<std::uint8_t> source(stored, stored + kSettingsBlockBytes);
  // A block of another model stays as it is: the favourites store tells it
  // by its model name and refuses it or makes the presets again, where the
  // defaults in its place would pass for the user's own settings.
  SourceHeader h;
  std::u16string name;
  if (ReadSourceHeader(source, h) && GetDefaultText(model.get(), DDMID::ModelName, name) &&
      !EqualNoCase(First32(h.model_name), First32(name)))
    return 1;
  return ConvertDevmodeToCurrent(source, settings_block, printer_name, model.get()) >= 0 ? 1 : 0;
}
