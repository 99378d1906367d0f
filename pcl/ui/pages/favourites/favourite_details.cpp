// The favourite's settings as a tree: which settings are shown, how they
// are grouped, and the text of each line.
#include "pages/favourites/favourite_details.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cstring>
#include <memory>
#include <vector>

#include "controls/control_event.h"
#include "drivershared/handles.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/sheet_queries.h"
#include "core/utilities/ui_text.h"
#include "pages/favourites/favourites.h"
#include "pages/pagelist/page_number_list.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/stamps/stamp_record.h"
#include "pclcommon/stores/favourites_store.h"
#include "pclcommon/stores/paper_margins.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_ids.h"
#include "vorldata/setting_values.h"
#include "vplat/registry.h"
#include "vplat/user/commctrl.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// One row of the static tree: a title (a resource string), a key title (the
// model's name of a key or setting that has children) or a value line (a
// setting without children; a string id replaces its label). A string id of
// kNone ends a table.
struct SummaryRow {
  std::int32_t string_id;
  vorl::DDMID setting;  // a setting, or a key of the model (a page's pseudo setting); None for a title
  const SummaryRow* children;
};

constexpr SummaryRow kEnd{kNone, DDMID::None, nullptr};
constexpr SummaryRow V(DDMID setting) { return {0, setting, nullptr}; }
constexpr SummaryRow L(std::int32_t label, DDMID setting) { return {label, setting, nullptr}; }
constexpr SummaryRow T(std::int32_t title, const SummaryRow* children = nullptr) { return {title, DDMID::None, children}; }
constexpr SummaryRow K(DDMID key, const SummaryRow* children) { return {0, key, children}; }

// The strings of the tree that are not titles.
constexpr std::int32_t kMarginsTitle = 5133;
constexpr std::int32_t kCustomNameTitle = 5121;
constexpr std::int32_t kColourTitle = 5104;
// Room for the text of the sheets a blank sheet goes before.
constexpr std::size_t kInsertedSheetsChars = 255;

// Page setup.
constexpr SummaryRow kCustomSize[] = {L(5134, DDMID::FinishingPosition), V(DDMID::ShiftByShrinking),
                                      V(DDMID::FrontShift), V(DDMID::BackShift), kEnd};
constexpr SummaryRow kPageOrder[] = {V(DDMID::PageOrder), V(DDMID::EdgeMode), V(DDMID::EdgeShift1),
                                     V(DDMID::EdgeShift2), kEnd};
constexpr SummaryRow kMargins[] = {V(DDMID::PaperMarginsInUse), T(kMarginsTitle), kEnd};
constexpr SummaryRow kPaperKey[] = {K(DDMID::FinishingPosition, kCustomSize), K(DDMID::PageOrderSettings, kPageOrder),
                                    T(5110, kMargins), kEnd};
constexpr SummaryRow kLayoutKey[] = {V(DDMID::PageLayout), V(DDMID::HalfTurn), V(DDMID::LayoutOrientation),
                                     V(DDMID::FinishingOverlay), kEnd};
constexpr SummaryRow kBasic[] = {V(DDMID::JobType),
                                 V(DDMID::PaperSize),
                                 V(DDMID::Orientation),
                                 V(DDMID::OutputPaper),
                                 V(DDMID::Copies),
                                 V(DDMID::ScalingOn),
                                 V(DDMID::ScalePercent),
                                 V(DDMID::Duplex),
                                 V(DDMID::ColorMode),
                                 V(DDMID::PagesPerSheet),
                                 V(DDMID::NupOrder),
                                 V(DDMID::NupPageBorders),
                                 K(DDMID::PaperSettingsSheet, kPaperKey),
                                 K(DDMID::LayoutSettings, kLayoutKey),
                                 kEnd};

// Paper handling and finishing.
constexpr SummaryRow kManualSource[] = {V(DDMID::ManualFeedMediaType), V(DDMID::FeedEdge), kEnd};
constexpr SummaryRow kAutoSource[] = {V(DDMID::AutoSourceMediaType), kEnd};
constexpr SummaryRow kOptionalLevel0[] = {V(DDMID::CoverSheet), V(DDMID::CoverSheetTray), V(DDMID::ManualFeedMediaType),
                                          kEnd};
constexpr SummaryRow kSourceOptions[] = {V(DDMID::SecondSourceOn), V(DDMID::SecondSourceMode),
                                         V(DDMID::SecondSourceTray), V(DDMID::ManualFeedMediaType), kEnd};
