// Public DEVMODE fields kept in step with the private settings they mirror.
#include "pclcommon/devmode/devmode_sync.h"

#include <algorithm>
#include <cstring>

#include "base/global_text.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_values.h"
#include "vplat/spooler.h"

using vorl::DDMID;
namespace setting_value = vorl::setting_value;

namespace {

// dmFields with `add` set and `remove` cleared.
bool ChangeFields(const SettingsView& settings, DWORD add, DWORD remove) {
  // Bits in neither mask keep their value, and a bit in both ends up cleared because the removal
  // comes last. The result is false when dmFields cannot be read or written.
  const SettingResult<std::uint32_t> fields = settings.Unsigned(DDMID::Fields);
  return fields && settings.SetNumber(DDMID::Fields, (*fields | add) & ~remove) == SettingStatus::Ok;
}

// The loop does not stop at the first non-zero value, so a later setting that cannot be read is
// still reported. `failed` is set here but never reset, which lets a caller pass one flag through
// several calls and test it once at the end.
bool AnyNonZero(const SettingsView& settings, std::initializer_list<DDMID> ids, bool& failed) {
  bool any = false;
  for (DDMID id : ids) {
    const SettingResult<std::int32_t> v = settings.Int(id);
    if (!v) {
      failed = true;
      return false;
    }
    any = any || *v != 0;
  }
  return any;
}

}  // namespace

// With kSyncFromDevmode the public option sets the private substitution; any other direction
// writes the option from the substitution. Both are read first, so either one being unreadable
// fails both directions.
int SyncTrueTypeOption(void* devmode, void* record, std::uint16_t direction) {
  namespace tt = setting_value::font_substitution;
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  const SettingResult<std::int32_t> stored = settings.Int(DDMID::FontSubstitution);
  const SettingResult<std::int32_t> option = settings.Int(DDMID::TTOption);
  if (!stored || !option) return 0;
  if (direction == kSyncFromDevmode) {
    // DMTT_BITMAP is the font options' own download. A substitution the
    // user chose stays when the application asks for one; any other
    // request is the application's to make, whatever the user chose
    // before: the sheet shows it as what prints, and keeps it.
    std::int32_t value = tt::kAsApplicationAsks;
    if (*option == DMTT_BITMAP) value = tt::kDownload;
    else if (*option == DMTT_SUBDEV && *stored == tt::kPrinterFonts) value = tt::kPrinterFonts;
    return settings.SetNumber(DDMID::FontSubstitution, value) == SettingStatus::Ok ? 1 : 0;
  }
  // The application's request is kept until the user chooses a button.
  if (*stored == tt::kAsApplicationAsks) return 1;
  // Any stored choice other than kDownload is reported as DMTT_SUBDEV, since kAsApplicationAsks
  // has already returned above.
  const std::int32_t value = *stored == tt::kDownload ? DMTT_BITMAP : DMTT_SUBDEV;
  return settings.SetNumber(DDMID::TTOption, value) == SettingStatus::Ok ? 1 : 0;
}

// The private setting decides: 1 gives monochrome, any other value colour. DM_COLOR is set in both
// cases. The merge has no table row for dmColor, so this is where the destination gets it.
int SyncDevmodeColor(void* devmode, void* record) {
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  const SettingResult<std::int32_t> mode = settings.Int(DDMID::PrintColor);
  if (!mode) return 0;
  if (settings.SetNumber(DDMID::Color, *mode == 1 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR) != SettingStatus::Ok) return 0;
  return ChangeFields(settings, DM_COLOR, 0) ? 1 : 0;
}

int SyncDevmodeIcmMethod(void* devmode, void* record) {
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  const SettingResult<std::int32_t> icm = settings.Int(DDMID::ColorManagement);
  if (!icm) return 0;
  const DWORD method = *icm == setting_value::kSystemColourMatching ? DMICMMETHOD_SYSTEM : DMICMMETHOD_NONE;
  if (settings.SetNumber(DDMID::ICMMethod, method) != SettingStatus::Ok) return 0;
  return ChangeFields(settings, DM_ICMMETHOD, 0) ? 1 : 0;
}

// The merge runs this after its copy loop, so the destination's flag has the last word: a DM_SCALE
// bit the loop has just set is cleared again unless the flag is 1.
int SyncScaleField(void* devmode) {
  const SettingsView settings = SettingsView::OfBlock(devmode, nullptr);
  const SettingResult<std::int32_t> flag = settings.Int(DDMID::ScaleField);
  if (!flag) return 0;
  return ChangeFields(settings, *flag == 1 ? DM_SCALE : 0, *flag == 1 ? 0 : DM_SCALE) ? 1 : 0;
}

// The length and width bits are set or cleared together. With the flag at 0, a user-defined paper
// still sets both, while any other paper clears both.
int SyncPaperDimensionFields(void* devmode) {
  constexpr DWORD kBoth = DM_PAPERLENGTH | DM_PAPERWIDTH;
  const SettingsView settings = SettingsView::OfBlock(devmode, nullptr);
  const SettingResult<std::int32_t> flag = settings.Int(DDMID::PaperDimensionFields);
  const SettingResult<std::uint32_t> paper = settings.Unsigned(DDMID::PaperSize);
  if (!flag || !paper) return 0;
  // A user-defined size is named by its sizes alone.
  const bool both = *flag == 1 || *paper == kPaperUserDefined;
  return ChangeFields(settings, both ? kBoth : 0, both ? 0 : kBoth) ? 1 : 0;
}

