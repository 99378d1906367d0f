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
#include "vplat/registry.h"
#include "vplat/user/commctrl.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr SummaryRow kEnd{kNone, 0, nullptr};
constexpr SummaryRow V(std::uint16_t setting) { return {0, setting, nullptr}; }
constexpr SummaryRow L(std::int32_t label, std::uint16_t setting) { return {label, setting, nullptr}; }
constexpr SummaryRow T(std::int32_t title, const SummaryRow* children = nullptr) { return {title, 0, children}; }
constexpr SummaryRow K(std::uint16_t key, const SummaryRow* children) { return {0, key, children}; }

// The strings of the tree that are not titles.
constexpr std::int32_t kMarginsTitle = 5133;
constexpr std::int32_t kCustomNameTitle = 5121;
constexpr std::int32_t kColourTitle = 5104;
constexpr std::uint16_t kOptionalFeatures = 36874;
constexpr std::uint16_t kJobMode = 334;
constexpr std::uint16_t kBinding = 321;
constexpr std::uint16_t kColourBytes = 301;
// Room for the text of the sheets a blank sheet goes before.
constexpr std::size_t kInsertedSheetsChars = 255;

// Page setup.
constexpr SummaryRow kCustomSize[] = {L(5134, 267), V(1283), V(268), V(269), kEnd};
constexpr SummaryRow kPaperUnits[] = {V(382), V(459), V(460), V(461), kEnd};
constexpr SummaryRow kMargins[] = {V(387), T(kMarginsTitle), kEnd};
constexpr SummaryRow kPaperKey[] = {K(267, kCustomSize), K(36881, kPaperUnits), T(5110, kMargins), kEnd};
constexpr SummaryRow kLayoutKey[] = {V(kBinding), V(437), V(294), V(1330), kEnd};
constexpr SummaryRow kBasic[] = {V(kJobMode), V(8),   V(7),   V(262),  V(12),  V(1281),           V(263),
                                 V(16),       V(270), V(295), V(264),  V(1337), K(36880, kPaperKey), K(36891, kLayoutKey),
                                 kEnd};

// Paper handling and finishing.
constexpr SummaryRow kKey36898[] = {V(388), V(438), kEnd};
constexpr SummaryRow kKey36899[] = {V(453), kEnd};
constexpr SummaryRow kOptionalLevel0[] = {V(332), V(333), V(388), kEnd};
constexpr SummaryRow kKey36882[] = {V(1313), V(441), V(389), V(388), kEnd};
constexpr SummaryRow kPathPaper[] = {V(8), V(7), kEnd};
constexpr SummaryRow kPathDirection[] = {V(327), V(328), kEnd};
constexpr SummaryRow kKey36868[] = {T(5147, kPathPaper), T(5148, kPathDirection), V(437), V(342), V(343), V(445),
                                    V(1329), kEnd};
constexpr SummaryRow kSource[] = {V(265),  K(36898, kKey36898), K(36899, kKey36899), K(kOptionalFeatures, kOptionalLevel0),
                                  K(36882, kKey36882), V(444), V(331), V(18), V(320), V(341), V(445), V(448), V(449),
                                  V(450), K(36868, kKey36868), kEnd};

// Optional features by the model's level.
constexpr SummaryRow kLevel1A[] = {V(410), V(414), V(412), kEnd};
constexpr SummaryRow kLevel1B[] = {V(411), V(447), V(413), kEnd};
constexpr SummaryRow kOptionalLevel1[] = {V(404),  V(407),  V(405),  V(408), V(406), V(409), V(1834),
                                          T(5136, kLevel1A), T(5137, kLevel1B), kEnd};
constexpr SummaryRow kLevel2A[] = {V(447), kEnd};
constexpr SummaryRow kOptionalLevel2[] = {V(404), V(1340), V(407), V(405), V(408), V(406), V(409), V(1834),
                                          T(9260, kLevel2A), kEnd};

// Colour.
constexpr SummaryRow kBalance1[] = {V(274), V(278), V(282), kEnd};
constexpr SummaryRow kBalance2[] = {V(275), V(279), V(283), kEnd};
constexpr SummaryRow kBalance3[] = {V(276), V(280), V(284), kEnd};
constexpr SummaryRow kBalance4[] = {V(277), V(281), V(285), kEnd};
constexpr SummaryRow kBalance[] = {V(1314), T(5130, kBalance1), T(5127, kBalance2), T(5128, kBalance3),
                                   T(5129, kBalance4), kEnd};
