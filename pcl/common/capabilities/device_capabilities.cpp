// The capability table, its dispatcher and the handlers behind it.
#include "pclcommon/capabilities/device_capabilities.h"

#include <algorithm>
#include <cstring>

#include "base/global_text.h"
#include "drivershared/handles.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

using K = ModelRecordKind;

// Handlers that work through the printer's own settings ask for all three parts at once. When the
// job DEVMODE could not be built, papers, bins and extents therefore answer kCapsError, while the
// resolutions, which need only the open model, can still be listed.
constexpr std::uint16_t kAllBlocks = kCapsModelOpen | kCapsSettingsBuilt | kCapsRecordRead;

// Fallbacks while the job DEVMODE is not built.
constexpr std::int32_t kFallbackSpecVersion = 1280;
constexpr std::int32_t kFallbackDriverVersion = 4112;
constexpr std::int32_t kFallbackSize = 220;
// The two size fallbacks have to add up to the whole driver DEVMODE. The assertion below ties that
// total to 220 + 1312 = 1532 bytes, so a change to kDriverDevmodeBytes stops the build here
// instead of giving callers a wrong size.
constexpr std::int32_t kFallbackDriverExtra = static_cast<std::int32_t>(kDriverDevmodeBytes) - 220;
static_assert(kFallbackDriverExtra == 1312);
constexpr std::int32_t kFallbackCopies = 999;

// The public fields the driver supports when there is nothing to ask.
constexpr DWORD kFallbackFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE |
                                  DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION |
                                  DM_COLLATE | DM_FORMNAME;
// The low byte 0x13 is orientation (1), paper size (2) and scale (0x10). Paper length (4) and
// paper width (8) are not claimed. The assertion catches an accidental change to the mask.
static_assert(kFallbackFields == 0x1FF13);

constexpr std::int32_t kTrueTypeAnswer = DCTT_DOWNLOAD | DCTT_SUBDEV;
static_assert(kTrueTypeAnswer == 6);
constexpr std::int32_t kOrientationAngle = 90;

// Header items.
constexpr std::uint8_t kColorItem = model_item::kColor;
constexpr std::uint8_t kPrintRateItem = 16;

// All the needed bits must be set. A plain `flags & needed` would also accept a caller that has
// only one of several required parts.
bool Has(std::uint16_t flags, std::uint16_t needed) { return (flags & needed) == needed; }

// The job's SettingsBlock and the printer's record as the handlers get them.
SettingsView JobSettings(void* settings, void* record) { return SettingsView::OfBlock(settings, record); }

// Output writers: the caller's buffer has no alignment promise.
void PutWord(void* output, std::size_t i, std::uint16_t v) {
  // `i` counts words, not bytes: element 3 starts at byte 6.
  vbytes::store_u16(static_cast<std::uint8_t*>(output) + i * 2, v);
}
void PutLong(void* output, std::size_t i, std::int32_t v) {
  // `i` counts longs, so a list of pairs passes 2 * n and 2 * n + 1: entry 3 takes longs 6 and 7,
  // which are bytes 24 to 31.
  vbytes::store_u32(static_cast<std::uint8_t*>(output) + i * 4, static_cast<std::uint32_t>(v));
}
// A name into slot i of `chars` characters: at most `copied` characters, the
// rest of the slot zero.
void PutName(void* output, std::size_t i, std::size_t chars, std::size_t copied, std::u16string_view name) {
  // Slots have a fixed width whatever the length of the names: with 64 characters each, slot 2
  // starts at byte 256.
  auto* slot = static_cast<std::uint8_t*>(output) + i * chars * sizeof(WCHAR);
  std::memset(slot, 0, chars * sizeof(WCHAR));
  // Limiting by `chars` as well keeps a too large `copied` from running into the next slot. When
  // `copied` equals `chars`, a name that fills the slot has no terminator; a caller that needs one
  // passes chars - 1, as the bin names do.
  const std::size_t n = std::min({name.size(), copied, chars});
  for (std::size_t k = 0; k < n; ++k) vbytes::store_u16(slot + k * 2, name[k]);
}

// ---------------------------------------------------------------- handlers

// DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES.
std::int32_t PaperListCapability(HANDLE printer, WORD capability, void* output, std::uint16_t flags,
                                 void* settings, void* record, ModelContext* context) {
  if (!Has(flags, kAllBlocks)) return kCapsError;
  // The first pass, without a buffer, only counts the options and does not touch the forms. The
  // same number then sizes the list for the second pass.
  const std::int32_t count = BuildPaperList(printer, settings, record, context, nullptr);
  // BuildPaperList returns 0 both for a failure and for a model without papers, so both become an
  // error here.
  if (count <= 0) return kCapsError;
  if (!output) return count;
  GlobalPtr<PaperListEntry> list =
      GlobalAllocZeroed<PaperListEntry>(static_cast<SIZE_T>(count) * sizeof(PaperListEntry));
  // The entries go into a private list first. If one paper fails, the second pass returns 0, which
  // differs from `count`, and the caller's buffer has not been written at all.
  if (!list || BuildPaperList(printer, settings, record, context, list.get()) != count) return kCapsError;
  for (std::int32_t i = 0; i < count; ++i) {
    const PaperListEntry& e = list.get()[i];
    const auto n = static_cast<std::size_t>(i);
    switch (capability) {
      case DC_PAPERS:
        // The id is 0 for a paper that has no matching form; its entry stays in the list so that
        // ids, sizes and names keep the same positions across the three capabilities.
        PutWord(output, n, e.paper_id);
        break;
      case DC_PAPERSIZE:
        PutLong(output, 2 * n, e.width);
        PutLong(output, 2 * n + 1, e.height);
        break;
      // Names are the default case, so another capability routed to this handler would need a case
      // of its own before this one.
      default:
        PutName(output, n, kPaperNameChars, kPaperNameChars, TextView(e.name));
        break;
    }
  }
  return count;
}

// DC_BINS, DC_BINNAMES.
std::int32_t BinListCapability(HANDLE printer, WORD capability, void* output, std::uint16_t flags, void* settings,
                               void* record, ModelContext* context) {
  if (!Has(flags, kAllBlocks)) return kCapsError;
  DWORD count = 0;
  BinListEntry* raw = nullptr;
  // The list is built even when only the count is wanted, because the number of bins depends on
  // which sources the constraint rules let through. If they refuse every source the call still
  // succeeds, with a count of 0 and a null list.
  if (!BuildBinList(printer, context, settings, record, &count, &raw)) return kCapsError;
  const GlobalPtr<BinListEntry> bins(raw);
  if (output) {
    for (DWORD i = 0; i < count; ++i) {
      const BinListEntry& b = bins.get()[i];
      // Values and names come from the same filtered list, so with unchanged settings entry i of
      // one answer belongs to entry i of the other.
      if (capability == DC_BINS)
        PutWord(output, i, b.value);
      else
        PutName(output, i, kBinNameChars, kBinNameChars - 1, TextView(b.name));
    }
  }
  return static_cast<std::int32_t>(count);
}

// DC_ENUMRESOLUTIONS.
std::int32_t ResolutionCapability(HANDLE, WORD, void* output, std::uint16_t flags, void*, void*,
                                  ModelContext* context) {
  if (!Has(flags, kCapsModelOpen)) return kCapsError;
  const std::int32_t count = BuildResolutionList(context, nullptr);
  if (count <= 0) return kCapsError;
  if (!output) return count;
  GlobalPtr<ResolutionPair> pairs =
      GlobalAllocZeroed<ResolutionPair>(static_cast<SIZE_T>(count) * sizeof(ResolutionPair));
  // As with the papers, a second pass that fails part way returns 0 and the caller's buffer stays
  // untouched.
  if (!pairs || BuildResolutionList(context, pairs.get()) != count) return kCapsError;
  for (std::int32_t i = 0; i < count; ++i) {
    // Each pair becomes two longs, the low half of the model's value first: 0x04B00258 is written
    // as 600, then 1200.
    PutLong(output, 2 * static_cast<std::size_t>(i), pairs.get()[i].low);
    PutLong(output, 2 * static_cast<std::size_t>(i) + 1, pairs.get()[i].high);
  }
  return count;
}