constexpr SummaryRow kPathPaper[] = {V(DDMID::PaperSize), V(DDMID::Orientation), kEnd};
constexpr SummaryRow kPathDirection[] = {V(DDMID::PictureFinishingState), V(DDMID::PaperPathDirection), kEnd};
constexpr SummaryRow kPaperPath[] = {
    T(5147, kPathPaper),      T(5148, kPathDirection),   V(DDMID::HalfTurn),        V(DDMID::PaperPathSide),
    V(DDMID::PaperPathPunch), V(DDMID::FinisherVariant), V(DDMID::PaperPathOutput), kEnd};
constexpr SummaryRow kSource[] = {V(DDMID::InputTray),
                                  K(DDMID::ManualSourceSettings, kManualSource),
                                  K(DDMID::AutoSourceSettings, kAutoSource),
                                  K(DDMID::OptionalFeatures, kOptionalLevel0),
                                  K(DDMID::SourceOptions, kSourceOptions),
                                  V(DDMID::OutputBin),
                                  V(DDMID::FinishingSwitch),
                                  V(DDMID::Collate),
                                  V(DDMID::StaplePosition),
                                  V(DDMID::PunchPosition),
                                  V(DDMID::FinisherVariant),
                                  V(DDMID::ChoiceSelector),
                                  V(DDMID::ChoiceA),
                                  V(DDMID::ChoiceB),
                                  K(DDMID::PaperPathSettings, kPaperPath),
                                  kEnd};

// Optional features by the model's level.
constexpr SummaryRow kLevel1A[] = {V(DDMID::MpTrayPaper), V(DDMID::MpTrayMedia), V(DDMID::MpTrayFeedEdge), kEnd};
constexpr SummaryRow kLevel1B[] = {V(DDMID::ExtraTrayPaper), V(DDMID::ExtraTrayMedia), V(DDMID::ExtraTrayFeedEdge),
                                   kEnd};
constexpr SummaryRow kOptionalLevel1[] = {V(DDMID::CoverSheetsOn),  V(DDMID::CoverSheetsTray),
                                          V(DDMID::EndSheetOn),     V(DDMID::EndSheetTray),
                                          V(DDMID::InsertSheetsOn), V(DDMID::InsertSheetsTray),
                                          V(DDMID::InsertPage1),    T(5136, kLevel1A),
                                          T(5137, kLevel1B),        kEnd};
constexpr SummaryRow kLevel2A[] = {V(DDMID::ExtraTrayMedia), kEnd};
constexpr SummaryRow kOptionalLevel2[] = {V(DDMID::CoverSheetsOn),    V(DDMID::CoverSheetsPrinted),
                                          V(DDMID::CoverSheetsTray),  V(DDMID::EndSheetOn),
                                          V(DDMID::EndSheetTray),     V(DDMID::InsertSheetsOn),
                                          V(DDMID::InsertSheetsTray), V(DDMID::InsertPage1),
                                          T(9260, kLevel2A),          kEnd};

// Colour.
constexpr SummaryRow kBalance1[] = {V(DDMID::Brightness), V(DDMID::Saturation), V(DDMID::Contrast), kEnd};
constexpr SummaryRow kBalance2[] = {V(DDMID::TextBrightness), V(DDMID::TextSaturation), V(DDMID::TextContrast), kEnd};
constexpr SummaryRow kBalance3[] = {V(DDMID::GraphicsBrightness), V(DDMID::GraphicsSaturation),
                                    V(DDMID::GraphicsContrast), kEnd};
constexpr SummaryRow kBalance4[] = {V(DDMID::ImageBrightness), V(DDMID::ImageSaturation), V(DDMID::ImageContrast),
                                    kEnd};
constexpr SummaryRow kBalance[] = {V(DDMID::SeparateAdjustments),
                                   T(5130, kBalance1),
                                   T(5127, kBalance2),
                                   T(5128, kBalance3),
                                   T(5129, kBalance4),
                                   kEnd};
constexpr SummaryRow kAdjust1[] = {V(DDMID::BlackBalanceLight), V(DDMID::BlackBalanceMiddle),
                                   V(DDMID::BlackBalanceDark), kEnd};
constexpr SummaryRow kAdjust2[] = {V(DDMID::CyanBalanceLight), V(DDMID::CyanBalanceMiddle), V(DDMID::CyanBalanceDark),
                                   kEnd};
constexpr SummaryRow kAdjust3[] = {V(DDMID::MagentaBalanceLight), V(DDMID::MagentaBalanceMiddle),
                                   V(DDMID::MagentaBalanceDark), kEnd};
