// The paper-margin checks of the margin and paper-size entries and of a
// sheet that opens.
#include "controls/margin_checks.h"

#include <memory>

#include "controls/page_data.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/constraints/paper_size_checks.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;
using vorlres::StringId;

namespace vorlui {
namespace {

// Any other orientation value is treated as portrait.
constexpr std::uint32_t kLandscape = 2;
// The notices are built within this many characters.
constexpr std::size_t kMarginNoticeChars = 1024;
constexpr int kUnitChars = 32;

struct MarginArrayFree {
  // A deleter has no way to report a failure, so the result is dropped. unique_ptr does not call
  // it for a null array.
  void operator()(PaperMarginArray* array) const { (void)FreePaperMarginArray(array); }
};
using MarginArrayPtr = std::unique_ptr<PaperMarginArray, MarginArrayFree>;

// The model's machine-wide registry path, where the user's margins live.
std::u16string RegistryPath(ModelContext* model) {
  // An empty result stands for no model, an unreadable path or an absent one. The callers turn it
  // into a null pointer before they pass it to the margin store.
  ModelText path;
  if (!model || ReadModelRegistryPath(model->model, 0, path) != kPclOk || !path.present()) return {};
  return std::u16string(path.view());
}

// The group of a position: 0 is compared with the width, 1 with the length.
int GroupOf(int position, bool landscape) {
  // Opposite margins are two positions apart, so odd or even tells the axis. Portrait maps 0 and 2
  // to the width and 1 and 3 to the length; landscape swaps the two.
  const bool even = position % 2 == 0;
  return landscape ? (even ? 1 : 0) : (even ? 0 : 1);
}

// The user papers whose size can vary, in the model's order.
struct VariablePaper {
  std::uint16_t id = 0;
  std::uint16_t size[2] = {};
};

}  // namespace

// Brings both modes to the same form, four margins, two dimensions and a margin position, and then
// compares one pair of margins with one dimension. `margins` may be null when a size was edited,
// and `size` and `array` are not used when a margin was edited.
int CheckMarginValue(HANDLE printer, const SettingsContext& context, std::uint16_t paper, int position,
                     const std::int32_t* margins, const std::uint16_t size[2], const PaperMarginArray* array,
                     std::uint32_t user_store, int mode) {
  const SettingResult<std::uint32_t> orientation = context.settings.Unsigned(DDMID::Orientation);
  if (!orientation) return kMarginCheckFailed;
  const bool landscape = *orientation == kLandscape;
  std::int32_t used[4] = {};
  std::uint16_t dimensions[2] = {};
  if (mode == kMarginEdited) {
    if (!margins || position < 0 || position > 3 || !GetPaperIdSize(&context, paper, dimensions))
      return kMarginCheckFailed;
    std::copy(margins, margins + 4, used);
  } else if (mode == kSizeEdited) {
    if (!size || (position != 0 && position != 1)) return kMarginCheckFailed;
    // Only the size was edited, so the margins to compare it with are read from the store for the
    // current orientation.
    const std::u16string path = RegistryPath(context.model);
    if (LookupPaperMargins(printer, paper, used, path.empty() ? nullptr : path.c_str(), array, user_store,
                           static_cast<int>(*orientation)) != kMarginOk)
      return kMarginCheckFailed;
    // An unknown paper size is no error here: the edited dimension is filled in next, and it is
    // the only one compared.
    if (!GetPaperIdSize(&context, paper, dimensions)) dimensions[0] = dimensions[1] = 0;
    dimensions[position] = size[position];
    // A width is on the axis of position 1 in landscape, a length in portrait.
    position = (position == 0) == landscape ? 1 : 0;
  } else {
    return kMarginCheckFailed;
  }
  const int group = GroupOf(position, landscape);
  // The lower position of the pair on that axis; its opposite is two further. Position 3 in
  // landscape gives group 0 and `first` 1, so margins 1 and 3 are compared with the width.
  const int first = landscape ? (group == 0 ? 1 : 0) : (group == 0 ? 0 : 1);
  // Stored margins come from the user's store: summed wide, so two large
  // ones cannot wrap round into a fit, and a negative one never fits.
  if (used[first] < 0 || used[first + 2] < 0) return kMarginsDoNotFit;
  const std::int64_t sum = std::int64_t{used[first]} + used[first + 2];
  // The margins must leave something over: on a width of 2100, margins of 1050 and 1050 do not
  // fit, while 1049 and 1050 do.
  return sum < dimensions[group] ? kMarginsFit : kMarginsDoNotFit;
}

// Puts the value just typed in place of the old one and leaves the caller's margins as they are.
// Missing settings, a position out of range and an array that cannot be loaded answer
// kMarginCheckFailed, which callers must keep apart from kMarginsDoNotFit.
int CheckMarginEntry(const ControlEvent* event, const std::int32_t margins[4], std::uint16_t paper, int position,
                     std::int32_t value, int mode) {
  const SheetState* sheet = event ? GetSheetState(event->page) : nullptr;
  if (!sheet || !event->settings || !event->priv || position < 0 || position > (mode == kMarginEdited ? 3 : 1))
    return kMarginCheckFailed;
  // The event's model goes before the sheet's, which serves when the event has none.
  const SettingsContext context{event->model ? event->model : sheet->model,
                                SettingsView::OfBlock(event->settings, event->priv)};
  std::int32_t edited[4] = {};
  std::uint16_t size[2] = {};
  if (mode == kMarginEdited) {
    if (!margins) return kMarginCheckFailed;
    std::copy(margins, margins + 4, edited);
    edited[position] = value;
  } else {
    // The other dimension stays 0, which does no harm as CheckMarginValue reads only the edited
    // one.
    size[position] = static_cast<std::uint16_t>(value);
  }
  // When the setting cannot be read, the printer's store is assumed.
  const std::uint32_t user_store = context.settings.Unsigned(DDMID::MarginsInUserStore).value_or(0);
  MarginArrayPtr array(LoadPaperMarginArray(sheet->printer));
  if (!array) return kMarginCheckFailed;
  return CheckMarginValue(sheet->printer, context, paper, position, edited, size, array.get(), user_store, mode);
}

// Collects the user papers first and then checks each in kSizeEdited mode with its own current
// size. After an answer of 0, `listed` may already hold some papers and should not be used.
int CheckAllPaperMargins(HANDLE printer, const SettingsContext& context, std::uint32_t user_store,
                         MarginPaperList& listed) {
  listed.fill(0);
  ModelContext* model = context.model;
  if (!model) return kMarginCheckFailed;
  std::vector<VariablePaper> papers;
  // Model records count from 1. The loop ends at the first index without a record or when 20
  // papers are collected; records that are skipped do not count towards the 20.
  for (std::uint16_t index = 1; papers.size() < kMarginCheckedPapers; ++index) {
    ModelRecordKind kind{};
    ModelRecordPtr record;
    if (GetModelRecordByIndex(false, model->model, model->base, DDMID::ModelPaper, index, kind, record) != kPclOk ||
        !record)
      break;
    const auto* paper = dynamic_cast<const ModelPaperRecord*>(record.get());
    if (!paper || !IsCustomPaperId(paper->key)) continue;
    // Equal first and second sizes mean the paper's size is fixed.
    if (paper->size.first.width == paper->size.second.width && paper->size.first.height == paper->size.second.height)
      continue;
    VariablePaper p;
    p.id = paper->key;
    if (!GetPaperIdSize(&context, p.id, p.size)) return kMarginCheckFailed;
    papers.push_back(p);
  }
  MarginArrayPtr array(LoadPaperMarginArray(printer));
  if (!array) return kMarginCheckFailed;
  int answer = kMarginsFit;
  // The loop goes on after a misfit, so that all misfits among the collected papers are listed.
  for (std::size_t i = 0; i < papers.size(); ++i) {
    for (int axis = 0; axis < 2; ++axis) {
      const int fits = CheckMarginValue(printer, context, papers[i].id, axis, nullptr, papers[i].size, array.get(),
                                        user_store, kSizeEdited);
      if (fits == kMarginCheckFailed) return kMarginCheckFailed;
      if (fits == kMarginsDoNotFit) {
        // The paper keeps its place, so the list can have gaps: if only the third paper fails,
        // listed[2] holds its id and the rest stay 0. A paper failing on both axes writes the same
        // slot twice.
        listed[i] = papers[i].id;
        answer = kMarginsDoNotFit;
      }
    }
  }
  return answer;
}

// With the user's store each paper is written at once, so a failure can leave the earlier ones
// reset. With the printer's store the changes go into the array, which is saved once after the
// loop.
bool ResetListedPaperMargins(HANDLE printer, const SettingsContext& context, std::uint32_t user_store,
                             const MarginPaperList& listed) {
  const SettingResult<std::uint32_t> orientation = context.settings.Unsigned(DDMID::Orientation);
  if (!orientation) return false;
  const int kind = static_cast<int>(*orientation);
  std::int32_t defaults[4] = {};
  if (GetDefaultPaperMargins(defaults, kind) != kMarginOk) return false;
  const std::u16string path = RegistryPath(context.model);
  MarginArrayPtr array(user_store ? nullptr : LoadPaperMarginArray(printer));
  if (!user_store && !array) return false;
  for (std::uint16_t paper : listed) {
    // A 0 is a gap left by a paper that fits, not the end of the list.
    if (paper == 0) continue;
    const std::int16_t written =
        user_store ? WritePaperMarginHkcu(printer, paper, defaults, path.empty() ? nullptr : path.c_str(), kind)
                   : SetPaperMarginInArray(printer, paper, defaults, array.get(), kind);
    if (written != kMarginOk) return false;
  }
  if (!user_store && SavePaperMarginArray(printer, array.get()) != kMarginOk) return false;
  // Set last, so that the setting does not point to a store whose margins could not be written.
  return context.settings.SetNumber(DDMID::MarginsInUserStore, user_store ? 1 : 0) == SettingStatus::Ok;
}

// Must run before ResetListedPaperMargins, since it reads the margins that call overwrites. The
// lines are appended to what `lines` holds, and after a 0 the lines of earlier papers may already
// be there.
int BuildMarginResetLines(HANDLE printer, const SettingsContext& context, std::uint32_t user_store,
                          const MarginPaperList& listed, ChangeLines& lines) {
  const SettingResult<std::uint32_t> orientation = context.settings.Unsigned(DDMID::Orientation);
  if (!orientation) return 0;
  const std::u16string path = RegistryPath(context.model);
  MarginArrayPtr array(LoadPaperMarginArray(printer));
  if (!array) return 0;
  const std::u16string unit = LoadResourceText(vorlres::id(StringId::kMetricUnitName), kUnitChars);
  const std::u16string by = LoadResourceText(vorlres::id(StringId::kSizeSeparator), kUnitChars);
  const std::u16string reset = LoadResourceText(vorlres::id(StringId::kMarginsReset), kUnitChars * 4);
  const std::u16string margin = FormatValueText(1, false, kValueLong, kDefaultPaperMargin) + u" " + unit;
  // Fills the resource's pattern with the paper and its margins. An empty result means failure and
  // is tested by the caller below.
  const auto line = [](const std::u16string& paper, const std::u16string& value) -> std::u16string {
    WCHAR text[kMarginNoticeChars] = {};
    const ULONG_PTR args[] = {reinterpret_cast<ULONG_PTR>(paper.c_str()), reinterpret_cast<ULONG_PTR>(value.c_str())};
    if (FormatResourceString(text, kMarginNoticeChars, vorlres::id(StringId::kSettingLine), args) != 1) return {};
    return text;
  };
  std::size_t used = 0;
  for (std::uint16_t paper : listed) {
    if (paper == 0) continue;
    const SettingResult<std::u16string_view> name =
        context.settings.Text(vorl::custom_paper_name(CustomPaperIdToIndex(paper)));
    std::uint16_t size[2] = {};
    std::int32_t had[4] = {};
    if (!name || !GetPaperIdSize(&context, paper, size) ||
        LookupPaperMargins(printer, paper, had, path.empty() ? nullptr : path.c_str(), array.get(), user_store,
                           static_cast<int>(*orientation)) != kMarginOk)
      return 0;
    // Whole millimetres of the tenths the paper is kept in.
    const std::u16string paper_text = std::u16string(*name) + u" (" + FormatValueText(0, false, kValueLong, size[0] / 10) +
                                      by + FormatValueText(0, false, kValueLong, size[1] / 10) + unit + u")";
    // The four margins it had, one when they are all the same.
    std::u16string was;
    // Four equal margins stop the loop after the first one: 50, 50, 50, 50 is shown as one value,
    // but 50, 50, 50, 60 as four with " / " between them.
    for (int i = 0; i < 4; ++i) {
      if (i > 0 && had[0] == had[1] && had[0] == had[2] && had[0] == had[3]) break;
      if (i > 0) was += u" / ";
      was += FormatValueText(1, true, kValueLong, had[i]);
    }
    const std::u16string before = line(paper_text, was + u" " + unit);
    const std::u16string after = line(paper_text, margin);
    if (before.empty() || after.empty()) return 0;
    // A notice has room for so much; the papers beyond it are reset all
    // the same.
    used += before.size() + after.size() + reset.size() + 3;
    // The 3 added above counts the two line ends and the space before the reset text. The test
    // comes before the append, so a paper is shown with both its lines or not at all: at 300
    // characters each, the fourth would bring 1200, and three are shown. The answer is still 1.
    if (used >= kMarginNoticeChars) break;
    lines.before += before + u"\n";
    lines.after += after + u" " + reset + u"\n";
  }
  return 1;
}

}  // namespace vorlui