std::int32_t TrueTypeCapability(HANDLE, WORD, void*, std::uint16_t, void*, void*, ModelContext*) {
  return kTrueTypeAnswer;
}

// The low 16 bits of a DEVMODE header setting when the DEVMODE was built,
// else the driver's own value. A failed read is an error, not the fallback.
std::int32_t HeaderSetting(DDMID id, std::int32_t fallback, std::uint16_t flags, void* settings,
                           void* record) {
  // The fallback is only for a DEVMODE that was never built.
  if (!Has(flags, kCapsSettingsBuilt)) return fallback;
  const SettingResult<std::uint32_t> v = JobSettings(settings, record).Unsigned(id);
  if (!v) return kCapsError;
  // The mask keeps the answer between 0 and 65535; a stored 0x00010500 would be returned as
  // 0x0500, that is 1280.
  return static_cast<std::int32_t>(*v & 0xFFFF);
}

std::int32_t SpecVersionCapability(HANDLE, WORD, void*, std::uint16_t flags, void* settings, void* record,
                                   ModelContext*) {
  return HeaderSetting(DDMID::SpecVersion, kFallbackSpecVersion, flags, settings, record);
}

std::int32_t DriverVersionCapability(HANDLE, WORD, void*, std::uint16_t flags, void* settings, void* record,
                                     ModelContext*) {
  return HeaderSetting(DDMID::DRVVersion, kFallbackDriverVersion, flags, settings, record);
}

std::int32_t SizeCapability(HANDLE, WORD, void*, std::uint16_t flags, void* settings, void* record,
                            ModelContext*) {
  return HeaderSetting(DDMID::Size, kFallbackSize, flags, settings, record);
}

std::int32_t ExtraCapability(HANDLE, WORD, void*, std::uint16_t flags, void* settings, void* record,
                             ModelContext*) {
  return HeaderSetting(DDMID::DriverExtra, kFallbackDriverExtra, flags, settings, record);
}

// DC_FIELDS: the job DEVMODE's fields, else what the driver supports.
std::int32_t FieldsCapability(HANDLE, WORD, void*, std::uint16_t flags, void* settings, void* record,
                              ModelContext* context) {
  if (Has(flags, kCapsSettingsBuilt)) {
    const SettingResult<std::uint32_t> fields = JobSettings(settings, record).Unsigned(DDMID::Fields);
    if (!fields) return kCapsError;
    // All 32 bits are returned here, unlike in HeaderSetting: DM_FORMNAME is 0x10000 and would be
    // lost in a 16-bit answer.
    return static_cast<std::int32_t>(*fields);
  }
  // Without a built DEVMODE the open model is asked for its supported fields, and the fixed mask
  // serves only when there is no model either.
  if (!Has(flags, kCapsModelOpen)) return static_cast<std::int32_t>(kFallbackFields);
  DWORD mask = 0;
  if (!GetSupportedDmFields(context, &mask, kDmUsageMerge)) return kCapsError;
  return static_cast<std::int32_t>(mask);
}

std::int32_t CopiesCapability(HANDLE, WORD, void*, std::uint16_t flags, void*, void*, ModelContext* context) {
  if (!Has(flags, kCapsModelOpen)) return kFallbackCopies;
  return GetModelCopiesLimit(context);
}

std::int32_t DuplexCapability(HANDLE, WORD, void*, std::uint16_t flags, void* settings, void* record,
                              ModelContext*) {
  if (!Has(flags, kCapsSettingsBuilt | kCapsRecordRead)) return kCapsError;
  const SettingResult<std::uint32_t> unit = JobSettings(settings, record).Unsigned(DDMID::DuplexUnit);
  if (!unit) return kCapsError;
  // Any nonzero unit setting counts as a duplexer, so the answer is reduced to 1 or 0.
  return *unit != 0 ? 1 : 0;
}

std::int32_t OrientationCapability(HANDLE, WORD, void*, std::uint16_t, void*, void*, ModelContext*) {
  return kOrientationAngle;
}