constexpr SummaryRow kAdjust4[] = {V(DDMID::YellowBalanceLight), V(DDMID::YellowBalanceMiddle),
                                   V(DDMID::YellowBalanceDark), kEnd};
constexpr SummaryRow kAdjust[] = {V(DDMID::ColorBalanceOn), T(5123, kAdjust1), T(5124, kAdjust2),
                                  T(5125, kAdjust3),        T(5126, kAdjust4), kEnd};
constexpr SummaryRow kMatching[] = {V(DDMID::ColorMatchingMethod), V(DDMID::WhitePoint),   V(DDMID::Gamma),
                                    V(DDMID::TextGraphicsProfile), V(DDMID::ImageProfile), kEnd};
constexpr SummaryRow kColour[] = {V(DDMID::ColorMode),
                                  V(DDMID::AutoColorSwitch),
                                  V(DDMID::ColorSettingsChoice),
                                  V(DDMID::ColorManagement),
                                  V(DDMID::ColorRendering),
                                  V(DDMID::ICMIntent),
                                  V(DDMID::ColorEngineMode),
                                  T(5117, kBalance),
                                  T(5118, kAdjust),
                                  T(5119, kMatching),
                                  kEnd};
constexpr SummaryRow kMonoColour[] = {V(DDMID::ColorSettingsChoice),
                                      V(DDMID::SeparateAdjustments),
                                      T(5130, kBalance1),
                                      T(5127, kBalance2),
                                      T(5128, kBalance3),
                                      T(5129, kBalance4),
                                      kEnd};

// Watermark and annotation.
constexpr SummaryRow kWatermarkColour[] = {V(DDMID::WatermarkColor), kEnd};
constexpr SummaryRow kCustomName[] = {V(DDMID::WatermarkName),           V(DDMID::WatermarkText),
                                      L(5131, DDMID::WatermarkFontFace), V(DDMID::WatermarkFontHeight),
                                      V(DDMID::WatermarkFontWeight),     V(DDMID::WatermarkFontItalic),
                                      V(DDMID::WatermarkColorCode),      T(5132, kWatermarkColour),
                                      V(DDMID::WatermarkLightColor),     V(DDMID::WatermarkFrame),
                                      V(DDMID::WatermarkPosition),       V(DDMID::WatermarkRepeat),
                                      V(DDMID::WatermarkAngle),          kEnd};
constexpr SummaryRow kAnnotation[] = {
    V(DDMID::AnnotationItem1),          V(vorl::annotation_item(1)),    V(vorl::annotation_item(2)),
    V(vorl::annotation_item(3)),        V(vorl::annotation_item(4)),    V(vorl::annotation_item(5)),
    V(DDMID::AnnotationPlace1),         V(vorl::annotation_place(1)),   V(vorl::annotation_place(2)),
    V(vorl::annotation_place(3)),       V(vorl::annotation_place(4)),   V(vorl::annotation_place(5)),
    L(5131, DDMID::AnnotationFontFace), V(DDMID::AnnotationFontHeight), V(DDMID::AnnotationFontWeight),
    V(DDMID::AnnotationFontItalic),     V(DDMID::AnnotationColor),      kEnd};
constexpr SummaryRow kStamps[] = {T(kCustomNameTitle, kCustomName),
                                  V(DDMID::WatermarkFirstPageOnly),
                                  V(DDMID::JobCopyFile),
                                  V(DDMID::JobCopyFileDirectory),
                                  V(DDMID::JobCopyFileName),
                                  V(DDMID::ResetPerPage),
                                  V(DDMID::StampPageText),
                                  T(5122, kAnnotation),
                                  kEnd};

// Other settings.
constexpr SummaryRow kOtherList[] = {V(DDMID::PublicFieldsLinked),
                                     V(DDMID::UseJobProtocol),
                                     V(DDMID::ScaleField),
                                     V(DDMID::Scale),
                                     V(DDMID::UiBuildsPjlHeaders),
                                     V(DDMID::PaperDimensionFields),
                                     V(DDMID::ErrorReportOn),
                                     V(DDMID::PrinterCopiesWithStorage),
                                     V(DDMID::PrinterFeatureSwitch),
                                     V(DDMID::OtherSetting440),
                                     V(DDMID::JobTextSent),
                                     V(DDMID::OtherSetting1854),
                                     V(DDMID::OtherSetting1342),
                                     V(DDMID::GrayOnlyOption),
                                     V(DDMID::OtherSetting1316),
                                     V(DDMID::PureBlackColor),
                                     V(DDMID::PureBlackGray),
                                     V(DDMID::SideReportFirst),
                                     V(DDMID::SideReportSecond),
                                     V(DDMID::ReductionOn),
                                     V(DDMID::ImageDataMode),
                                     V(DDMID::OtherSetting1319),
                                     V(DDMID::ResolutionFollowsColor),
                                     V(DDMID::PrintColor),
                                     V(DDMID::OtherSetting1325),
                                     V(DDMID::PatternAtDeviceResolution),
                                     kEnd};
