// Trust checks and the merge of a caller's DEVMODE into the driver's
// settings.
#include "pclcommon/devmode/devmode_merge.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "base/global_text.h"
#include "drivershared/handles.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_convert.h"
#include "pclcommon/devmode/devmode_sync.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/policy_file.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "vplat/bytes.h"

using vorl::DDMID;

const std::array<MergedDevmodeField, 10> kMergedDevmodeFields = {{
    {DM_ORIENTATION, DDMID::Orientation},
    {DM_SCALE, DDMID::Scale},
    {DM_COPIES, DDMID::Copies},
    {DM_DEFAULTSOURCE, DDMID::DefaultSource},
    {DM_DUPLEX, DDMID::Duplex},
    {DM_TTOPTION, DDMID::TTOption},
    {DM_COLLATE, DDMID::Collate},
    {DM_ICMINTENT, DDMID::ICMIntent},
    {DM_MEDIATYPE, DDMID::MediaType},
    {DM_DITHERTYPE, DDMID::DitherType},
}};

namespace {

// Where the driver's private part of a DEVMODE lies.
constexpr std::size_t kPrivateOffset = kDevmodePublicSize;
constexpr std::size_t kPrivateBytes = kDevmodeDriverExtra;

// dmMediaType and dmDitherType are taken as they are.
constexpr auto kValidatedSettings = [] {
  using enum DDMID;
  return std::array<DDMID, 10>{Copies, DefaultSource, Duplex, Orientation, TTOption,
                               ICMMethod, Color, Scale, Collate, ICMIntent};
}();

// Private settings a job cannot be started with outside their options: a
// caller's value that is none of them gives way to the destination's, as an
// invalid public value does.
constexpr auto kValidatedPrivateSettings = [] {
  using enum DDMID;
  return std::array<DDMID, 2>{PagesPerSheet, OutputPaper};
}();

constexpr DWORD kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
constexpr DWORD kResolutionFields = DM_PRINTQUALITY | DM_YRESOLUTION;

// A paper side of a caller's DEVMODE in tenths of a millimetre; a negative
// or larger one is no size.
std::uint16_t SizeTenths(std::int32_t v) { return v > 0 && v <= 0xFFFF ? static_cast<std::uint16_t>(v) : 0; }

bool IsValidated(DDMID id) {
  return std::find(kValidatedSettings.begin(), kValidatedSettings.end(), id) != kValidatedSettings.end();
}

// 1 when every value is valid, 0 when one is not, -1 when one cannot be read.
int ValidateAll(ModelContext* context, void* devmode, void* record, std::initializer_list<DDMID> ids) {
  for (DDMID id : ids) {
    const int valid = ValidateSettingValue(context, id, devmode, record, kDescriptorValidate);
    if (valid <= 0) return valid;
  }
  return 1;
}

}  // namespace

bool CallerDevmode::Take(const void* devmode, std::size_t bytes) {
  bytes_.fill(0);
  if (!devmode) return false;
  vbytes::ByteReader in(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(devmode), bytes));
  std::uint16_t size = 0, extra = 0;
  if (!in.seek(offsetof(DEVMODEW, dmSize)) || !in.u16(size) || !in.u16(extra)) return false;
  const std::size_t stated = std::size_t{size} + extra;
  if (stated > bytes) return false;
  std::memcpy(bytes_.data(), devmode, std::min(stated, kDriverDevmodeBytes));
  return true;
}

int CheckDevmodeHeader(ModelContext* context, void* devmode, void* record) {
  if (!devmode) return 0;
  return ValidateAll(context, devmode, record,
                     {DDMID::SpecVersion, DDMID::Size, DDMID::DriverExtra, DDMID::DRVVersion, DDMID::ModelName});
}

