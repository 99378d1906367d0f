// Public DEVMODE fields kept in step with the private settings they mirror.
#include "devmode_sync.h"

#include <algorithm>
#include <cstring>

#include "devmode_merge.h"
#include "devmode_values.h"
#include "global_text.h"
#include "model_context.h"
#include "paper_slots.h"
#include "papers_forms.h"

using vorl::DDMID;

namespace {

// The input tray value that means "as dmDefaultSource".
constexpr std::uint16_t kTrayAuto = 258;

constexpr short kDmttBitmap = 1;
constexpr short kDmttDownloadOutline = 3;
constexpr short kDmColorMonochrome = 1;
constexpr short kDmColorColor = 2;
constexpr DWORD kDmIcmMethodNone = 1;
constexpr DWORD kDmIcmMethodSystem = 2;

// dmFields with `add` set and `remove` cleared.
bool ChangeFields(void* devmode, void* record, DWORD add, DWORD remove) {
  std::int32_t fields = 0;
  if (!ReadSettingInt(DDMID::Fields, devmode, record, fields)) return false;
  // Only the named bits change; the other field bits are written back as read. Clearing comes
  // last, so a bit given in both masks ends up clear.
  const DWORD changed = (static_cast<DWORD>(fields) | add) & ~remove;
  return WriteSettingInt(DDMID::Fields, devmode, record, static_cast<std::int32_t>(changed));
}

// A failed read sets `failed` and returns false, which alone looks like "all zero", so the caller
// has to test the flag. The flag is never reset here, which lets one flag gather the result of
// several calls.
bool AnyNonZero(void* devmode, void* record, std::initializer_list<DDMID> ids, bool& failed) {
  bool any = false;
  for (DDMID id : ids) {
    std::int32_t v = 0;
    if (!ReadSettingInt(id, devmode, record, v)) {
      failed = true;
      return false;
    }
    // The loop goes on after the first non-zero value, so a later setting that cannot be read is
    // still reported.
    any = any || v != 0;
  }
  return any;
}

}  // namespace

// With kSyncFromDevmode the public TTOption is folded into the private FontSubstitution; any other
// direction writes TTOption from FontSubstitution. Returns 1 on success and 0 when a read or the
// write fails.
int SyncTrueTypeOption(void* devmode, void* record, std::uint16_t direction) {
  std::int32_t stored = 0;
  if (!ReadSettingInt(DDMID::FontSubstitution, devmode, record, stored)) return 0;
  if (direction == kSyncFromDevmode) {
    std::int32_t option = 0;
    if (!ReadSettingInt(DDMID::TTOption, devmode, record, option)) return 0;
    // The public option only tells bitmap from the rest, so the stored value decides between 0 and
    // 2. With a non-bitmap option, a stored 1 or 2 gives 2 and a stored 0 stays 0.
    const std::int32_t value = option == kDmttBitmap ? 1 : (stored != 0 ? 2 : 0);
    return WriteSettingInt(DDMID::FontSubstitution, devmode, record, value) ? 1 : 0;
  }
  // Stored 0 and 2 both give the same public option, which is why the other direction has to look
  // at the stored value again.
  const std::int32_t option = stored == 1 ? kDmttBitmap : kDmttDownloadOutline;
  return WriteSettingInt(DDMID::TTOption, devmode, record, option) ? 1 : 0;
}

// PrintColor 1 becomes monochrome and every other value becomes color. The DM_COLOR bit is set
// after the value is written, so a failed write does not announce the field.
int SyncDevmodeColor(void* devmode, void* record) {
  std::int32_t mode = 0;
  if (!ReadSettingInt(DDMID::PrintColor, devmode, record, mode)) return 0;
  if (!WriteSettingInt(DDMID::Color, devmode, record, mode == 1 ? kDmColorMonochrome : kDmColorColor)) return 0;
  return ChangeFields(devmode, record, DM_COLOR, 0) ? 1 : 0;
}

// Only ColorManagement 3 selects the system method; the other values give "none". As with color,
// the value is written before its DM_ICMMETHOD bit.
int SyncDevmodeIcmMethod(void* devmode, void* record) {
  std::int32_t icm = 0;
  if (!ReadSettingInt(DDMID::ColorManagement, devmode, record, icm)) return 0;
  const DWORD method = icm == 3 ? kDmIcmMethodSystem : kDmIcmMethodNone;
  if (!WriteSettingInt(DDMID::ICMMethod, devmode, record, static_cast<std::int32_t>(method))) return 0;
  return ChangeFields(devmode, record, DM_ICMMETHOD, 0) ? 1 : 0;
}

// Touches only the DM_SCALE bit, not the scale itself: a flag of 1 sets it, any other value clears
// it. It works without a settings record, so null is passed on for it.
int SyncScaleField(void* devmode) {
  std::int32_t flag = 0;
  if (!ReadSettingInt(DDMID::ScaleField, devmode, nullptr, flag)) return 0;
  return ChangeFields(devmode, nullptr, flag == 1 ? DM_SCALE : 0, flag == 1 ? 0 : DM_SCALE) ? 1 : 0;
}