constexpr SummaryRow kFonts[] = {V(DDMID::FontSubstitution), V(DDMID::TrueTypeAsBitmap), V(DDMID::DefaultDeviceFontId),
                                 V(DDMID::DefaultDeviceFontSize), kEnd};
constexpr SummaryRow kOther[] = {V(DDMID::SkipBlankPages),
                                 V(DDMID::OtherSetting1320),
                                 V(DDMID::SecondSourceChoice),
                                 V(DDMID::MailboxNumber),
                                 V(DDMID::MailboxName),
                                 V(DDMID::OtherSettingsChoice),
                                 T(5177, kOtherList),
                                 T(5106, kFonts),
                                 kEnd};

constexpr SummaryRow SummaryTree[] = {T(5102, kBasic),          T(5103, kSource),
                                       T(kColourTitle, kColour), K(DDMID::WatermarkPageTitle, kStamps),
                                       T(5120, kOther),          kEnd};

// Children chosen by a value.
constexpr SummaryRow kBinding1[] = {V(DDMID::PosterTiles), V(DDMID::PosterCutLines), kEnd};
constexpr SummaryRow kBinding2[] = {
    V(DDMID::BookletBinding),          V(DDMID::BookletMode),  V(DDMID::FoldSheets),        V(DDMID::BookletCreepOn),
    V(DDMID::BookletCreepByShrinking), V(DDMID::BookletCreep), V(DDMID::BookletSubsetJobs), kEnd};
constexpr SummaryRow kJobMode1[] = {V(DDMID::SecureUserId), V(DDMID::SecureCode), V(DDMID::JobNameSource),
                                    V(DDMID::JobName), kEnd};
constexpr SummaryRow kJobMode2[] = {V(DDMID::SecureUserId), V(DDMID::JobNameSource), V(DDMID::JobName), kEnd};
constexpr SummaryRow kJobMode34[] = {V(DDMID::DelayHour), V(DDMID::DelayMinute), V(DDMID::JobNameSource),
                                     V(DDMID::JobName), kEnd};

struct TreeContext {
  HWND tree;
  ModelContext* model;
  const SheetState* sheet;
  SettingsView view;
  int number;  // the favourite whose own paper margins are shown; 0 none
};

const SummaryRow* ChosenChildren(const TreeContext& c, const SummaryRow& row) {
  if (row.string_id == 0 && row.setting == DDMID::OptionalFeatures) {
    switch (GetOptionalFeatureLevel(GetModelFeatures(c.sheet))) {
      case 1: return kOptionalLevel1;
      case 2: return kOptionalLevel2;
      default: return kOptionalLevel0;
    }
  }
  if (row.string_id == kColourTitle && row.setting == DDMID::None && GetDeviceClass(c.model) == 2) return kMonoColour;
  if (!row.children && (row.setting == DDMID::PageLayout || row.setting == DDMID::JobType)) {
    const int value = c.view.Int(row.setting).value_or(0);
    if (row.setting == DDMID::PageLayout)
      return value == vorl::setting_value::page_layout::kPoster    ? kBinding1
             : value == vorl::setting_value::page_layout::kBooklet ? kBinding2
                                                                    : nullptr;
    switch (value) {
      case 1: return kJobMode1;
      case 2: return kJobMode2;
      case 3:
      case 4: return kJobMode34;
      default: return nullptr;
    }
  }
  return row.children;
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, const std::u16string& text) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<WCHAR*>(text.c_str());
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// A setting's or key's display name: none for a hidden one ("!"); line
// feeds removed, or the name cut at the first one for a label.
bool DisplayName(ModelContext* model, DDMID id, bool cut, std::u16string& out) {
  std::uint8_t kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  ModelRecordPtr record;
  if (!GetFeatureInfo(model, id, kind, count, name, record, nullptr) || !name || name[0] == u'!') return false;
  out.clear();
  for (const WCHAR* p = name; *p; ++p) {
    if (*p == u'\n') {
      if (cut) break;
      continue;
    }
    out += *p;
  }
  return true;
}