int CheckQueryPrintValues(const void* devmode, std::size_t bytes) {
  auto copy = std::make_unique<CallerDevmode>();
  if (!copy->Take(devmode, bytes)) return 0;
  return ValidateAll(nullptr, copy->data(), nullptr,
                     {DDMID::SpecVersion, DDMID::Size, DDMID::DriverExtra, DDMID::DRVVersion}) == 1
             ? 1
             : 0;
}

int MergeDevmodeSettings(ModelContext* context, void* destination, const void* source, std::size_t source_bytes,
                         void* record, HANDLE printer, std::uint16_t operation) {
  if (!destination || !record) return 0;
  if (!source) return 1;
  auto copy = std::make_unique<CallerDevmode>();
  if (!copy->Take(source, source_bytes)) return 0;
  const SettingsView src = SettingsView::OfBlock(copy->data(), record);
  const SettingsView dst = SettingsView::OfBlock(destination, record);

  const int header = CheckDevmodeHeader(context, src.devmode_data(), record);
  if (header < 0) return 0;
  const bool own_header = header == 1;
  if (own_header) {
    auto previous = std::make_unique<CallerDevmode>();
    if (!previous->Take(destination, kDriverDevmodeBytes)) return 0;
    std::memcpy(static_cast<std::uint8_t*>(destination) + kPrivateOffset, src.devmode().data() + kPrivateOffset,
                kPrivateBytes);
    const SettingsView before = SettingsView::OfBlock(previous->data(), record);
    for (DDMID id : kValidatedPrivateSettings) {
      const int valid = ValidateSettingValue(context, id, src.devmode_data(), record, operation);
      if (valid < 0) return 0;
      if (valid == 0 && dst.CopyFrom(before, id) != SettingStatus::Ok) return 0;
    }
  }

  const SettingResult<std::uint32_t> source_fields = src.Unsigned(DDMID::Fields);
  const SettingResult<std::uint32_t> destination_fields = dst.Unsigned(DDMID::Fields);
  if (!source_fields || !destination_fields) return 0;
  DWORD fields = *destination_fields;
  DWORD supported = 0;
  if (!GetSupportedDmFields(context, &supported, kDmUsageMerge)) return 0;
  if (own_header) {
    const SettingResult<std::int32_t> scale = src.Int(DDMID::ScaleField);
    if (!scale) return 0;
    if (*scale == 0) supported &= ~DM_SCALE;
  }

  const DWORD given = *source_fields;
  for (const MergedDevmodeField& f : kMergedDevmodeFields) {
    if (!(supported & f.field) || !(given & f.field)) continue;
    if (IsValidated(f.setting)) {
      const int valid = ValidateSettingValue(context, f.setting, src.devmode_data(), record, operation);
      if (valid < 0) return 0;
      if (valid != 1) continue;
    }
    if (dst.CopyFrom(src, f.setting) != SettingStatus::Ok) return 0;
    fields |= f.field;
  }
  if (dst.SetNumber(DDMID::Fields, fields) != SettingStatus::Ok) return 0;

  const int result =
      SyncPublicFields(context, destination, src.devmode_data(), record, printer, supported, given, operation);
  // Only the settings block follows the policy here; the printer's record is
  // not the merge's to change.
  if (context && context->policy) ApplyPolicy(context->policy, destination, nullptr, kPolicyApplyEnforced);
  return result;
}

int SyncPublicFields(ModelContext* context, void* destination, void* source, void* record, HANDLE printer,
                     DWORD supported, DWORD source_fields, std::uint16_t operation) {
  const DWORD shared = supported & source_fields;
  if ((shared & kPaperFields) && !MergePaperFields(context, destination, source, record, printer, source_fields))
    return 0;
  if ((shared & kResolutionFields) && !MergeResolutionFields(context, destination, source, record, operation))
    return 0;
  if (!SyncTrueTypeOption(destination, record, kSyncFromDevmode)) return 0;
  if (!SyncDevmodeColor(destination, record)) return 0;
  if (!SyncScaleField(destination)) return 0;
  if (!CopySettingWhenLinked(destination, record, DMBIN_FORMSOURCE, DDMID::DefaultSource, DDMID::InputTray)) return 0;
  return SyncDevmodeIcmMethod(destination, record);
}

