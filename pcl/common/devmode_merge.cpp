// Trust checks and the merge of a caller's DEVMODE into the driver's
// settings.
#include "devmode_merge.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "chunked_printer_data.h"
#include "default_settings.h"
#include "devmode_sync.h"
#include "devmode_convert.h"
#include "devmode_values.h"
#include "global_text.h"
#include "model_context.h"
#include "papers_forms.h"
#include "policy_file.h"
#include "vplat/bytes.h"

using vorl::DDMID;

// Settings that one DEVMODE flag covers and that can be copied one by one. Paper and resolution
// are absent because their fields depend on each other; MergePaperFields and MergeResolutionFields
// handle them.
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

// One of these flags is enough to start the group's merge, which then handles the related fields
// together.
constexpr DWORD kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
constexpr DWORD kResolutionFields = DM_PRINTQUALITY | DM_YRESOLUTION;

bool IsValidated(DDMID id) {
  return std::find(kValidatedSettings.begin(), kValidatedSettings.end(), id) != kValidatedSettings.end();
}

// Stops at the first setting that fails validation.
bool ValidateAll(ModelContext* context, void* devmode, void* record, std::initializer_list<DDMID> ids) {
  for (DDMID id : ids)
    if (!ValidateSettingValue(context, id, devmode, record, kDescriptorValidate)) return false;
  return true;
}

// Lets unique_ptr release global memory blocks on each early return.
struct FreeGlobal {
  void operator()(void* p) const { FreeMemoryIfSet(p); }
};

}  // namespace

// Takes a bounded copy, so later reads can't run past the caller's memory. The sizes stated in the
// DEVMODE must fit in `bytes`: with dmSize 220 and dmDriverExtra 1000, at least 1220 bytes are
// needed. A shorter DEVMODE leaves the rest of the copy zero, and one longer than the driver's is
// cut.
bool CallerDevmode::Take(const void* devmode, std::size_t bytes) {
  // Clearing comes before the checks, so a refused DEVMODE leaves zeros rather than the contents
  // of an earlier call.
  bytes_.fill(0);
  if (!devmode) return false;
  vbytes::ByteReader in(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(devmode), bytes));
  std::uint16_t size = 0, extra = 0;
  // dmDriverExtra directly follows dmSize, so one seek serves both reads.
  if (!in.seek(offsetof(DEVMODEW, dmSize)) || !in.u16(size) || !in.u16(extra)) return false;
  const std::size_t stated = std::size_t{size} + extra;
  if (stated > bytes) return false;
  std::memcpy(bytes_.data(), devmode, std::min(stated, kDriverDevmodeBytes));
  return true;
}

// Decides whether the private part may be read as this driver's own. The model name is among the
// checks, so a DEVMODE made for another model can fail here even when its sizes and versions fit.
int CheckDevmodeHeader(ModelContext* context, void* devmode, void* record) {
  if (!devmode) return 0;
  return ValidateAll(context, devmode, record,
                     {DDMID::SpecVersion, DDMID::Size, DDMID::DriverExtra, DDMID::DRVVersion, DDMID::ModelName})
             ? 1
             : 0;
}

// Checks a copy of full driver size, because the caller's block may be shorter than the fields
// being validated. There is no model context here, and the model name is left out.
int CheckQueryPrintValues(const void* devmode, std::size_t bytes) {
  auto copy = std::make_unique<CallerDevmode>();
  if (!copy->Take(devmode, bytes)) return 0;
  return ValidateAll(nullptr, copy->data(), nullptr,
                     {DDMID::SpecVersion, DDMID::Size, DDMID::DriverExtra, DDMID::DRVVersion})
             ? 1
             : 0;
}