// A number's default as the sheet's defaults give it.
bool DefaultNumber(ModelContext* model, DDMID id, std::uint32_t& out) {
  std::uint16_t type = 0;
  std::int32_t size = 0;
  alignas(8) std::uint8_t slot[8] = {};
  if (GetSettingDefault(model, id, &type, &size, slot) != 1) return false;
  out = TypedValueToUnsigned(type, slot);
  ReleaseSettingDefault(id, slot, type);
  return true;
}

bool DiffersFromDefault(ModelContext* model, DDMID id, const SettingValue& value) {
  if (value.type == vorl::to_u16(vorl::SettingValueType::Text)) {
    ModelDefault d;
    return GetModelDefault(model, id, d, nullptr) && value.Text() != d.text;
  }
  std::uint32_t standard = 0;
  if (!DefaultNumber(model, id, standard)) return false;
  const int bytes = value.size >= 1 && value.size < 4 ? value.size : 4;
  const std::uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
  return (value.Unsigned() & mask) != (standard & mask);
}

std::u16string BeforeLastReturn(const WCHAR* text) {
  std::u16string s = text ? text : u"";
  const std::size_t cr = s.rfind(u'\r');
  return cr == std::u16string::npos ? s : s.substr(0, cr);
}

// The name and size of a user-defined paper, as the paper lists show it;
// false for any other paper.
bool CustomPaperText(const SettingsView& view, const SheetState* sheet, std::uint16_t paper, std::u16string& out) {
  if (!IsCustomPaperId(paper)) return false;
  PaperFormEntry entry;
  WCHAR name[kCustomPaperNameChars + 1] = {};
  if (!ReadCustomPaperSlot(view.devmode_data(), view.record_data(), &paper, vorl::to_u16(vorl::SettingValueType::UShort),
                           &entry, name, static_cast<int>(std::size(name))))
    return false;
  std::int32_t flags[2] = {};
  GetSheetUnitDisplayFlags(sheet, flags);
  const PaperUnits units{flags[0], flags[1]};
  GlobalPtr<WCHAR> text(FormatPaperSizeText(GetResourceInstance(), view.devmode_data(), view.record_data(), &entry, &units));
  if (!text) return false;
  out = text.get();
  return true;
}

// A length in tenths of a millimetre as the sheet shows it: in its unit,
// with that unit's decimals.
std::u16string LengthText(DDMID id, std::int32_t value, const SheetState* sheet) {
  const int unit = sheet ? sheet->display_unit : 0;
  const std::int32_t shown = unit == 1 ? ConvertMetricToInchValue(value, id) : value;
  int decimals = 0;
  if (!GetValueDecimals(id, unit, decimals)) decimals = 0;
  return decimals > 0 ? FormatFixedPointText(decimals, true, kFixedPointText, shown)
                      : FormatValueText(0, true, vorl::to_u16(vorl::SettingValueType::Long), shown);
}

// One option of a setting's list with its parts, owned by the copy.
struct OptionFields {
  std::unique_ptr<ModelOptionValueCopy> copy;
  const void* value = nullptr;
  const WCHAR* text = nullptr;
  std::uint16_t type = 0;
  const ModelBlobCopy* blob = nullptr;
};
bool ReadOption(ModelContext* model, DDMID id, std::uint16_t index, OptionFields& out) {
  return GetFeatureOption(model, id, index, out.copy, nullptr) &&
         GetFeatureOptionFields(out.copy.get(), out.value, out.text, out.type, out.blob);
}

// The value as the setting's option list shows it.
bool ValueText(ModelContext* model, DDMID id, const SettingValue& value, const SheetState* sheet,
               std::u16string& out) {
  std::uint8_t kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  ModelRecordPtr record;
  if (!GetFeatureInfo(model, id, kind, count, name, record, nullptr)) return false;
  out.clear();
  switch (kind) {
    case 1:
    case 2:
      if (id == DDMID::WatermarkFontHeight || id == DDMID::AnnotationFontHeight) {
        out = FormatValueText(0, true, 1, value.Int());
        return true;
      }
      if (id == DDMID::DefaultDeviceFontSize) {
        out = FormatFixedPointText(1, true, kFixedPointText | kFixedPointDropZero, value.Int());
        return true;
      }
      for (std::uint16_t i = 1; i <= count; ++i) {
        OptionFields option;
        if (!ReadOption(model, id, i, option) || !option.value) continue;
        if (TypedValueToInt(option.type, option.value) == value.Int()) {
          out = BeforeLastReturn(option.text);
          break;
        }
      }
      return true;
    case 3: {
      OptionFields option;
      if (ReadOption(model, id, 1, option)) out = BeforeLastReturn(option.text);
      return true;
    }
    case 4: {
      std::int32_t shown = value.Int();
      (void)ConvertValueForDisplay(0, id, value.Int(), shown);
      int decimals = 0;
      if (!GetValueDecimals(id, sheet ? sheet->display_unit : 0, decimals)) decimals = 0;
      out = decimals > 0 ? FormatFixedPointText(decimals, true, kFixedPointText, shown)
                         : FormatValueText(0, true, value.type, shown);
      return true;
    }
    case 6:
      out = value.Text();
      return true;
    default:
      return false;
  }
}