constexpr SummaryRow kAdjust1[] = {V(401), V(402), V(403), kEnd};
constexpr SummaryRow kAdjust2[] = {V(392), V(393), V(394), kEnd};
constexpr SummaryRow kAdjust3[] = {V(395), V(396), V(397), kEnd};
constexpr SummaryRow kAdjust4[] = {V(398), V(399), V(400), kEnd};
constexpr SummaryRow kAdjust[] = {V(1315), T(5123, kAdjust1), T(5124, kAdjust2), T(5125, kAdjust3),
                                  T(5126, kAdjust4), kEnd};
constexpr SummaryRow kMatching[] = {V(286), V(287), V(288), V(1832), V(1833), kEnd};
constexpr SummaryRow kColour[] = {V(270),           V(1289),          V(271),            V(293), V(390), V(23), V(291),
                                  T(5117, kBalance), T(5118, kAdjust), T(5119, kMatching), kEnd};
constexpr SummaryRow kMonoColour[] = {V(271),           T(5130, kBalance1), T(5127, kBalance2), T(5128, kBalance3),
                                      T(5129, kBalance4), kEnd};

// Watermark and annotation.
constexpr SummaryRow kWatermarkColour[] = {V(301), kEnd};
constexpr SummaryRow kCustomName[] = {V(297), V(299), L(5131, 305), V(306), V(307), V(308), V(300),
                                      T(5132, kWatermarkColour), V(1287), V(302), V(303), V(1288), V(311), kEnd};
constexpr SummaryRow kAnnotation[] = {V(1296), V(1297), V(1298), V(1299), V(1300), V(1301), V(351), V(352), V(353),
                                      V(354),  V(355),  V(356),  L(5131, 358), V(359), V(360), V(361), V(373), kEnd};
constexpr SummaryRow kStamps[] = {T(kCustomNameTitle, kCustomName), V(1286), V(336), V(1829), V(338), V(339), V(340),
                                  T(5122, kAnnotation), kEnd};

// Other settings.
constexpr SummaryRow kOtherList[] = {V(457),  V(1332), V(1324), V(11),   V(1333), V(1331), V(1336), V(1341), V(8206),
                                     V(440),  V(1321), V(1854), V(1342), V(1318), V(1316), V(455),  V(454),  V(1293),
                                     V(1294), V(1302), V(330),  V(1319), V(443),  V(345),  V(1325), V(386),  kEnd};
constexpr SummaryRow kFonts[] = {V(292), V(1335), V(384), V(385), kEnd};
constexpr SummaryRow kOther[] = {V(1334), V(1320), V(458), T(5146), T(5147), V(456), T(5177, kOtherList),
                                 T(5106, kFonts), kEnd};

constexpr SummaryRow kSummaryTree[] = {T(5102, kBasic), T(5103, kSource), T(kColourTitle, kColour),
                                       K(36894, kStamps), T(5120, kOther), kEnd};

// Children chosen by a value.
constexpr SummaryRow kBinding1[] = {V(296), V(1285), kEnd};
constexpr SummaryRow kBinding2[] = {V(322), V(446), V(323), V(1291), V(1292), V(324), V(1328), kEnd};
constexpr SummaryRow kJobMode1[] = {V(5129), V(5130), V(335), V(1831), kEnd};
constexpr SummaryRow kJobMode2[] = {V(5129), V(335), V(1831), kEnd};
constexpr SummaryRow kJobMode34[] = {V(451), V(452), V(335), V(1831), kEnd};

DDMID Id(std::uint16_t n) { return vorl::to_ddmid(n); }

struct TreeContext {
  HWND tree;
  ModelContext* model;
  const SheetState* sheet;
  SettingsView view;
  int number;  // the favourite whose own paper margins are shown; 0 none
};