int SyncPaperDimensionFields(void* devmode) {
  // Length and width are set or cleared as a pair, so the sync never leaves just one of the two
  // bits changed.
  constexpr DWORD kBoth = DM_PAPERLENGTH | DM_PAPERWIDTH;
  std::int32_t flag = 0;
  if (!ReadSettingInt(DDMID::PaperDimensionFields, devmode, nullptr, flag)) return 0;
  return ChangeFields(devmode, nullptr, flag == 1 ? kBoth : 0, flag == 1 ? 0 : kBoth) ? 1 : 0;
}

// Returns 1 both after a copy and when there is nothing to copy: the public fields are not linked,
// or `a` holds the excluded value `x`. In those cases `b` keeps what it had. A 0 means that a read
// or the write failed.
int CopySettingWhenLinked(void* devmode, void* record, std::int32_t x, DDMID a, DDMID b) {
  std::int32_t linked = 0;
  if (!ReadSettingInt(DDMID::PublicFieldsLinked, devmode, record, linked)) return 0;
  if (linked == 0) return 1;
  std::int32_t value = 0;
  if (!ReadSettingInt(a, devmode, record, value)) return 0;
  if (value == x) return 1;
  return WriteSettingInt(b, devmode, record, value) ? 1 : 0;
}

int SyncDefaultSourceField(void* devmode, void* record) {
  // An input tray of 258 defers to the default source, so copying it would overwrite the value it
  // refers to. A tray value of 4, when linked, is copied as 4.
  return CopySettingWhenLinked(devmode, record, kTrayAuto, DDMID::InputTray, DDMID::DefaultSource);
}

// Builds a mask of the object kinds whose color adjustments are not zero: 1 for text, 2 for
// graphics, 4 for images. With separate adjustments and only GraphicsContrast non-zero, the result
// is 2.
int UpdateSettingGroupMask(void* devmode, void* record) {
  std::int32_t bits = 0;
  if (!ReadSettingInt(DDMID::SeparateAdjustments, devmode, record, bits)) return 0;
  bool failed = false;
  std::uint32_t mask = 0;
  if (bits == 1) {
    if (AnyNonZero(devmode, record, {DDMID::TextBrightness, DDMID::TextSaturation, DDMID::TextContrast}, failed))
      mask |= 1;
    if (AnyNonZero(devmode, record,
                   {DDMID::GraphicsBrightness, DDMID::GraphicsSaturation, DDMID::GraphicsContrast}, failed))
      mask |= 2;
    if (AnyNonZero(devmode, record, {DDMID::ImageBrightness, DDMID::ImageSaturation, DDMID::ImageContrast}, failed))
      mask |= 4;
  } else if (AnyNonZero(devmode, record, {DDMID::Brightness, DDMID::Saturation, DDMID::Contrast}, failed)) {
    // The common adjustments apply to all three kinds, so one non-zero value sets 1 + 2 + 4.
    mask = 7;
  }
  // The mask is incomplete after a failed read, so the stored one is left as it was.
  if (failed) return 0;
  return WriteSettingInt(DDMID::AdjustedObjectKinds, devmode, record, static_cast<std::int32_t>(mask)) ? 1 : 0;
}

// Finds the form name for the current paper and merges the matching public fields. A custom paper
// slot is tried first, then the printer's built-in forms, then the model's paper table. A built-in
// form returns early with a merge by paper size, without writing FormName here.
int UpdatePaperSettings(ModelContext* context, HANDLE printer, void* devmode, void* record) {
  if (!context) return 0;
  SettingRead paper;
  if (!ReadSetting(DDMID::PaperSize, devmode, record, paper)) return 0;
  SettingRead form_name;
  if (!ReadSetting(DDMID::FormName, devmode, record, form_name)) return 0;

  // dmFormName holds 32 characters with its terminator; every name written
  // here fits it.
  WCHAR name[CCHFORMNAME] = {};
  PaperFormEntry slot{};
  if (!ReadCustomPaperSlot(devmode, record, paper.slot, paper.type, &slot, name, CCHFORMNAME)) {
    const std::uint16_t paper_id = TypedValueToShort(paper.type, paper.slot);
    if (IsBuiltinForm(printer, PaperIdToFormIndex(paper_id)))
      return MergePaperFields(context, nullptr, devmode, record, printer, DM_PAPERSIZE);
    PaperFormEntry in{paper_id, 0, 0, nullptr};
    PaperFormEntry found{};
    std::uint16_t error = 0;
    if (!FindModelPaper(context, DDMID::PaperSize, kMatchPaperKey, &in, &found, &error)) return 0;
    // At most 31 characters are taken, leaving room for the terminator in the 32-character array.
    // The view refers to the name held by `found`, so it must be copied before that name is freed.
    const std::u16string_view model_name = TextView(found.name).substr(0, CCHFORMNAME - 1);
    std::copy(model_name.begin(), model_name.end(), name);
    name[model_name.size()] = 0;
    FreePaperFormEntryName(&found);
  }
  const WCHAR* text = name;
  if (!WriteSettingValue(DDMID::FormName, devmode, record, -1, kValueText, &text)) return 0;
  // The merge is told that the form name changed, so it has to run after the new FormName is
  // stored.
  return MergePaperFields(context, nullptr, devmode, record, printer, DM_FORMNAME);
}

std::uint16_t GetModelColorFlag(ModelContext* context) { return GetModelColorItem(context); }