void AddSummaryRows(const TreeContext& c, const SummaryRow* table, HTREEITEM parent, bool& any_differs);


// The code's length: where the model keeps codes encoded, the decoded
// length of the encoded setting (0 when it cannot be decoded), the plain copy
// wiped at once.
std::size_t SecureCodeLength(const SettingsView& view, const SheetState* sheet) {
  if (!HasFeatureFlag(sheet, ModelFeature::kFaxEncodedTexts)) return view.Text(DDMID::SecureCode).value_or(u"").size();
  const auto encoded = view.Text(DDMID::SecureCodeEncoded);
  if (!encoded || encoded->empty()) return 0;
  auto plain = ScrambleTextCopy(kScrambleTextDecode, *encoded);
  if (!plain) return 0;
  const std::size_t length = plain->size();
  WipeString(*plain);
  return length;
}

// A value row's label: its own string, else the setting's display name up
// to its first line feed. A hidden setting ("!") has none, string or not.
bool SummaryLabel(ModelContext* model, const SummaryRow& row, std::u16string& out) {
  if (!DisplayName(model, row.setting, true, out)) return false;
  if (row.string_id > 0) out = LoadResourceText(static_cast<UINT>(row.string_id));
  return true;
}

// The line most settings show: "*" when the value differs from the
// default, the label, " : " and the value as the setting's list shows it.
// 1 a line in `out`, 3 none.
int BuildGenericSummaryLine(ModelContext* model, const SummaryRow& row, const SettingValue& value, bool differs,
                            const SheetState* sheet, std::u16string& out) {
  std::u16string label, text;
  if (!SummaryLabel(model, row, label) || !ValueText(model, row.setting, value, sheet, text)) return 3;
  out = std::u16string(differs ? u"*" : u"") + label + u" : " + text;
  return 1;
}