// Returns 1 without a change when there is no source. The destination is edited in place, so a 0
// from a later step can leave it partly merged.
int MergeDevmodeSettings(ModelContext* context, void* destination, const void* source, std::size_t source_bytes,
                         void* record, HANDLE printer, std::uint16_t operation) {
  if (!destination || !record) return 0;
  if (!source) return 1;
  auto copy = std::make_unique<CallerDevmode>();
  if (!copy->Take(source, source_bytes)) return 0;
  void* src = copy->data();

  // With a foreign header the merge still goes on, but only from the public fields; the
  // destination keeps its own private part.
  const bool own_header = CheckDevmodeHeader(context, src, record) == 1;
  if (own_header)
    std::memcpy(static_cast<std::uint8_t*>(destination) + kPrivateOffset,
                static_cast<const std::uint8_t*>(src) + kPrivateOffset, kPrivateBytes);

  std::int32_t source_fields = 0, fields = 0;
  if (!ReadSettingInt(DDMID::Fields, src, record, source_fields)) return 0;
  if (!ReadSettingInt(DDMID::Fields, destination, record, fields)) return 0;
  DWORD supported = 0;
  if (!GetSupportedDmFields(context, &supported, kDmUsageMerge)) return 0;
  if (own_header) {
    std::int32_t scale = 0;
    if (!ReadSettingInt(DDMID::ScaleField, src, record, scale)) return 0;
    // A ScaleField of 0 in the driver's own DEVMODE takes scaling out of the merge, even if the
    // source sets DM_SCALE.
    if (scale == 0) supported &= ~DM_SCALE;
  }

  const DWORD given = static_cast<DWORD>(source_fields);
  for (const MergedDevmodeField& f : kMergedDevmodeFields) {
    // A field moves only if this model supports it and the source declares it valid.
    if (!(supported & f.field) || !(given & f.field)) continue;
    // A value that fails validation is skipped, not treated as an error: the destination keeps its
    // value and gains no flag for it. A failed read or write, by contrast, ends the merge.
    if (IsValidated(f.setting) && ValidateSettingValue(context, f.setting, src, record, operation) != 1) continue;
    SettingRead value;
    if (!ReadSetting(f.setting, src, record, value)) return 0;
    if (!WriteSettingRead(f.setting, destination, record, value)) return 0;
    // Flags are only added here. A destination with DM_ORIENTATION (0x1) that takes over the
    // copies (0x100) ends with 0x101.
    fields = static_cast<std::int32_t>(static_cast<DWORD>(fields) | f.field);
  }
  // This must come before SyncPublicFields: the paper and resolution merges read the destination's
  // Fields again and add their own flags, which a later write would lose.
  if (!WriteSettingInt(DDMID::Fields, destination, record, fields)) return 0;

  // The policy below is applied whatever this returns, and after it, so that enforced values
  // override merged ones.
  const int result = SyncPublicFields(context, destination, src, record, printer, supported, given, operation);
  // Only the settings block follows the policy here; the printer's record is
  // not the merge's to change.
  if (context && context->policy) ApplyPolicy(context->policy, destination, nullptr, kPolicyApplyEnforced);
  return result;
}

// Settles the fields that depend on one another once the single ones are merged. The first step to
// fail ends the sequence with 0, so the later ones don't run.
int SyncPublicFields(ModelContext* context, void* destination, void* source, void* record, HANDLE printer,
                     DWORD supported, DWORD source_fields, std::uint16_t operation) {
  const DWORD shared = supported & source_fields;
  if ((shared & kPaperFields) && !MergePaperFields(context, destination, source, record, printer, source_fields))
    return 0;
  if ((shared & kResolutionFields) && !MergeResolutionFields(context, destination, source, record, operation))
    return 0;
  // From here on the steps run whatever flags the source set, because they work on the destination
  // as it now stands.
  if (!SyncTrueTypeOption(destination, record, kSyncFromDevmode)) return 0;
  if (!SyncDevmodeColor(destination, record)) return 0;
  if (!SyncScaleField(destination)) return 0;
  if (!CopySettingWhenLinked(destination, record, DMBIN_FORMSOURCE, DDMID::DefaultSource, DDMID::InputTray)) return 0;
  return SyncDevmodeIcmMethod(destination, record);
}

