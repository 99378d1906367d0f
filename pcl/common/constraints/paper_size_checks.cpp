// Paper-size checks of the constraint rules and the size lookups they use.
#include "pclcommon/constraints/paper_size_checks.h"

#include <algorithm>

#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/settings/settings_records.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;
using namespace vorl::setting_value;

namespace {

// The fixed window of user-defined sizes of the orientation checks.
constexpr std::uint16_t kWindowShortMin = 1000;
constexpr std::uint16_t kWindowShortMax = 3048;
constexpr std::uint16_t kWindowLongMin = 1397;
constexpr std::uint16_t kWindowLongMax = 4318;

// Both bounds are inclusive. Turned asks whether the sheet would fit with width and height
// exchanged: for a range of 1000 to 3048 by 1397 to 4318, a size of 4200 by 2100 is not Upright,
// as 4200 exceeds 3048, but it is Turned, since 2100 by 4200 lies inside.
struct Range {
  std::uint16_t min_width = 0;
  std::uint16_t min_height = 0;
  std::uint16_t max_width = 0;
  std::uint16_t max_height = 0;

  bool Upright(std::uint16_t w, std::uint16_t h) const {
    return min_width <= w && w <= max_width && min_height <= h && h <= max_height;
  }
  bool Turned(std::uint16_t w, std::uint16_t h) const { return Upright(h, w); }
};

// A setting's value as the checks see it: the change's own value when the
// change is for this setting and carries one, else the stored value.
bool ReadCheckedValue(const SettingsContext* context, const ChangeItem* change, DDMID id,
                      std::uint32_t& out) {
  // The checks thus judge the settings as if the change were already made. A null change, or one
  // without a value, gives the stored value alone.
  if (change && change->id == id && change->value) {
    out = TypedValueToUnsigned(change->type, change->value);
    return true;
  }
  const SettingResult<SettingValue> stored = context->settings.Read(id);
  if (!stored) return false;
  out = stored->Unsigned();
  return true;
}

bool Read16(const SettingsContext* context, const ChangeItem* change, DDMID id, std::uint16_t& out) {
  std::uint32_t v = 0;
  if (!ReadCheckedValue(context, change, id, v)) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

ModelFile* ModelOf(const SettingsContext* context) { return context->model ? context->model->model : nullptr; }
ModelFile* BaseOf(const SettingsContext* context) { return context->model ? context->model->base : nullptr; }

// The size range of a tray: 0, 1 or 7 as GetPaperRange.
PclStatus TrayRange(ModelContext* model, std::uint16_t kind, std::uint16_t key, Range& range) {
  return GetPaperRange(model, kind, key, &range.min_width, &range.min_height, &range.max_width, &range.max_height);
}

bool IsZero(const ModelSize& s) { return s.width == 0 && s.height == 0; }

// Reads the context and the user-defined output paper's size for the checks
// of a single paper: 0 go on, 1 the paper is not user-defined (the check does
// not fire), 2 failure.
int CustomOutputPaper(const SettingsContext* context, const ChangeItem* change, PaperContext& paper,
                      std::uint16_t& width, std::uint16_t& height) {
  std::uint16_t bits = 0;
  const int read = ReadPaperContext(context, change, &paper, &bits);
  // The paper test comes before the read flag. ReadPaperContext fills output_paper first, so a
  // field that fails later does not turn the answer for a standard paper from 1 into 2.
  if (!IsCustomPaperId(paper.output_paper)) return 1;
  if (!read) return 2;
  if (!GetCustomPaperSize(context, paper.output_paper, &width, &height)) return 2;
  return 0;
}

}  // namespace

// True means that the rule is to be skipped. One mode skips every rule; the defaults and direct
// modes each skip only the rules that carry the flag for that mode, so a rule can be silent in one
// and active in the other. Any other mode filters nothing.
bool RuleFilteredByMode(std::uint16_t mode, std::uint16_t flags) {
  if (mode == kResolveNoConditions) return true;
  if (mode == kResolveDefaults && (flags & kRuleSkipInMode1)) return true;
  if (mode == kResolveDirect && (flags & kRuleSkipInMode2)) return true;
  return false;
}

int GetCustomPaperSize(const SettingsContext* context, std::uint16_t paper_id, std::uint16_t* width,
                       std::uint16_t* height) {
  if (!context || !width || !height || !IsCustomPaperId(paper_id)) return 0;
  const std::uint16_t slot = CustomPaperIdToIndex(paper_id);
  if (slot == kNoCustomPaperSlot) return 0;
  std::uint16_t w = 0;
  std::uint16_t h = 0;
  // The null change makes these reads take the stored size, even when the change is for that width
  // or height. Both are read before either output is written, so a failure leaves the caller's
  // values alone.
  if (!Read16(context, nullptr, vorl::custom_paper_width(slot), w)) return 0;
  if (!Read16(context, nullptr, vorl::custom_paper_height(slot), h)) return 0;
  *width = w;
  *height = h;
  return 1;
}

int GetPaperIdSize(const SettingsContext* context, std::uint16_t paper_id, std::uint16_t size[2]) {
  if (!context || !size) return 0;
  if (IsCustomPaperId(paper_id)) return GetCustomPaperSize(context, paper_id, &size[0], &size[1]);
  ModelRecordPtr record;
  if (FindModelRecord(true, ModelOf(context), BaseOf(context), ModelRecordKind::kPaper, paper_id, 0, record) !=
      kPclOk)
    return 0;
  ModelSize s;
  if (GetPaperRecordSize(record.get(), s) != kPclOk) return 0;
  size[0] = s.width;
  size[1] = s.height;
  return 1;
}

// The checks below pass kind 5 for the trays that paper is taken from and 6 for the output tray.
// Bounds are written only on kPclOk; with any other status the caller's variables keep what they
// held. Each output pointer may be null.
PclStatus GetPaperRange(ModelContext* model, std::uint16_t kind, std::uint16_t tray_key, std::uint16_t* min_width,
                        std::uint16_t* min_height, std::uint16_t* max_width, std::uint16_t* max_height) {
  if (!model || tray_key == 0 || (kind != 5 && kind != 6)) return kPclBadArgument;
  ModelRecordPtr record;
  if (FindModelRecord(true, model->model, model->base, static_cast<ModelRecordKind>(kind), tray_key, 0, record) !=
      kPclOk)
    return kPclBadArgument;
  const auto* tray = dynamic_cast<const ModelTrayRecord*>(record.get());
  if (!tray) return kPclBadArgument;
  // The range counts only for a tray that lists the user-defined paper. Its absence gets a status
  // of its own, because the checks treat it as a size that does not fit and not as an error.
  if (std::find(tray->papers.begin(), tray->papers.end(), kUserDefinedPaper) == tray->papers.end())
    return kTrayTakesNoCustomSize;
  ModelSize smallest;
  ModelSize largest;
  if (GetRecordArea1(tray, smallest) != kPclOk || GetRecordArea2(tray, largest) != kPclOk) return kPclBadArgument;
  if (min_width) *min_width = smallest.width;
  if (min_height) *min_height = smallest.height;
  if (max_width) *max_width = largest.width;
  if (max_height) *max_height = largest.height;
  return kPclOk;
}

// A standard paper answers with the lower imageable size of its record. A user-defined one takes
// its stored size less the margins, held between the record's limits: width 2100 with margins of
// 50 on each side gives 2000, and an upper limit of 1900 brings it down to 1900. The lower limit
// is applied last, so it wins should the two cross.
PclStatus GetPaperPrintableLimits(const SettingsContext* context, std::uint16_t paper_id, std::uint32_t* width,
                                  std::uint32_t* height) {
  if (!context || !width || !height) return kPclBadArgument;
  ModelRecordPtr record;
  if (FindModelRecord(true, ModelOf(context), BaseOf(context), ModelRecordKind::kPaper, paper_id, 0, record) !=
      kPclOk)
    return kPclBadArgument;
  ModelSize lower;
  ModelSize upper;
  if (GetPaperRecordImageableSize(record.get(), lower) != kPclOk ||
      GetPaperRecordMaxImageableSize(record.get(), upper) != kPclOk)
    return kPclBadArgument;
  if (!IsCustomPaperId(paper_id)) {
    *width = lower.width;
    *height = lower.height;
    return kPclOk;
  }
  std::uint16_t w = 0;
  std::uint16_t h = 0;
  if (!GetCustomPaperSize(context, paper_id, &w, &h)) return kPclBadArgument;
  ModelSize left_bottom;
  ModelSize right_top;
  if (GetPaperRecordMargins(record.get(), left_bottom, right_top) != kPclOk) return kPclBadArgument;
  // Signed arithmetic lets margins larger than the sheet give a negative number, which the lower
  // limit then lifts, rather than one that wraps round to a huge size.
  std::int32_t pw = std::int32_t{w} - left_bottom.width - right_top.width;
  std::int32_t ph = std::int32_t{h} - left_bottom.height - right_top.height;
  // A record without an upper limit (zero) holds the printable size at no
  // upper bound; the lower limit always applies, so the answer is never negative.
  if (!IsZero(upper)) {
    pw = std::min<std::int32_t>(pw, upper.width);
    ph = std::min<std::int32_t>(ph, upper.height);
  }
  pw = std::max<std::int32_t>(pw, lower.width);
  ph = std::max<std::int32_t>(ph, lower.height);
  *width = static_cast<std::uint32_t>(std::max(pw, 0));
  *height = static_cast<std::uint32_t>(std::max(ph, 0));
  return kPclOk;
}

// Reading stops at the first field that fails: the fields before it are filled and the rest are
// untouched. Callers rely on this order, as they use output_paper even after a failure. Bits are
// only added, so the caller must start from a cleared word.
int ReadPaperContext(const SettingsContext* context, const ChangeItem* change, PaperContext* paper,
                     std::uint16_t* bits) {
  if (!context || !paper || !bits) return 0;
  std::uint16_t v = 0;
  if (!Read16(context, change, DDMID::OutputPaper, v)) return 0;
  *bits |= Bits(ConflictSource::kOutputPaper);
  if (v == kOutputPaperAsDocument) {
    if (!Read16(context, change, DDMID::PaperSize, v)) return 0;
    *bits |= Bits(ConflictSource::kPaperSize);
  }
  paper->output_paper = v;

  if (!Read16(context, change, DDMID::InputTray, v)) return 0;
  *bits |= Bits(ConflictSource::kInputTray);
  // A model with this feature keeps the marker value itself as the tray. Without it DefaultSource
  // supplies the tray, and its bit is added to that of the input tray.
  const bool tray_from_source =
      ModelOf(context) && HasModelFeature(ModelOf(context), ModelFeature::kTrayFromDefaultSource);
  if (v == kInputTrayAsDefaultSource && !tray_from_source) {
    if (!Read16(context, change, DDMID::DefaultSource, v)) return 0;
    *bits |= Bits(ConflictSource::kDefaultSource);
  }
  paper->input_tray = v;

  if (!Read16(context, change, DDMID::SecondSourceTray, paper->second_source_tray)) return 0;
  *bits |= Bits(ConflictSource::kSecondSourceTray);
  // This value is read in its full 32 bits and, like the cover sheet value below, sets no bit.
  // CheckRangeAction uses the two to decide whether the tray check applies at all.
  if (!ReadCheckedValue(context, change, DDMID::SecondSourceOn, paper->second_source_on)) return 0;
  if (!Read16(context, change, DDMID::CoverSheetTray, paper->cover_sheet_tray)) return 0;
  *bits |= Bits(ConflictSource::kCoverSheetTray);
  if (!Read16(context, change, DDMID::CoverSheet, paper->cover_sheet)) return 0;
  if (!Read16(context, change, DDMID::OutputTray, paper->output_tray)) return 0;
  *bits |= Bits(ConflictSource::kOutputTray);
  if (!Read16(context, change, DDMID::MpTrayPaper, paper->mp_tray_paper)) return 0;
  *bits |= Bits(ConflictSource::kMpTrayPaper);
  if (!Read16(context, change, DDMID::ExtraTrayPaper, paper->extra_tray_paper)) return 0;
  *bits |= Bits(ConflictSource::kExtraTrayPaper);
  return 1;
}

PclStatus CheckSizePairFit(const SettingsContext* context, const ChangeItem* change, std::uint16_t pair_key,
                           std::uint16_t* bits) {
  if (bits) *bits = 0;
  if (!context || !change || pair_key == 0) return kPclBadArgument;
  std::uint16_t paper = 0;
  if (!Read16(context, change, DDMID::OutputPaper, paper)) return kPclBadArgument;
  if (paper == kOutputPaperAsDocument && !Read16(context, change, DDMID::PaperSize, paper)) return kPclBadArgument;
  if (!IsCustomPaperId(paper)) return kSizeFits;
  std::uint16_t w = 0;
  std::uint16_t h = 0;
  if (!GetCustomPaperSize(context, paper, &w, &h)) return kPclBadArgument;
  ModelRecordPtr record;
  if (FindModelRecord(true, ModelOf(context), BaseOf(context), ModelRecordKind::kSizePair, pair_key, 0, record) !=
      kPclOk)
    return kPclBadArgument;
  const auto* pair = dynamic_cast<const ModelSizePairRecord*>(record.get());
  if (!pair) return kPclBadArgument;
  // The first size of the pair is the lower bound and the second the upper one. Only the upright
  // position is tried: a pair of 1000 by 1500 and 2000 by 3000 rejects a sheet of 2500 by 1800,
  // although it would lie inside when turned.
  const Range range{pair->pair.first.width, pair->pair.first.height, pair->pair.second.width,
                    pair->pair.second.height};
  if (range.Upright(w, h)) return kSizeFits;
  if (bits) *bits = Bits(ConflictSource::kOutputPaper);
  return kSizeDoesNotFit;
}

PclStatus CheckConditionSize(const SettingsContext* context, const ChangeItem* change, const ModelValueItem* item,
                             std::uint16_t* bits) {
  if (bits) *bits = 0;
  if (!context || !change || !item) return kPclBadArgument;
  PaperContext paper;
  std::uint16_t context_bits = 0;
  // Fields that cannot be read keep their defaults and are checked as such.
  (void)ReadPaperContext(context, change, &paper, &context_bits);
  if (!IsCustomPaperId(paper.output_paper)) return kSizeFits;
  std::uint16_t w = 0;
  std::uint16_t h = 0;
  if (!GetCustomPaperSize(context, paper.output_paper, &w, &h)) return kPclBadArgument;

  // Operator 8 tests the second source tray, the others the input tray. The mask narrows the
  // report to match, and since it is applied to context_bits, only settings that were in fact read
  // can be reported.
  std::uint16_t tray = paper.input_tray;
  std::uint16_t mask = 0x000F;
  if (item->op == 8) {
    tray = paper.second_source_tray;
    mask = 0x0013;
  } else if (item->op != 7 && item->op != 10 && item->op != 11 && item->op != 12) {
    return kPclBadArgument;
  }
  Range range;
  const PclStatus s = TrayRange(context->model, 5, tray, range);
  if (s != kPclOk && s != kTrayTakesNoCustomSize) return kPclBadArgument;
  // A tray that takes no user-defined size leaves this false, so it is reported as a size that
  // does not fit and not as an error.
  bool fits = false;
  if (s == kPclOk) {
    switch (item->op) {
      // Operator 11 wants the sheet turned, 12 takes either position, and 7, 8 and 10 want it
      // upright. For a range of 1000 by 1500 to 3000 by 4300, a sheet of 4200 by 2900 satisfies 11
      // and 12 but not 7.
      case 11: fits = range.Turned(w, h); break;
      case 12: fits = range.Upright(w, h) || range.Turned(w, h); break;
      default: fits = range.Upright(w, h); break;
    }
  }
  if (fits) return kSizeFits;
  if (bits) *bits = static_cast<std::uint16_t>(context_bits & mask);
  return kSizeDoesNotFit;
}

// Answers 1 when the rule fires, 0 when the size is accepted or the check does not apply, and 2 on
// failure. A firing check adds to *bits, but one that accepts the size clears the word, so a
// caller that gathers bits over several rules must pass a separate word.
PclStatus CheckRangeAction(std::uint16_t mode, const SettingsContext* context, const ChangeItem* change,
                           const ModelRuleRecord* rule, std::uint16_t* bits) {
  if (!context || !change || !rule || !bits) return 2;
  if (RuleFilteredByMode(mode, rule->flags)) return 0;
  PaperContext paper;
  std::uint16_t context_bits = 0;
  const int read = ReadPaperContext(context, change, &paper, &context_bits);

  const std::uint16_t code = rule->flags & kRuleActionMask;
  std::uint16_t paper_id = paper.output_paper;
  std::uint16_t kind = 5;
  std::uint16_t key = 0;
  std::uint16_t fail_bits = 0;
  std::uint16_t sheets_tray = 0;  // the tray that the cover, end and insert sheet trays are compared with; 0 none
  bool applies = true;
  // Each case only chooses the paper, the tray to hold it against and the bits to report; the test
  // itself is shared below. A new range action needs a case here, in RunActionCheck and, for its
  // related settings, in CollectRuleSettings.
  switch (code) {
    case kActionInputTray: key = paper.input_tray; fail_bits = context_bits & 0x000F; break;
    case kActionSecondSource:
      applies = paper.second_source_on != 0;
      key = paper.second_source_tray;
      fail_bits = context_bits & 0x0013;
      break;
    case kActionOutputTray: kind = 6; key = paper.output_tray; fail_bits = context_bits & 0x0023; break;
    case kActionMpTrayPaper:
      paper_id = paper.mp_tray_paper;
      key = DMBIN_MANUAL;
      fail_bits = Bits(ConflictSource::kMpTrayPaper);
      sheets_tray = DMBIN_MANUAL;
      break;
    case kActionExtraTrayPaper:
      paper_id = paper.extra_tray_paper;
      key = kExtraManualTray;
      fail_bits = Bits(ConflictSource::kExtraTrayPaper);
      sheets_tray = kExtraManualTray;
      break;
    case kActionExtraTrayPaperOutputTray:
      paper_id = paper.extra_tray_paper; kind = 6; key = paper.output_tray; fail_bits = context_bits & 0x00A0;
      break;
    case kActionMpTrayPaperOutputTray:
      paper_id = paper.mp_tray_paper; kind = 6; key = paper.output_tray; fail_bits = context_bits & 0x0060;
      break;
    case kActionCoverSheetTray:
      applies = paper.cover_sheet != 0;
      key = paper.cover_sheet_tray;
      fail_bits = context_bits & 0x0803;
      break;
    default:
      return 2;
  }
  // This test comes before the read flag, so a tray that is not in use passes even when a field
  // read later in the context failed.
  if (!applies) {
    *bits = 0;
    return 0;
  }
  if (!read) return 2;
  std::uint16_t size[2] = {};
  if (!GetPaperIdSize(context, paper_id, size)) return 2;
  Range range;
  const PclStatus s = TrayRange(context->model, kind, key, range);
  if (s != kPclOk && s != kTrayTakesNoCustomSize) return 2;
  if (s == kPclOk && range.Upright(size[0], size[1])) {
    *bits = 0;
    return 0;
  }
  // Reached only when the size was not accepted. The cover, end and insert sheets may draw on the
  // same tray, and each one whose stored tray equals it adds its bit; the two tables are matched
  // by index. A failed read gives 2 and leaves *bits as it was.
  if (sheets_tray) {
    static constexpr DDMID kSettings[3] = {DDMID::CoverSheetsTray, DDMID::EndSheetTray, DDMID::InsertSheetsTray};
    static constexpr ConflictSource kBits[3] = {ConflictSource::kCoverSheetsTray, ConflictSource::kEndSheetTray,
                                                ConflictSource::kInsertSheetsTray};
    for (int i = 0; i < 3; ++i) {
      std::uint16_t v = 0;
      if (!Read16(context, nullptr, kSettings[i], v)) return 2;
      if (v == sheets_tray) fail_bits |= Bits(kBits[i]);
    }
  }
  *bits |= fail_bits;
  return 1;
}

PclStatus CheckPaperSizeLimits(std::uint16_t mode, const SettingsContext* context, const ChangeItem* change,
                               const ModelRuleRecord* rule) {
  if (!context || !change || !rule) return 2;
  if (RuleFilteredByMode(mode, rule->flags)) return 0;
  PaperContext paper;
  std::uint16_t w = 0;
  std::uint16_t h = 0;
  const int got = CustomOutputPaper(context, change, paper, w, h);
  if (got == 1) return 0;
  if (got == 2) return 2;
  ModelRecordPtr record;
  if (FindModelRecord(true, ModelOf(context), BaseOf(context), ModelRecordKind::kPaper, paper.output_paper, 0,
                      record) != kPclOk)
    return 0;
  ModelSize smallest;
  ModelSize largest;
  if (GetPaperRecordSize(record.get(), smallest) != kPclOk || GetPaperRecordMaxSize(record.get(), largest) != kPclOk)
    return 0;
  // A missing block stands for the paper's own size on that side.
  if (IsZero(smallest)) smallest = ModelSize{w, h};
  if (IsZero(largest)) largest = ModelSize{w, h};
  // A side replaced by the sheet's own size cannot fail: with no largest size and a sheet of 2100
  // by 2970, the upper bound becomes 2100 by 2970 and the comparison is inclusive.
  const Range range{smallest.width, smallest.height, largest.width, largest.height};
  return range.Upright(w, h) ? 0 : 1;
}

PclStatus CheckCustomSizeOrientation(std::uint16_t mode, const SettingsContext* context, const ChangeItem* change,
                                     const ModelRuleRecord* rule, std::uint16_t code) {
  if (!context || !change || !rule) return 2;
  if (code != kActionUprightOnly && code != kActionTurnedOnly && code != kActionNeitherWay) return 2;
  if (RuleFilteredByMode(mode, rule->flags)) return 0;
  PaperContext paper;
  std::uint16_t w = 0;
  std::uint16_t h = 0;
  const int got = CustomOutputPaper(context, change, paper, w, h);
  if (got == 1) return 0;
  if (got == 2) return 2;
  // The first two codes fire on a sheet that lies inside the window in just one position, the
  // third on one that lies inside in neither. 2100 by 4200 fires the upright code and 4200 by 2100
  // the turned one; 2100 by 2970 lies inside both ways and fires none of them; 500 by 500 fires
  // the last.
  const Range window{kWindowShortMin, kWindowLongMin, kWindowShortMax, kWindowLongMax};
  const bool upright = window.Upright(w, h);
  const bool turned = window.Turned(w, h);
  switch (code) {
    case kActionUprightOnly: return upright && !turned ? 1 : 0;
    case kActionTurnedOnly: return turned && !upright ? 1 : 0;
    default: return !upright && !turned ? 1 : 0;
  }
}