int MergePaperFields(ModelContext* context, void* destination, void* source, void* record, HANDLE printer,
                     DWORD flags) {
  const SettingsView src = SettingsView::OfBlock(source, record);
  const SettingResult<std::int32_t> length = src.Int(DDMID::PaperLength);
  const SettingResult<std::int32_t> width = src.Int(DDMID::PaperWidth);
  const SettingResult<std::uint32_t> paper = src.Unsigned(DDMID::PaperSize);
  const SettingResult<std::u16string_view> name = src.Text(DDMID::FormName);
  const SettingResult<std::int32_t> dimensions_flag = src.Int(DDMID::PaperDimensionFields);
  if (!length || !width || !paper || !name || !dimensions_flag) return 0;

  // The form name as a terminated copy: the field of a caller's DEVMODE need
  // not end in a terminator.
  const std::u16string form_name(*name);
  PaperFormEntry in{static_cast<std::uint16_t>(*paper), SizeTenths(*width), SizeTenths(*length),
                    const_cast<WCHAR*>(form_name.c_str())};
  PaperFormEntry match{};
  const int matched = MatchPaperForm(context, source, record, printer, &in, &match, flags);
  GlobalPtr<WCHAR> match_name(match.name);
  // Forms that cannot be read leave the paper unknown: no fallback stands for it.
  if (matched < 0) return 0;
  // A user-defined size the model cannot take is refused, as the sheet
  // refuses it: the paper stays as it was.
  if (matched == 0 || (match.index == kPaperUserDefined && !FitsCustomPaperRange(context, match.width, match.height))) {
    if (destination) return 1;
    return CopyPrinterPaperFields(context, source, record, printer);
  }

  const SettingsView target = destination ? SettingsView::OfBlock(destination, record) : src;
  if (target.SetNumber(DDMID::PaperLength, match.height) != SettingStatus::Ok ||
      target.SetNumber(DDMID::PaperWidth, match.width) != SettingStatus::Ok ||
      target.SetNumber(DDMID::PaperSize, match.index) != SettingStatus::Ok)
    return 0;
  if (match.name && target.SetText(DDMID::FormName, match.name) != SettingStatus::Ok) return 0;
  const SettingResult<std::uint32_t> source_fields = src.Unsigned(DDMID::Fields);
  const SettingResult<std::uint32_t> target_fields = target.Unsigned(DDMID::Fields);
  if (!source_fields || !target_fields) return 0;
  DWORD fields = *target_fields | (*source_fields & (DM_FORMNAME | DM_PAPERSIZE));
  if (*dimensions_flag != 0) fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  if (match.index == kPaperUserDefined) fields = (fields & ~DM_FORMNAME) | DM_PAPERLENGTH | DM_PAPERWIDTH;
  return target.SetNumber(DDMID::Fields, fields) == SettingStatus::Ok ? 1 : 0;
}

int CopyPrinterPaperFields(ModelContext* /*context*/, void* devmode, void* record, HANDLE printer) {
  GlobalPtr<void> info(GetPrinterInfoAlloc(printer, 2));
  if (!info) return 0;
  const auto* printer_info = static_cast<const PRINTER_INFO_2W*>(info.get());
  if (!printer_info->pDevMode) return 0;
  // The printer's DEVMODE, its own size and at most a SettingsBlock, in a
  // zeroed block so that its settings read safely whatever its size.
  GlobalPtr<void> own(AllocSettingsBlock(kRecordKindSettingsBlock));
  if (!own) return 0;
  const DEVMODEW* dm = printer_info->pDevMode;
  const std::size_t size = std::min<std::size_t>(std::size_t{dm->dmSize} + dm->dmDriverExtra, kSettingsBlockBytes);
  std::memcpy(own.get(), dm, size);
  const SettingsView from = SettingsView::OfBlock(own.get(), record);
  const SettingsView to = SettingsView::OfBlock(devmode, record);
  for (DDMID id : {DDMID::PaperSize, DDMID::PaperLength, DDMID::PaperWidth, DDMID::FormName}) {
    // The printer's form name need not end in a terminator: it is written
    // as read within its field.
    if (id == DDMID::FormName) {
      const SettingResult<std::u16string_view> name = from.Text(id);
      if (!name || to.SetText(id, *name) != SettingStatus::Ok) return 0;
    } else if (to.CopyFrom(from, id) != SettingStatus::Ok) {
      return 0;
    }
  }
  return 1;
}