// Finds the form that fits the source's paper fields and writes its number, size and name
// together, so they agree. A null destination means the source itself is to be corrected.
int MergePaperFields(ModelContext* context, void* destination, void* source, void* record, HANDLE printer,
                     DWORD flags) {
  SettingRead length, width, paper, dimensions_flag;
  WCHAR* name = nullptr;
  std::uint16_t name_type = 0;
  std::int32_t name_size = 0;
  if (!ReadSetting(DDMID::PaperLength, source, record, length) ||
      !ReadSetting(DDMID::PaperWidth, source, record, width) || !ReadSetting(DDMID::PaperSize, source, record, paper) ||
      GetSettingValue(DDMID::FormName, source, record, &name_type, &name_size, &name) != kPclOk ||
      !ReadSetting(DDMID::PaperDimensionFields, source, record, dimensions_flag))
    return 0;

  // The form name as a terminated copy: the field of a caller's DEVMODE need
  // not end in a terminator.
  const std::u16string form_name(SettingTextView(name, name_size));
  // The entry takes the width before the length. Its name points into form_name, which therefore
  // has to live until the match is done.
  PaperFormEntry in{TypedValueToShort(paper.type, paper.slot), TypedValueToShort(width.type, width.slot),
                    TypedValueToShort(length.type, length.slot), const_cast<WCHAR*>(form_name.c_str())};
  PaperFormEntry match{};
  // Without a match a destination keeps its paper and the call succeeds. When the source is being
  // corrected, it takes the printer's own paper instead.
  if (!MatchPaperForm(context, source, record, printer, &in, &match, flags)) {
    if (destination) return 1;
    return CopyPrinterPaperFields(context, source, record, printer);
  }
  // The matched name is a block of its own; from here it is freed on every way out.
  std::unique_ptr<WCHAR, FreeGlobal> match_name(match.name);

  void* target = destination ? destination : source;
  if (!WriteSettingInt(DDMID::PaperLength, target, record, match.height) ||
      !WriteSettingInt(DDMID::PaperWidth, target, record, match.width) ||
      !WriteSettingInt(DDMID::PaperSize, target, record, match.index))
    return 0;
  // A match without a name leaves the target's FormName untouched.
  if (match.name) {
    const WCHAR* text = match.name;
    if (!WriteSettingValue(DDMID::FormName, target, record, -1, kValueText, &text)) return 0;
  }
  std::int32_t source_fields = 0, target_fields = 0;
  if (!ReadSettingInt(DDMID::Fields, source, record, source_fields) ||
      !ReadSettingInt(DDMID::Fields, target, record, target_fields))
    return 0;
  // The source passes on only its form name and paper size flags. A target with 0x1 and a source
  // with DM_PAPERSIZE (0x2) and DM_FORMNAME (0x10000) give 0x10003.
  DWORD fields = static_cast<DWORD>(target_fields) | (static_cast<DWORD>(source_fields) & (DM_FORMNAME | DM_PAPERSIZE));
  if (dimensions_flag.Int() != 0) fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  // A user-defined size is described by its dimensions, so the name flag goes and both dimension
  // flags are set. The 0x10003 above becomes 0xF.
  if (match.index == kPaperUserDefined) fields = (fields & ~DM_FORMNAME) | DM_PAPERLENGTH | DM_PAPERWIDTH;
  return WriteSettingInt(DDMID::Fields, target, record, static_cast<std::int32_t>(fields)) ? 1 : 0;
}

// Takes the four paper fields from the DEVMODE in the printer's level 2 information. It fails if
// the printer has none, and a failure midway leaves the earlier fields written.
int CopyPrinterPaperFields(ModelContext* /*context*/, void* devmode, void* record, HANDLE printer) {
  std::unique_ptr<void, FreeGlobal> info(GetPrinterInfoAlloc(printer, 2));
  if (!info) return 0;
  const auto* printer_info = static_cast<const PRINTER_INFO_2W*>(info.get());
  if (!printer_info->pDevMode) return 0;
  // The printer's DEVMODE, its own size and at most a SettingsBlock, in a
  // zeroed block so that its settings read safely whatever its size.
  std::unique_ptr<void, FreeGlobal> own(AllocSettingsBlock(kRecordKindSettingsBlock));
  if (!own) return 0;
  const DEVMODEW* dm = printer_info->pDevMode;
  // The two 16-bit sizes are added as size_t, and the sum is capped so the copy can't overrun the
  // block.
  const std::size_t size = std::min<std::size_t>(std::size_t{dm->dmSize} + dm->dmDriverExtra, kSettingsBlockBytes);
  std::memcpy(own.get(), dm, size);
  for (DDMID id : {DDMID::PaperSize, DDMID::PaperLength, DDMID::PaperWidth, DDMID::FormName}) {
    SettingRead value;
    if (!ReadSetting(id, own.get(), record, value)) return 0;
    // The slot of a text holds a pointer to the field, not the text. The field may lack a
    // terminator, so it is copied into a string that has one before it is written.
    if (id == DDMID::FormName) {
      WCHAR* text = nullptr;
      std::memcpy(&text, value.slot, sizeof text);
      const std::u16string copy(SettingTextView(text, value.size));
      const WCHAR* p = copy.c_str();
      if (!WriteSettingValue(id, devmode, record, -1, kValueText, &p)) return 0;
    } else if (!WriteSettingRead(id, devmode, record, value)) {
      return 0;
    }
  }
  return 1;
}

