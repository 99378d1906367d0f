// The layers of each picture control, built from the page's current
// settings: the finishing and paper-path composites, the printer with its
// installed options, the model's own picture, the single pictures and the
// colour sample.
#include <algorithm>
#include <cstring>

#include "controls/control_event.h"
#include "controls/feature_slots.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/sheet_queries.h"
#include "pages/pictures/illustration.h"
#include "pclcommon/base/colour_adjust.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/settings/settings_records.h"
#include "vorldata/setting_values.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {
// Fills a LayerList with the bitmaps that make up one picture control and answers a picture
// status. BuildIllustrationLayers takes the settings blocks from the control's parent page, looks
// up the control's source and hands over to the maker for it. The two composites gather settings
// into a state, have rows of bitmap and position selected from it, and load those rows; the other
// makers take images from the model's records or from resources, and the colour sample rewrites
// its colour table before it becomes a layer. One palette pointer passes through all of them to
// the loading calls. A failure can leave layers added earlier in the list.
constexpr std::int32_t kMonochrome = vorl::setting_value::color_mode::kMonochrome;
}  // namespace

namespace vorlui {
namespace {

// A setting of the picture: its default where the page shows the setting
// disabled (1), hidden (6) or locked (7).
bool ReadPictureSetting(HWND page, const SettingsView& settings, DDMID id, std::int32_t& value) {
  std::int16_t state = 0;
  // Returning true without writing leaves the caller's initial value in place, and that value is
  // the default meant above; callers must therefore set it beforehand. With a null page the state
  // is not asked and the setting is read directly.
  if (page && GetItemState(page, id, &state) && (state == 1 || state == 6 || state == 7)) return true;
  const auto read = settings.Int(id);
  if (!read) return false;
  value = *read;
  return true;
}

// Loads the rows' pictures as layers; a picture that cannot be loaded is
// left out and the status becomes 5.
int LoadRows(HWND window, std::span<const LayerRow> rows, HPALETTE* palette, LayerList& out) {
  int status = kPictureOk;
  for (const LayerRow& row : rows) {
    HBITMAP bitmap = nullptr;
    if (LoadIllustrationBitmap(GetResourceInstance(), window, row.bitmap_id, palette, &bitmap) != kLoadOk) {
      // The status stays at this value even when later rows load, while the pictures that did load
      // remain in the list. A caller can thus get both a failure status and a usable set of
      // layers.
      status = kPictureNotLoaded;
      continue;
    }
    out.Add(bitmap, row.x, row.y);
  }
  return status;
}

int MakeFinishingLayers(HWND page, HWND control, const SettingsView& settings, HPALETTE* palette, LayerList& out) {
  FinishingPictureState state;
  // The read status is handed to the row selection instead of ending the work here, so the
  // selection decides what an unreadable setting means for the picture.
  const int read = ReadFinishingPictureState(page, settings, state);
  ModelContext* model = GetSheetModel(page);
  // Without a model the flag counts as not set and the picture is still built.
  const bool kind2 = model && IsModelFlag23Set(model);
  std::vector<LayerRow> rows;
  const int status = SelectFinishingRows(state, read, kind2, rows);
  if (status != kPictureOk) return status;
  return LoadRows(control, rows, palette, out);
}

int MakePaperPathLayers(HWND control, const SettingsView& settings, HPALETTE* palette, LayerList& out) {
  PaperPathSettings s;
  // Pairs each setting with the field it fills. The names do not always agree: HalfTurn fills
  // binding and FinisherVariant fills punch_variant_b.
  const struct {
    DDMID id;
    std::int32_t* value;
  } reads[] = {{DDMID::Orientation, &s.orientation},     {DDMID::PaperPathDirection, &s.direction},
               {DDMID::PaperSize, &s.paper_size},        {DDMID::PaperPathSide, &s.side},
               {DDMID::PaperPathPunch, &s.punch},        {DDMID::HalfTurn, &s.binding},
               {DDMID::PaperPathOutput, &s.output},      {DDMID::PunchVariantA, &s.punch_variant_a},
               {DDMID::FinisherVariant, &s.punch_variant_b}};
  // These settings are read as stored, without asking whether the page shows them disabled or
  // hidden. Each one must be readable; the first failure returns before any layer is added.
  for (const auto& r : reads) {
    const auto value = settings.Int(r.id);
    if (!value) return kPictureSettingUnreadable;
    *r.value = *value;
  }
  std::vector<LayerRow> rows;
  SelectPaperPathRows(ComputePaperPathIndexes(s), rows);
  return LoadRows(control, rows, palette, out);
}

// One condition of an image record against the settings: 1 holds, 0 not,
// -1 a setting that cannot be read. Only equal and not equal are known.
int ImageConditionHolds(const SettingsView& settings, const ModelValueItem& c) {
  // Tested before the setting is read, so an unknown operator answers 0 and not -1 even when the
  // setting is unreadable.
  if (c.op != 1 && c.op != 2) return 0;
  const auto value = settings.Read(c.setting);
  if (!value) return -1;
  bool equal = false;
  // Type 6 is compared as text up to the terminating null. An operand without a value answers 0
  // for "not equal" as well as for "equal".
  if (c.operand.type == 6) {
    if (!c.operand.has_value()) return 0;
    equal = value->Text() == std::u16string_view(static_cast<const WCHAR*>(c.operand.value));
  } else {
    std::int64_t operand = 0;
    if (!ImageOperandNumber(c.operand, operand)) return 0;
    equal = static_cast<std::int64_t>(c.operand.type == 5 ? value->Unsigned() : value->Int()) == operand;
  }
  // Operator 1 holds when the two are equal, operator 2 when they differ: with a setting of 3 and
  // an operand of 4, operator 1 gives 0 and operator 2 gives 1.
  return (c.op == 1) == equal ? 1 : 0;
}

// The model's condition walk (connector 2 or-chains, 3 and 4 end a rule),
// with `counts` telling which conditions are looked at: 1 holds, 0 not, -1
// error.
template <typename Counts>
int EvaluateImageConditions(const SettingsView& settings, const std::vector<ModelValueItem>& conditions,
                            Counts counts) {
  // A picture without conditions is drawn unconditionally.
  if (conditions.empty()) return 1;
  int count = 0;
  std::size_t i = 0;
  while (i < conditions.size()) {
    const ModelValueItem& c = conditions[i];
    int holds = 0;
    // A setting that does not count is treated as a condition that fails, and it is not read, so
    // it cannot raise the error result. In an or-chain the next alternative can still hold;
    // elsewhere the rule fails.
    if (counts(c.setting)) {
      holds = ImageConditionHolds(settings, c);
      if (holds < 0) return -1;
    }
    if (holds) {
      ++count;
      // The rule ends with its last condition holding. The count is at least 1 here, and the
      // caller only tells negative, zero and positive apart.
      if (c.connector == 3 || c.connector == 4) return count;
      ++i;
      // One alternative is enough, so the rest of the or-chain is skipped, including its last
      // member, which carries a different connector. For A(2) B(2) C(1) D(3) with A holding, B and
      // C are passed over and D is looked at next; if D holds, the result is 2.
      if (c.connector == 2) {
        while (i < conditions.size() && conditions[i].connector == 2) ++i;
        if (i < conditions.size()) {
          // The skipped last alternative also closes the rule, so the rule holds without further
          // tests.
          if (conditions[i].connector == 3 || conditions[i].connector == 4) return count;
          ++i;
        }
      }
      continue;
    }
    // A failed alternative is not yet a failed rule: the next one in the chain is tried and the
    // count is kept.
    if (c.connector == 2) {
      ++i;
      continue;
    }
    // The rule has failed, so its count is dropped and the walk moves past the condition that ends
    // it, to the first condition of the next rule. The search starts at the failed condition
    // itself, which may be the one with connector 3 or 4.
    count = 0;
    while (i < conditions.size() && conditions[i].connector != 3 && conditions[i].connector != 4) ++i;
    ++i;
  }
  return count;
}

int MakeOptionImageLayers(HWND page, HWND control, std::int32_t id, const SettingsView& settings, HPALETTE* palette,
                          LayerList& out) {
  ModelContext* model = GetSheetModel(page);
  if (!model) return kPictureBadArgument;
  SheetState* sheet = GetSheetState(page);
  const bool skip_second_finisher = sheet && HasFeatureFlag(sheet, ModelFeature::kSecondFinisherNotDrawn);
  const auto counts = [&](DDMID setting) {
    // Control 1310 takes account of device options and DeviceOptionPicture alone. For other
    // controls each setting counts, except SecondFinisher where the model's feature flag excludes
    // it.
    if (id == 1310) return vorl::is_device_option(setting) || setting == DDMID::DeviceOptionPicture;
    return !(skip_second_finisher && setting == DDMID::SecondFinisher);
  };
  // Record numbers start at 1. The walk ends at the first number for which no record is returned,
  // and the layers gathered so far are then the result.
  for (std::uint16_t index = 1;; ++index) {
    ModelRecordPtr record;
    if (GetModelRecord(true, model->model, model->base, ModelRecordKind::kPlacedPicture, index, record) != kPclOk)
      break;
    const auto* placed = dynamic_cast<const ModelPlacedPictureRecord*>(record.get());
    if (!placed) return kPictureRecordUnreadable;
    const int holds = EvaluateImageConditions(settings, placed->conditions, counts);
    if (holds < 0) return kPictureSettingUnreadable;
    if (holds == 0) continue;
    std::uint16_t x = 0, y = 0;
    std::vector<std::uint8_t> dib;
    if (GetPlacedPictureImage(model->model, model->base, placed, x, y, dib) != kPclOk)
      return kPictureRecordUnreadable;
    // Stops at the first image that cannot be loaded, unlike LoadRows, which leaves it out and
    // goes on. The position comes from the picture's record.
    if (AddLayerFromDib(control, dib, x, y, palette, out) != kLoadOk) return kPictureNotLoaded;
  }
  return kPictureOk;
}

int MakeModelImageLayer(HWND page, HWND control, HPALETTE* palette, LayerList& out) {
  ModelContext* model = GetSheetModel(page);
  if (!model) return kPictureBadArgument;
  std::vector<std::uint8_t> dib;
  // The call needs these two outputs, but the layer does not use them: the image is placed at 0,
  // 0.
  std::uint16_t v1 = 0, v2 = 0;
  if (!GetModelImage(model->model, model->base, dib, v1, v2)) return kPictureRecordUnreadable;
  if (AddLayerFromDib(control, dib, 0, 0, palette, out) != kLoadOk) return kPictureNotLoaded;
  return kPictureOk;
}

int MakeSinglePictureLayer(HWND page, HWND control, std::int32_t id, HPALETTE* palette, LayerList& out) {
  // The page writes its index through the pointer in the message. SendMessageW returns only after
  // the message is handled, so a local variable will do; a posted message would outlive it. If the
  // page does not answer, the index stays kNoPage.
  std::int32_t index = kNoPage;
  SendMessageW(page, kMsgAskPageIndex, 0, reinterpret_cast<LPARAM>(&index));
  const ControlItem* item = FindControlItemById(page, index, id);
  // extra is cast without a type test, so the item behind a control with source kSingle must carry
  // a SinglePicture.
  const auto* picture = item ? static_cast<const SinglePicture*>(item->extra) : nullptr;
  if (!picture) return kPictureBadArgument;
  HBITMAP bitmap = nullptr;
  if (LoadIllustrationBitmap(GetResourceInstance(), control, static_cast<std::int32_t>(picture->bitmap_id), palette,
                             &bitmap) != kLoadOk)
    return kPictureNotLoaded;
  out.Add(bitmap, 0, 0);
  return kPictureOk;
}

// Adjusts one range of the table by one set.
void AdjustPaletteRange(std::span<std::uint8_t> table, int first, int last, std::int32_t colour_mode,
                        std::array<std::int16_t, 3> set) {
  // Saturation has no use when the colours end up grey. The set is passed by value, so clearing it
  // here does not change the caller's adjustments.
  if (colour_mode == kMonochrome) set[1] = 0;
  // With three zeros no matrix is built or applied, but the grey conversion below still runs.
  const bool adjusted = set[0] != 0 || set[1] != 0 || set[2] != 0;
  ColorAdjustMatrix matrix{};
  if (adjusted && BuildColorAdjustMatrix(&matrix, set[0], set[1], set[2]) != 0) return;
  // Entry i takes bytes 4i to 4i+3 and last is included. A table shorter than the range ends the
  // loop early: entry 127 needs 512 bytes.
  for (int i = first; i <= last && static_cast<std::size_t>(4 * i + 3) < table.size(); ++i) {
    std::uint8_t* quad = table.data() + 4 * i;  // blue, green, red, 0
    if (adjusted) ApplyColorAdjustMatrix(&matrix, quad, quad, 1);
    // Grey is taken after the adjustment, so brightness and contrast still shape the result.
    if (colour_mode == kMonochrome) {
      std::uint8_t grey = 0;
      RgbToGray(quad, &grey, 1, 1);
      quad[0] = quad[1] = quad[2] = grey;
    }
  }
}

int MakeColourSampleLayer(HWND control, const SettingsView& settings, HPALETTE* palette, LayerList& out) {
  const auto separate = settings.Int(DDMID::SeparateAdjustments);
  const auto mode = settings.Int(DDMID::ColorMode);
  // The colour settings choice must be readable, though its value is not used for this sample.
  if (!separate || !mode || !settings.Int(DDMID::ColorSettingsChoice)) return kPictureSettingUnreadable;
  // The order of the sets is fixed by AdjustSampleColours, which uses the indexes 0 text, 1
  // graphics, 2 images and 3 common. Within a set it is brightness, saturation, contrast, the
  // order AdjustPaletteRange expects.
  constexpr DDMID kSets[4][3] = {
      {DDMID::TextBrightness, DDMID::TextSaturation, DDMID::TextContrast},
      {DDMID::GraphicsBrightness, DDMID::GraphicsSaturation, DDMID::GraphicsContrast},
      {DDMID::ImageBrightness, DDMID::ImageSaturation, DDMID::ImageContrast},
      {DDMID::Brightness, DDMID::Saturation, DDMID::Contrast},
  };
  SampleAdjustments sets{};
  // All twelve values are read whether or not the separate sets are in use, so one unreadable
  // value stops the sample in either case.
  for (int k = 0; k < 4; ++k)
    for (int n = 0; n < 3; ++n) {
      const auto value = settings.Int(kSets[k][n]);
      if (!value) return kPictureSettingUnreadable;
      sets[k][n] = static_cast<std::int16_t>(*value);
    }
  HGLOBAL loaded = nullptr;
  const std::span<const std::uint8_t> resource =
      LoadDibResource(GetResourceInstance(), vorlres::id(vorlres::BitmapId::kColourSample), &loaded);
  if (resource.empty()) return kPictureNotLoaded;
  // Resource memory is read-only, so the colours are changed in a copy, which must be made before
  // the resource is released.
  std::vector<std::uint8_t> dib(resource.begin(), resource.end());
  FreeResource(loaded);
  // The table is a view into dib: changes to it land in the image that becomes the layer, and dib
  // must not be resized while the view is in use.
  const std::span<std::uint8_t> table = DibColourTable(dib);
  if (table.empty()) return kPictureNotLoaded;
  AdjustSampleColours(table, *separate == 1, *mode, sets);
  if (AddLayerFromDib(control, dib, 0, 0, palette, out) != kLoadOk) return kPictureNotLoaded;
  return kPictureOk;
}

// The colour-mode sample's pictures: rows of {first key, second key,
// picture}, a key of kAny matching every value.
constexpr std::int32_t kAny = -1;
struct SampleRow {
  std::int32_t first;
  std::int32_t second;
  std::int32_t picture;
};
// By the colour management alone, for automatic colour and for colour.
constexpr SampleRow kAutoByManagement[] = {{1, kAny, 895}, {3, kAny, 914}, {4, kAny, 916}};
// Neither table by management has a row for 2, since that value goes to the tables by choice and
// rendering.
constexpr SampleRow kColourByManagement[] = {{1, kAny, 896}, {3, kAny, 915}, {4, kAny, 917}};
// Black and white, by the colour settings choice.
constexpr SampleRow kGreyByChoice[] = {{1, kAny, 903},   {513, kAny, 901}, {769, kAny, 902}, {8, kAny, 902},
                                       {264, kAny, 903}, {776, kAny, 902}, {257, kAny, 901}, {1025, kAny, 901}};
// With the driver's colour matching, by the choice and the rendering.
constexpr SampleRow kAutoMatched[] = {
    {1, 0, 900},    {1, 1, 909},    {1, 4, 940},    {1, 2, 926},    {1, 8, 925},    {1, 6, 947},    {1, 9, 1015},
    {264, 0, 900},  {264, 1, 909},  {264, 4, 940},  {264, 2, 926},  {264, 8, 925},  {264, 6, 947},  {264, 9, 1015},
    {8, 0, 898},    {8, 1, 908},    {8, 4, 939},    {8, 2, 919},    {8, 8, 918},    {8, 6, 946},    {8, 9, 1014},
    {769, 0, 898},  {769, 1, 908},  {769, 4, 939},  {769, 2, 919},  {769, 8, 918},  {769, 6, 946},  {769, 9, 1014},
    {776, 0, 898},  {776, 1, 908},  {776, 4, 939},  {776, 2, 919},  {776, 8, 918},  {776, 6, 946},  {776, 9, 1014},
    {257, 0, 897},  {257, 4, 938},  {257, 2, 924},  {257, 6, 945},  {257, 9, 1013}, {513, 0, 897},  {513, 4, 938},
    {513, 2, 924},  {513, 6, 945},  {513, 9, 1013}, {1032, 0, 899}, {1032, 1, 910}, {1032, 4, 941}, {1032, 2, 948},
    {1032, 8, 920}, {1032, 6, 933},
};
// Fewer pairs than for automatic colour: there are no rows for the choices 264, 513 and 776, nor
// for rendering 9. A pair without a row yields picture 0.
constexpr SampleRow kColourMatched[] = {
    {1, 0, 906},    {1, 1, 912},    {1, 4, 943},    {1, 2, 936},    {1, 8, 922},    {1, 6, 931},
    {257, 0, 906},  {257, 1, 912},  {257, 4, 943},  {257, 2, 936},  {257, 8, 922},  {257, 6, 931},
    {8, 0, 905},    {8, 1, 911},    {8, 4, 942},    {8, 2, 935},    {8, 8, 921},    {8, 6, 932},
    {769, 0, 905},  {769, 1, 911},  {769, 4, 942},  {769, 2, 935},  {769, 8, 921},  {769, 6, 932},
    {1032, 0, 907}, {1032, 1, 913}, {1032, 4, 944}, {1032, 2, 937}, {1032, 8, 923}, {1032, 6, 930},
};
constexpr std::int32_t kDriverMatching = 2;

template <std::size_t N>
std::int32_t FindSample(const SampleRow (&rows)[N], std::int32_t first, std::int32_t second) {
  // Only the second key honours kAny; the first must be equal. The first matching row wins, and 0
  // means no picture.
  for (const SampleRow& row : rows)
    if (row.first == first && (row.second == kAny || row.second == second)) return row.picture;
  return 0;
}

int MakeColourModeSampleLayer(HWND control, const SettingsView& settings, HPALETTE* palette, LayerList& out) {
  const auto mode = settings.Int(DDMID::ColorMode);
  const auto choice = settings.Int(DDMID::ColorSettingsChoice);
  const auto rendering = settings.Int(DDMID::ColorRendering);
  const auto management = settings.Int(DDMID::ColorManagement);
  // All four settings must be readable, even those the colour mode at hand does not use.
  if (!mode || !choice || !rendering || !management) return kPictureSettingUnreadable;
  const std::int32_t picture = ColourModeSamplePicture(*mode, *choice, *rendering, *management);
  // No table row fits the combination, which is reported as a failure instead of loading bitmap 0.
  if (picture == 0) return kPictureFailed;
  HBITMAP bitmap = nullptr;
  if (LoadIllustrationBitmap(GetResourceInstance(), control, picture, palette, &bitmap) != kLoadOk)
    return kPictureNotLoaded;
  out.Add(bitmap, 0, 0);
  return kPictureOk;
}

}  // namespace

// Picks the table by colour mode, with 0 and 3 sharing the automatic ones. Mode 2 with management
// 2, choice 8 and rendering 4 gives 942; with management 3 the choice and rendering are ignored
// and it gives 915. An unknown mode gives 0.
std::int32_t ColourModeSamplePicture(std::int32_t colour_mode, std::int32_t choice, std::int32_t rendering,
                                     std::int32_t management) {
  switch (colour_mode) {
    case 0:
    case 3:
      return management == kDriverMatching ? FindSample(kAutoMatched, choice, rendering)
                                           : FindSample(kAutoByManagement, management, 0);
    case 1:
      return FindSample(kGreyByChoice, choice, 0);
    case 2:
      return management == kDriverMatching ? FindSample(kColourMatched, choice, rendering)
                                           : FindSample(kColourByManagement, management, 0);
    default:
      return 0;
  }
}

// Reads on after a failure, so the state is as complete as possible and the status only records
// that some setting was unreadable. Fields of settings that are not read keep what they held on
// entry.
int ReadFinishingPictureState(HWND page, const SettingsView& settings, FinishingPictureState& s) {
  int status = kPictureOk;
  const auto read = [&](DDMID id, std::int32_t& value) {
    if (!ReadPictureSetting(page, settings, id, value)) status = kPictureSettingUnreadable;
  };
  read(DDMID::LayoutOrientation, s.side);
  read(DDMID::Orientation, s.orientation);
  // Goes through a local because the state holds a yes or no: only the value 1 means collated, and
  // a Collate the page shows disabled counts as 0.
  std::int32_t collate = 0;
  read(DDMID::Collate, collate);
  s.collate = collate == 1;
  read(DDMID::Duplex, s.duplex);
  // The colour mode is read whatever the page shows.
  if (const auto mode = settings.Int(DDMID::ColorMode))
    s.colour_mode = *mode;
  else
    status = kPictureSettingUnreadable;
  read(DDMID::SecondSourceOn, s.second_source);
  read(DDMID::PagesPerSheet, s.pages_per_sheet);
  read(DDMID::NupOrder, s.arrangement);
  read(DDMID::PageLayout, s.layout);
  read(DDMID::PosterTiles, s.grid);
  read(DDMID::PosterCutLines, s.poster_overlay);
  // Only whether there is a name matters, and it is read whatever state the page gives the
  // setting.
  if (const auto text = settings.Text(DDMID::WatermarkName))
    s.watermark_text = !text->empty();
  else
    status = kPictureSettingUnreadable;
  read(DDMID::StaplePosition, s.staple);
  read(DDMID::PunchPosition, s.punch);
  read(DDMID::PunchVariantA, s.punch_variant_a);
  read(DDMID::FinisherVariant, s.punch_variant_b);
  read(DDMID::PaperSize, s.paper_size);
  read(DDMID::BookletBinding, s.booklet_binding);
  read(DDMID::BookletMode, s.booklet);
  read(DDMID::HalfTurn, s.binding);
  read(DDMID::SecondSourceMode, s.second_source_mode);
  read(DDMID::BookletSubsetJobs, s.booklet_subsets);
  read(DDMID::CoverSheet, s.cover_sheet);
  read(DDMID::SecondSourceChoice, s.second_source_choice);
  read(DDMID::ResetPerPage, s.reset_per_page);
  read(DDMID::FinishingOverlay, s.finishing_overlay);
  read(DDMID::ChoiceSelector, s.choice_selector);
  read(DDMID::ChoiceA, s.choice_a);
  read(DDMID::ChoiceB, s.choice_b);
  // Stops at the first annotation item that is not 0. The local starts at 0 each time, so an item
  // the page shows disabled or hidden counts as off and the next one is tried.
  for (unsigned n = 0; n < vorl::kAnnotationItems && s.annotation == 0; ++n) {
    std::int32_t on = 0;
    read(vorl::annotation_item(n), on);
    s.annotation = on;
  }
  return status;
}

// Writes out only when it returns true. The value is widened to 64 bits by its type: with all bits
// set, a 32-bit signed operand gives -1 and an unsigned one 4294967295.
bool ImageOperandNumber(const ModelTypedValue& operand, std::int64_t& out) {
  if (!operand.has_value()) return false;
  // The model gives each operand its own length: a number is read only
  // when its type's width lies within it.
  const std::int32_t width = operand.type == kValueText ? 0 : GetSettingValueSize(nullptr, operand.type, 0);
  // Text and types without a size have width 0 and are refused. A 4-byte type whose operand is
  // only 2 bytes long is refused too, as reading it would pass its end.
  if (width == 0 || operand.length < width) return false;
  const auto* p = static_cast<const std::uint8_t*>(operand.value);
  switch (operand.type) {
    case kValueInt32:
    case kValueLong:
    case kValueFontLong:
      out = static_cast<std::int32_t>(vbytes::load_u32(p));
      return true;
    case kValueULong:
      out = vbytes::load_u32(p);
      return true;
    case kValueShort:
      out = static_cast<std::int16_t>(vbytes::load_u16(p));
      return true;
    case kValueUShort:
      out = vbytes::load_u16(p);
      return true;
    case kValueByte:
      out = p[0];
      return true;
    default:
      return false;
  }
}

void AdjustSampleColours(std::span<std::uint8_t> table, bool separate, std::int32_t colour_mode,
                         const SampleAdjustments& sets) {
  // The ranges include both ends and together cover the entries 2 to 127, so the common set
  // touches the same entries as the three separate ones: 96 for images, 16 for text and 14 for
  // graphics. The entries 0 and 1 keep their colours in both cases.
  if (separate) {
    AdjustPaletteRange(table, 2, 97, colour_mode, sets[2]);
    AdjustPaletteRange(table, 98, 113, colour_mode, sets[0]);
    AdjustPaletteRange(table, 114, 127, colour_mode, sets[1]);
  } else {
    AdjustPaletteRange(table, 2, 127, colour_mode, sets[3]);
  }
}

// The control must be a direct child of the page, because the settings and the model are asked of
// its parent. The result is the status of the maker chosen; a control without a picture entry
// gives kPictureFailed.
int BuildIllustrationLayers(HWND control, std::int32_t control_id, HPALETTE* palette, LayerList& out) {
  HWND page = GetParent(control);
  std::uint8_t* block = nullptr;
  std::uint8_t* priv = nullptr;
  if (!GetPageSettings(page, &block, &priv)) return kPictureBadArgument;
  const SettingsView settings = SettingsView::OfBlock(block, priv);
  const PictureControl* picture = FindPictureControl(control_id);
  if (!picture) return kPictureFailed;
  // Only the option images and the single picture need the control id as well, the first to decide
  // which settings count, the second to find its item on the page.
  switch (picture->source) {
    case PictureSource::kFinishing:
      return MakeFinishingLayers(page, control, settings, palette, out);
    case PictureSource::kPaperPath:
      return MakePaperPathLayers(control, settings, palette, out);
    case PictureSource::kOptionImages:
      return MakeOptionImageLayers(page, control, control_id, settings, palette, out);
    case PictureSource::kModelImage:
      return MakeModelImageLayer(page, control, palette, out);
    case PictureSource::kColourSample:
      return MakeColourSampleLayer(control, settings, palette, out);
    case PictureSource::kColourModeSample:
      return MakeColourModeSampleLayer(control, settings, palette, out);
    case PictureSource::kSingle:
      return MakeSinglePictureLayer(page, control, control_id, palette, out);
  }
  return kPictureFailed;
}

}  // namespace vorlui