// DC_FILEDEPENDENCIES: an empty list.
std::int32_t FileDependenciesCapability(HANDLE, WORD, void* output, std::uint16_t, void*, void*, ModelContext*) {
  // Only a terminating zero word is written, so a caller that passes a buffer must provide two
  // bytes even though the returned count is 0.
  if (output) PutWord(output, 0, 0);
  return 0;
}

// DC_MINEXTENT, DC_MAXEXTENT: width and height apart, packed as a POINTS.
std::int32_t ExtentCapability(HANDLE printer, WORD capability, void*, std::uint16_t flags, void* settings,
                              void* record, ModelContext* context) {
  if (!Has(flags, kAllBlocks)) return kCapsError;
  const std::int32_t count = BuildPaperList(printer, settings, record, context, nullptr);
  if (count <= 0) return kCapsError;
  GlobalPtr<PaperListEntry> list =
      GlobalAllocZeroed<PaperListEntry>(static_cast<SIZE_T>(count) * sizeof(PaperListEntry));
  if (!list || BuildPaperList(printer, settings, record, context, list.get()) != count) return kCapsError;
  const bool smallest = capability == DC_MINEXTENT;
  // Entry 0 exists because a count of 0 has already returned, so it can start the comparison and
  // the loop begins at 1.
  std::int32_t width = list.get()[0].width;
  std::int32_t height = list.get()[0].height;
  for (std::int32_t i = 1; i < count; ++i) {
    const PaperListEntry& e = list.get()[i];
    // Width and height are compared independently, so the result need not be a real paper: 2100 x
    // 2970 and 2159 x 2794 give a maximum of 2159 x 2970.
    width = smallest ? std::min(width, e.width) : std::max(width, e.width);
    height = smallest ? std::min(height, e.height) : std::max(height, e.height);
  }
  // The width goes into the low word and the height into the high word: 2100 x 2970 becomes
  // 0x0B9A0834. Without the mask, a width above 16 bits would change the height.
  const std::uint32_t packed = (static_cast<std::uint32_t>(height) & 0xFFFF) << 16 |
                               (static_cast<std::uint32_t>(width) & 0xFFFF);
  return static_cast<std::int32_t>(packed);
}

// DC_COLORDEVICE: header item 5, 1 a monochrome device, 2 or 18 a colour one.
std::int32_t ColorDeviceCapability(HANDLE, WORD, void*, std::uint16_t flags, void*, void*,
                                   ModelContext* context) {
  if (!Has(flags, kCapsModelOpen) || !context || !context->model) return kCapsError;
  std::uint8_t item = 0;
  if (ReadModelHeaderItem(context->model, kColorItem, 1, 0, &item) != kPclOk) return kCapsError;
  switch (item) {
    case 1:
      return 0;
    case 2:
    case 18:
      return 1;
    // An unknown value is reported as an error rather than taken for a monochrome device.
    default:
      return kCapsError;
  }
}

// DC_MEDIAREADY: the display names of the paper options, straight from the
// file.
std::int32_t MediaReadyCapability(HANDLE, WORD, void* output, std::uint16_t flags, void*, void*,
                                  ModelContext* context) {
  if (!Has(flags, kCapsModelOpen) || !context || !context->model || !context->base) return kCapsError;
  std::uint8_t kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  ModelRecordPtr feature;
  std::uint16_t error = 0;
  if (!GetFeatureInfo(context, DDMID::PaperSize, kind, count, name, feature, &error)) return kCapsError;
  if (!output) return count;
  for (std::uint16_t i = 1; i <= count; ++i) {
    ModelText text;
    // The model counts options from 1 and the output slots from 0, hence `i` here and `i - 1`
    // below. Names go directly into the caller's buffer, so after an error the earlier slots are
    // already filled.
    if (ReadModelRecordName(context->model, context->base, K::kSettingFeature, vorl::to_u16(DDMID::PaperSize), i,
                            text) != kPclOk)
      return kCapsError;
    PutName(output, i - 1u, kPaperNameChars, kPaperNameChars, text.view());
  }
  return count;
}