// The operation selects which source field counts: the resolution pair for kDescriptorValidate,
// the print quality for kDescriptorSecondCheck.
int MergeResolutionFields(ModelContext* context, void* destination, void* source, void* record,
                          std::uint16_t operation) {
  if (operation == kDescriptorValidate) {
    SettingRead pair;
    if (!ReadSetting(DDMID::ResolutionPair, source, record, pair)) return 0;
    // A resolution the model does not offer is passed over with success; neither the destination's
    // values nor its flags change.
    if (!HasModelOptionValue(context, DDMID::ResolutionPair, pair.slot)) return 1;
    if (!WriteSettingRead(DDMID::ResolutionPair, destination, record, pair)) return 0;
  } else if (operation == kDescriptorSecondCheck) {
    SettingRead quality;
    if (!ReadSetting(DDMID::PrintQuality, source, record, quality)) return 0;
    const std::int32_t dpi = quality.Int();
    // Zero and negative qualities carry no dots per inch; DMRES_HIGH, for instance, is -4. They
    // are ignored without an error. A positive value such as 600 goes into both PrintQuality and
    // YResolution, and the source's own YResolution is not used.
    if (dpi <= 0) return 1;
    if (!WriteSettingInt(DDMID::PrintQuality, destination, record, dpi) ||
        !WriteSettingInt(DDMID::YResolution, destination, record, dpi))
      return 0;
  } else {
    // Any other operation counts as a failure, which makes SyncPublicFields return 0 too.
    return 0;
  }
  // Reached only after a resolution was written, so both flags are set together and describe
  // values that are really there.
  std::int32_t fields = 0;
  if (!ReadSettingInt(DDMID::Fields, destination, record, fields)) return 0;
  return WriteSettingInt(DDMID::Fields, destination, record,
                         static_cast<std::int32_t>(static_cast<DWORD>(fields) | kResolutionFields))
             ? 1
             : 0;
}

// The caller owns the returned block. After a conversion its pDevMode points at `buffer`, so the
// buffer has to outlive it. `converted` is set to 1 but never cleared here, so the caller must
// give it a starting value. With any other conversion result the information comes back with the
// printer's DEVMODE still in it.
PRINTER_INFO_2W* RefreshPrinterDevMode(HANDLE printer, ModelContext* context, DEVMODEW* buffer, std::int32_t* size,
                                       std::int32_t* converted) {
  if (!printer || !context || !buffer || !size || !converted) return nullptr;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  if (!info) return nullptr;
  const int r = ConvertDevModeForPrinter(info->pPrinterName, info->pDevMode, buffer, size, kConvertDevmodeToCurrent);
  if (r == kDevmodeConverted || r == kDevmodeCopied || r == kDevmodeDefaultsWritten) {
    *converted = 1;
    // The buffer holds the DEVMODE alone; the policy is applied to it in a
    // whole settings block, so that a policy value of the settings extension
    // cannot be written past the caller's buffer.
    std::unique_ptr<void, FreeGlobal> block(AllocSettingsBlock(kRecordKindSettingsBlock));
    if (!block) {
      FreeMemoryIfSet(info);
      return nullptr;
    }
    if (context->policy) {
      // Exactly kDriverDevmodeBytes go in and come back, so with a policy present the caller's
      // buffer must be at least that large.
      std::memcpy(block.get(), buffer, kDriverDevmodeBytes);
      ApplyPolicy(context->policy, block.get(), nullptr, kPolicyApplyEnforced);
      std::memcpy(buffer, block.get(), kDriverDevmodeBytes);
    }
    info->pDevMode = buffer;
  }
  return info;
}