const SummaryRow* ChosenChildren(const TreeContext& c, const SummaryRow& row) {
  if (row.string_id == 0 && row.setting == kOptionalFeatures) {
    switch (GetOptionalFeatureLevel(GetModelFeatures(c.sheet))) {
      case 1: return kOptionalLevel1;
      case 2: return kOptionalLevel2;
      default: return kOptionalLevel0;
    }
  }
  if (row.string_id == kColourTitle && row.setting == 0 && GetDeviceClass(c.model) == 2) return kMonoColour;
  if (!row.children && (row.setting == kBinding || row.setting == kJobMode)) {
    const int value = c.view.Int(Id(row.setting)).value_or(0);
    if (row.setting == kBinding) return value == 1 ? kBinding1 : value == 2 ? kBinding2 : nullptr;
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

void AddRows(const TreeContext& c, const SummaryRow* table, HTREEITEM parent, bool& any_differs);

}  // namespace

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

int BuildSummaryLine(ModelContext* model, const SettingsView& view, const SummaryRow& row, const SheetState* sheet,
                     std::u16string& out, bool& differs) {
  const DDMID id = Id(row.setting);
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
      const DDMID page = vorl::to_ddmid(static_cast<std::uint16_t>(vorl::to_u16(id) + i));
      numbers[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(view.Int(page).value_or(0));
    }
    out = mark(differs) + label + u" : " + JoinPageNumbers(numbers, kInsertedSheetsChars);
    return 1;
  }
  std::u16string label;
  if (!DisplayName(model, id, true, label)) return 3;
  if (row.string_id > 0) label = LoadResourceText(static_cast<UINT>(row.string_id));
  // A user-defined paper shows its name and size under the setting's whole name.
  std::u16string paper;
  if ((id == DDMID::PaperSize || id == DDMID::OutputPaper) &&
      CustomPaperText(view, sheet, static_cast<std::uint16_t>(value->Int()), paper)) {
    std::u16string whole;
    (void)DisplayName(model, id, false, whole);
    out = mark(differs) + whole + u" : " + paper;
    return 1;
  }
  // The settings password never shows: as many "*" as it has characters.
  if (id == DDMID::SecureCode) {
    out = std::u16string(differs ? u"*" : u"") + label + u" : " + std::u16string(SecureCodeLength(view, sheet), u'*');
    return 1;
  }
  // While the scale switch is off the scale shows as its default.
  SettingValue shown = *value;
  std::uint32_t standard = 0;
  if (id == DDMID::Scale && view.Int(DDMID::ScaleField).value_or(1) == 0 && DefaultNumber(model, id, standard))
    std::memcpy(shown.slot, &standard, std::min<std::size_t>(sizeof shown.slot, sizeof standard));
  std::u16string text;
  if (!ValueText(model, id, shown, sheet, text)) return 3;
  out = std::u16string(differs ? u"*" : u"") + label + u" : " + text;
  return 1;
}

namespace {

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

void AddRows(const TreeContext& c, const SummaryRow* table, HTREEITEM parent, bool& any_differs) {
  for (const SummaryRow* row = table; row && row->string_id != kNone; ++row) {
    const SummaryRow* children = ChosenChildren(c, *row);
    std::u16string text;
    bool differs = false;
    if (row->setting == 0) {
      if (row->string_id == kMarginsTitle) {
        bool margins_differ = false;
        AddPaperMarginNodes(c, parent, margins_differ);
        any_differs = any_differs || margins_differ;
        continue;
      }
      if (row->string_id == kCustomNameTitle && c.view.Text(DDMID::WatermarkName).value_or(u"").empty()) continue;
      text = LoadResourceText(static_cast<UINT>(row->string_id));
    } else if (row->children || row->setting >= 0x9000) {
      if (!DisplayName(c.model, Id(row->setting), false, text)) continue;
    } else if (row->setting == kColourBytes) {
      // Red and green go in at once; blue is the row's own line.
      const auto value = c.view.Unsigned(Id(row->setting));
      std::uint32_t standard = 0;
      if (!value) continue;
      // Without a default no byte is marked.
      const bool known = DefaultNumber(c.model, Id(row->setting), standard);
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
      AddRows(c, children, item, child_differs);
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
  AddRows(c, kSummaryTree, TVI_ROOT, differs);
  if (HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)))
    SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(first));
}

}  // namespace vorlui