// The line of a value row: 1 a line in `out` (with `differs`), 3 no line.
int BuildSummaryLine(ModelContext* model, const SettingsView& view, const SummaryRow& row, const SheetState* sheet,
                     std::u16string& out, bool& differs) {
  const DDMID id = row.setting;
  auto value = view.Read(id);
  if (!value) return 3;
  differs = DiffersFromDefault(model, id, *value);
  if (id == DDMID::WatermarkPosition && view.Int(DDMID::WatermarkRepeat).value_or(1) != 0) return 3;
  const auto mark = [](bool d) { return std::u16string(d ? u"*" : u""); };
  // The watermark's and the annotation's face against the face of the stamp
  // a new one starts with.
  if (id == DDMID::WatermarkFontFace || id == DDMID::AnnotationFontFace) {
    LOGFONTW standard{};
    StampRecord stamp{};
    if (id == DDMID::WatermarkFontFace && LoadBuiltinStamp(&stamp, kDefaultStampRow)) standard = stamp.font;
    if (id == DDMID::AnnotationFontFace) (void)LoadDefaultStampFont(&standard);
    const std::u16string face(value->Text());
    differs = face != std::u16string_view(standard.lfFaceName);
    out = mark(differs) + LoadResourceText(static_cast<UINT>(row.string_id > 0 ? row.string_id : 5131)) + u" : " + face;
    return 1;
  }
  // A colour profile shows under its switch: the file while the switch is
  // on, else "None"; the images' may follow the text and graphics profile.
  if (id == DDMID::TextGraphicsProfile || id == DDMID::ImageProfile) {
    const bool text = id == DDMID::TextGraphicsProfile;
    const DDMID marked = text ? DDMID::ProfileForTextGraphics : DDMID::ImagesUseTextGraphicsProfile;
    const DDMID switch_id = text ? DDMID::ProfileForTextGraphics : DDMID::ProfileForImages;
    const auto flag = view.Read(marked);
    const auto on = view.Int(switch_id);
    std::u16string label;
    if (!flag || !on || !DisplayName(model, switch_id, true, label)) return 3;
    differs = DiffersFromDefault(model, marked, *flag);
    std::u16string shown;
    if (!text && view.Int(DDMID::ImagesUseTextGraphicsProfile).value_or(0) != 0)
      shown = LoadResourceText(vorlres::id(vorlres::StringId::kProfileSameEntry));
    else if (*on != 0)
      shown = std::u16string(value->Text());
    else
      shown = LoadResourceText(vorlres::id(vorlres::StringId::kProfileNoneEntry));
    out = mark(differs) + label + u" : " + shown;
    return 1;
  }
  // The sheets a blank sheet goes before, as the page-number list writes them.
  if (id == DDMID::InsertPage1) {
    std::u16string label;
    if (!DisplayName(model, id, true, label)) return 3;
    std::array<std::uint16_t, kPageListCapacity> numbers{};
    for (int i = 0; i < kPageListCapacity; ++i) {
      const DDMID page = vorl::insert_page(static_cast<unsigned>(i));
      numbers[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(view.Int(page).value_or(0));
    }
    out = mark(differs) + label + u" : " + JoinPageNumbers(numbers, kInsertedSheetsChars);
    return 1;
  }
  // A user-defined paper shows its name and size under the setting's whole name.
  std::u16string paper;
  if ((id == DDMID::PaperSize || id == DDMID::OutputPaper) &&
      CustomPaperText(view, sheet, static_cast<std::uint16_t>(value->Int()), paper)) {
    std::u16string whole;
    if (!DisplayName(model, id, false, whole)) return 3;
    out = mark(differs) + whole + u" : " + paper;
    return 1;
  }
  // The settings password never shows: as many "*" as it has characters.
  if (id == DDMID::SecureCode) {
    std::u16string label;
    if (!SummaryLabel(model, row, label)) return 3;
    out = mark(differs) + label + u" : " + std::u16string(SecureCodeLength(view, sheet), u'*');
    return 1;
  }
  // While the scale switch is off the scale shows as its default.
  SettingValue shown = *value;
  std::uint32_t standard = 0;
  if (id == DDMID::Scale && view.Int(DDMID::ScaleField).value_or(1) == 0 && DefaultNumber(model, id, standard))
    std::memcpy(shown.slot, &standard, std::min<std::size_t>(sizeof shown.slot, sizeof standard));
  return BuildGenericSummaryLine(model, row, shown, differs, sheet, out);
}


// Under the margins group, while the favourite keeps margins of its own:
// each paper of the model with its four margins, the favourite's own or
// the defaults.
void AddPaperMarginNodes(const TreeContext& c, HTREEITEM parent, bool& any_differs) {
  const auto in_use = c.view.Read(DDMID::PaperMarginsInUse);
  if (!in_use || !DiffersFromDefault(c.model, DDMID::PaperMarginsInUse, *in_use)) return;
  HTREEITEM group = Insert(c.tree, parent, LoadResourceText(static_cast<UINT>(kMarginsTitle)));
  if (!group) return;
  const int orientation = c.view.Int(DDMID::Orientation).value_or(DMORIENT_PORTRAIT);
  std::int32_t defaults[4] = {};
  HKEY key = nullptr;
  if (GetDefaultPaperMargins(defaults, orientation) != kMarginOk || c.number <= 0 ||
      !OpenFavoritePaperMarginKey(c.sheet->printer, &key, c.number))
    return;
  // Each line: the setting and the margin of the caller's order it shows.
  constexpr std::pair<DDMID, int> kLines[] = {
      {DDMID::MarginLeft, 3}, {DDMID::MarginRight, 2}, {DDMID::MarginTop, 0}, {DDMID::MarginBottom, 1}};
  std::uint8_t kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  ModelRecordPtr record;
  bool any_open = false;
  if (GetFeatureInfo(c.model, DDMID::PaperSize, kind, count, name, record, nullptr)) {
    for (std::uint16_t i = 1; i <= count; ++i) {
      OptionFields option;
      if (!ReadOption(c.model, DDMID::PaperSize, i, option) || !option.value) break;
      const auto paper = static_cast<std::uint16_t>(TypedValueToInt(option.type, option.value));
      std::u16string paper_text;
      if (!CustomPaperText(c.view, c.sheet, paper, paper_text)) paper_text = BeforeLastReturn(option.text);
      const std::u16string value_name = FormatValueText(0, false, vorl::to_u16(vorl::SettingValueType::UShort), paper);
      std::int32_t margins[4] = {};
      if (!ReadMarginValue(c.sheet->printer, nullptr, key, value_name.c_str(), orientation, margins))
        std::copy(std::begin(defaults), std::end(defaults), margins);
      HTREEITEM item = Insert(c.tree, group, paper_text);
      if (!item) continue;
      bool paper_differs = false;
      for (const auto& [id, at] : kLines) {
        std::u16string label;
        if (!DisplayName(c.model, id, true, label)) continue;
        // Against the margins a paper has when none are its own: the
        // settings' own defaults are their ranges' ends.
        const bool differs = defaults[at] != margins[at];
        paper_differs = paper_differs || differs;
        (void)Insert(c.tree, item, std::u16string(differs ? u"*" : u"") + label + u" : " +
                                       LengthText(id, margins[at], c.sheet));
      }
      if (paper_differs) {
        SendMessageW(c.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        any_open = true;
      }
    }
  }
  RegCloseKey(key);
  if (any_open) SendMessageW(c.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group));
  any_differs = any_differs || any_open;
}

void AddSummaryRows(const TreeContext& c, const SummaryRow* table, HTREEITEM parent, bool& any_differs) {
  for (const SummaryRow* row = table; row && row->string_id != kNone; ++row) {
    const SummaryRow* children = ChosenChildren(c, *row);
    std::u16string text;
    bool differs = false;
    if (row->setting == DDMID::None) {
      if (row->string_id == kMarginsTitle) {
        bool margins_differ = false;
        AddPaperMarginNodes(c, parent, margins_differ);
        any_differs = any_differs || margins_differ;
        continue;
      }
      if (row->string_id == kCustomNameTitle && c.view.Text(DDMID::WatermarkName).value_or(u"").empty()) continue;
      text = LoadResourceText(static_cast<UINT>(row->string_id));
    } else if (row->children || vorl::is_page_pseudo_setting(row->setting)) {
      if (!DisplayName(c.model, row->setting, false, text)) continue;
    } else if (row->setting == DDMID::WatermarkColor) {
      // Red and green go in at once; blue is the row's own line.
      const auto value = c.view.Unsigned(row->setting);
      std::uint32_t standard = 0;
      if (!value) continue;
      // Without a default no byte is marked.
      const bool known = DefaultNumber(c.model, row->setting, standard);
      constexpr const char16_t* kLetters[] = {u"R", u"G", u"B"};
      for (int b = 0; b < 3; ++b) {
        const std::uint32_t mine = (*value >> (8 * b)) & 0xFF;
        const bool byte_differs = known && mine != ((standard >> (8 * b)) & 0xFF);
        differs = differs || byte_differs;
        text = std::u16string(byte_differs ? u"*" : u"") + kLetters[b] + u" : " + FormatValueText(0, false, 8, static_cast<std::int32_t>(mine));
        if (b < 2) (void)Insert(c.tree, parent, text);
      }
    } else if (BuildSummaryLine(c.model, c.view, *row, c.sheet, text, differs) != 1) {
      continue;
    }
    if (text.empty()) continue;
    HTREEITEM item = Insert(c.tree, parent, text);
    if (!item) continue;
    if (children) {
      bool child_differs = false;
      AddSummaryRows(c, children, item, child_differs);
      if (child_differs) SendMessageW(c.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
      differs = differs || child_differs;
    }
    any_differs = any_differs || differs;
  }
}

}  // namespace

int ShowFavouriteDetails(ControlEvent* event, HWND dialog, const std::uint8_t* settings, int number, int tree_id) {
  SheetState* sheet = GetSheetState(dialog);
  FavouritesInfo* info = GetStateFavouritesInfo(sheet);
  std::uint8_t* current = nullptr;
  std::uint8_t* priv = nullptr;
  EventGetSettings(event, &current, &priv);
  if (!sheet || !info || !current) return 0;
  info->dialog_settings.resize(kSettingsBlockBytes);
  if (settings)
    std::memcpy(info->dialog_settings.data(), settings, kSettingsBlockBytes);
  else if (!ReadFavouriteSettings(sheet, number, current, priv, info->dialog_settings.data(), nullptr, nullptr,
                                  nullptr))
    return 0;
  FillSummaryTree(GetDlgItem(dialog, tree_id), sheet, SettingsView::OfBlock(info->dialog_settings.data(), priv), number);
  return 1;
}

void FillSummaryTree(HWND tree, const SheetState* sheet, const SettingsView& settings, int number) {
  if (!tree || !sheet) return;
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  const TreeContext c{tree, sheet->model, sheet, settings, number};
  bool differs = false;
  AddSummaryRows(c, SummaryTree, TVI_ROOT, differs);
  if (HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)))
    SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(first));
}

}  // namespace vorlui