int MergeResolutionFields(ModelContext* context, void* destination, void* source, void* record,
                          std::uint16_t operation) {
  const SettingsView src = SettingsView::OfBlock(source, record);
  const SettingsView dst = SettingsView::OfBlock(destination, record);
  if (operation == kDescriptorValidate) {
    const SettingResult<SettingValue> pair = src.Read(DDMID::ResolutionPair);
    if (!pair) return 0;
    const int listed = HasModelOptionValue(context, DDMID::ResolutionPair, pair->slot);
    if (listed < 0) return 0;
    if (listed == 0) return 1;
    if (dst.Write(DDMID::ResolutionPair, *pair) != SettingStatus::Ok) return 0;
  } else if (operation == kDescriptorSecondCheck) {
    const SettingResult<std::int32_t> dpi = src.Int(DDMID::PrintQuality);
    if (!dpi) return 0;
    if (*dpi <= 0) return 1;
    if (dst.SetNumber(DDMID::PrintQuality, *dpi) != SettingStatus::Ok ||
        dst.SetNumber(DDMID::YResolution, *dpi) != SettingStatus::Ok)
      return 0;
  } else {
    return 0;
  }
  const SettingResult<std::uint32_t> fields = dst.Unsigned(DDMID::Fields);
  if (!fields) return 0;
  return dst.SetNumber(DDMID::Fields, *fields | kResolutionFields) == SettingStatus::Ok ? 1 : 0;
}

PRINTER_INFO_2W* RefreshPrinterDevMode(HANDLE printer, ModelContext* context, DEVMODEW* buffer, std::int32_t* size,
                                       std::int32_t* converted) {
  if (!printer || !context || !buffer || !size || !converted) return nullptr;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  if (!info) return nullptr;
  // A printer without a DEVMODE of its own starts from the driver's
  // defaults, though nothing of its own was converted.
  const bool own = info->pDevMode != nullptr;
  const int r = ConvertDevModeForPrinter(info->pPrinterName, info->pDevMode, buffer, size,
                                         own ? kConvertDevmodeToCurrent : kConvertDevmodeDriverDefault);
  // A buffer the conversion did not fill is no DEVMODE: the caller would go
  // on with a half-written header.
  if (r != kDevmodeConverted && r != kDevmodeCopied && r != kDevmodeDefaultsWritten) {
    FreeMemoryIfSet(info);
    return nullptr;
  }
  if (own) *converted = 1;
  // The buffer holds the DEVMODE alone; the policy is applied to it in a
  // whole settings block, so that a policy value of the settings extension
  // cannot be written past the caller's buffer.
  GlobalPtr<void> block(AllocSettingsBlock(kRecordKindSettingsBlock));
  if (!block) {
    FreeMemoryIfSet(info);
    return nullptr;
  }
  if (context->policy) {
    std::memcpy(block.get(), buffer, kDriverDevmodeBytes);
    ApplyPolicy(context->policy, block.get(), nullptr, kPolicyApplyEnforced);
    std::memcpy(buffer, block.get(), kDriverDevmodeBytes);
  }
  info->pDevMode = buffer;
  return info;
}