// DC_PRINTRATE, DC_PRINTRATEPPM, DC_PRINTRATEUNIT.
std::int32_t PrintRateCapability(HANDLE, WORD capability, void*, std::uint16_t flags, void*, void*,
                                 ModelContext* context) {
  // The unit is a constant and is answered before the model check, so it is available even when no
  // model could be opened.
  if (capability == DC_PRINTRATEUNIT) return static_cast<std::int32_t>(PRINTRATEUNIT_PPM);
  if (!Has(flags, kCapsModelOpen) || !context || !context->model) return kCapsError;
  std::uint16_t rate = 0;
  if (ReadModelHeaderItem(context->model, kPrintRateItem, 2, 0, &rate) != kPclOk) return kCapsError;
  return rate;
}

// DC_STAPLE: the stapler is installed and its function switched on.
std::int32_t StapleCapability(HANDLE, WORD, void*, std::uint16_t flags, void* settings, void* record,
                              ModelContext*) {
  if (!Has(flags, kCapsModelOpen | kCapsRecordRead)) return kCapsError;
  const SettingResult<std::uint32_t> stapler = JobSettings(settings, record).Unsigned(DDMID::Stapler);
  if (!stapler) return kCapsError;
  const SettingResult<std::uint32_t> function = JobSettings(settings, record).Unsigned(DDMID::StapleFunction);
  if (!function) return kCapsError;
  // The stapler is compared in full, but only the low 16 bits of the function count: 0x00010001
  // still reads as switched on.
  return *stapler == 1 && (*function & 0xFFFF) == 1 ? 1 : 0;
}

std::int32_t CollateCapability(HANDLE, WORD, void*, std::uint16_t, void*, void*, ModelContext*) {
  // Older systems get the error value rather than 0, the same answer as for a capability that is
  // not in the table.
  return IsWindowsXpOrLater() ? 1 : kCapsError;
}

}  // namespace

// The extra row is the end mark, recognised by its null handler. A new capability needs its row
// before that mark and a higher kDeviceCapabilityCount, otherwise the initialiser does not fit the
// array.
const std::array<DeviceCapabilityRow, kDeviceCapabilityCount + 1> kDeviceCapabilityTable = {{
    {DC_PAPERNAMES, &PaperListCapability},
    {DC_PAPERSIZE, &PaperListCapability},
    {DC_PAPERS, &PaperListCapability},
    {DC_BINS, &BinListCapability},
    {DC_BINNAMES, &BinListCapability},
    {DC_ENUMRESOLUTIONS, &ResolutionCapability},
    {DC_TRUETYPE, &TrueTypeCapability},
    {DC_VERSION, &SpecVersionCapability},
    {DC_DRIVER, &DriverVersionCapability},
    {DC_SIZE, &SizeCapability},
    {DC_EXTRA, &ExtraCapability},
    {DC_FIELDS, &FieldsCapability},
    {DC_COPIES, &CopiesCapability},
    {DC_DUPLEX, &DuplexCapability},
    {DC_ORIENTATION, &OrientationCapability},
    {DC_FILEDEPENDENCIES, &FileDependenciesCapability},
    {DC_MINEXTENT, &ExtentCapability},
    {DC_MAXEXTENT, &ExtentCapability},
    {DC_COLORDEVICE, &ColorDeviceCapability},
    {DC_MEDIAREADY, &MediaReadyCapability},
    {DC_PRINTRATE, &PrintRateCapability},
    {DC_PRINTRATEPPM, &PrintRateCapability},
    {DC_PRINTRATEUNIT, &PrintRateCapability},
    {DC_STAPLE, &StapleCapability},
    {DC_COLLATE, &CollateCapability},
    {0, nullptr},
}};

// Looks the capability up row by row and passes the arguments on unchanged. The blocks and the
// context can be null, so each handler has to check `flags` before it reads from them.
std::int32_t DispatchDeviceCapability(HANDLE printer, WORD capability, void* output, std::uint16_t flags,
                                      void* settings, void* record, ModelContext* context) {
  for (const DeviceCapabilityRow& row : kDeviceCapabilityTable) {
    // This test comes before the comparison because the end mark has index 0: a request for
    // capability 0 would otherwise match it and call a null pointer.
    if (!row.handler) break;
    if (static_cast<WORD>(row.index & 0xFFFF) == capability)
      return row.handler(printer, capability, output, flags, settings, record, context);
  }
  return kCapsError;
}