// Copies setting `a` to `b` while the public fields are linked. `x` is the one value of `a` that
// is not carried over, and then `b` stays as it was. An inactive link counts as success, so 0
// means only a failed read or write.
int CopySettingWhenLinked(void* devmode, void* record, std::int32_t x, DDMID a, DDMID b) {
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  const SettingResult<std::int32_t> linked = settings.Int(DDMID::PublicFieldsLinked);
  if (!linked) return 0;
  if (*linked == 0) return 1;
  const SettingResult<std::int32_t> value = settings.Int(a);
  if (!value) return 0;
  if (*value == x) return 1;
  return settings.SetNumber(b, *value) == SettingStatus::Ok ? 1 : 0;
}

// The reverse of the copy made in SyncPublicFields, which goes from DefaultSource to InputTray and
// holds back DMBIN_FORMSOURCE instead.
int SyncDefaultSourceField(void* devmode, void* record) {
  return CopySettingWhenLinked(devmode, record, setting_value::kInputTrayAsDefaultSource, DDMID::InputTray,
                               DDMID::DefaultSource);
}

// Bit 1 stands for text, 2 for graphics and 4 for images. With separate adjustments, a text
// contrast of 5 and an image brightness of -3 give 1 | 4 = 5.
int UpdateSettingGroupMask(void* devmode, void* record) {
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  const SettingResult<std::int32_t> separate = settings.Int(DDMID::SeparateAdjustments);
  if (!separate) return 0;
  bool failed = false;
  std::uint32_t mask = 0;
  if (*separate == 1) {
    if (AnyNonZero(settings, {DDMID::TextBrightness, DDMID::TextSaturation, DDMID::TextContrast}, failed)) mask |= 1;
    if (AnyNonZero(settings, {DDMID::GraphicsBrightness, DDMID::GraphicsSaturation, DDMID::GraphicsContrast}, failed))
      mask |= 2;
    if (AnyNonZero(settings, {DDMID::ImageBrightness, DDMID::ImageSaturation, DDMID::ImageContrast}, failed))
      mask |= 4;
  } else if (AnyNonZero(settings, {DDMID::Brightness, DDMID::Saturation, DDMID::Contrast}, failed)) {
    // The common adjustments apply to all three kinds, hence 1 | 2 | 4.
    mask = 7;
  }
  // Tested before the write, so an unreadable adjustment leaves the stored mask untouched.
  if (failed) return 0;
  return settings.SetNumber(DDMID::AdjustedObjectKinds, mask) == SettingStatus::Ok ? 1 : 0;
}

// Finds the form name that belongs to the current paper size, then lets MergePaperFields fill in
// the rest. The null destination makes that call write its match back into `devmode` itself.
int UpdatePaperSettings(ModelContext* context, HANDLE printer, void* devmode, void* record) {
  if (!context) return 0;
  const SettingsView settings = SettingsView::OfBlock(devmode, record);
  const SettingResult<SettingValue> paper = settings.Read(DDMID::PaperSize);
  if (!paper || !settings.Read(DDMID::FormName)) return 0;
  // The application's own size has no form to name.
  if (GetUserDefinedSize(context, devmode, record, nullptr, nullptr) == 1) return 1;

  // dmFormName holds 32 characters with its terminator; every name written
  // here fits it.
  WCHAR name[CCHFORMNAME] = {};
  PaperFormEntry slot{};
  if (ReadCustomPaperSlot(devmode, record, paper->slot, paper->type, &slot, name, CCHFORMNAME)) {
    // A name the user gave the slot is no form's: the slot's form keeps the
    // name it was made with, and the job must still find its size.
    DWORD needed = 0;
    // With an empty buffer, GetFormW fails even for a form that exists, but then with
    // ERROR_INSUFFICIENT_BUFFER. Any other error means no usable form has this name, and one is
    // made from the slot's index.
    if (!GetFormW(printer, name, 1, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER &&
        !MakeUserDefinedPaperName(CustomPaperIdToIndex(slot.index), name, CCHFORMNAME))
      return 0;
  } else {
    const auto paper_id = static_cast<std::uint16_t>(paper->Int());
    // A built-in form is matched by its paper size alone, so no name has to be written first.
    if (IsBuiltinForm(printer, PaperIdToFormIndex(paper_id)))
      return MergePaperFields(context, nullptr, devmode, record, printer, DM_PAPERSIZE);
    PaperFormEntry in{paper_id, 0, 0, nullptr};
    PaperFormEntry found{};
    std::uint16_t error = 0;
    if (!FindModelPaper(context, DDMID::PaperSize, kMatchPaperKey, &in, &found, &error)) return 0;
    // At most 31 characters are taken, leaving the last of the 32 places for the terminator: a
    // name of 40 characters ends at index 31.
    const std::u16string_view model_name = TextView(found.name).substr(0, CCHFORMNAME - 1);
    std::copy(model_name.begin(), model_name.end(), name);
    name[model_name.size()] = 0;
    // Freed only after the copy, because `model_name` is a view into this text.
    FreePaperFormEntryName(&found);
  }
  // The name has to be stored before the merge, which reads it back from the same block to match
  // by DM_FORMNAME.
  if (settings.SetText(DDMID::FormName, name) != SettingStatus::Ok) return 0;
  return MergePaperFields(context, nullptr, devmode, record, printer, DM_FORMNAME);
}

std::uint16_t GetModelColorFlag(ModelContext* context) { return GetModelColorItem(context); }
