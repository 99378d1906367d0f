// The decisions and message boxes of a setting change's conflicts.
#include "controls/conflict_notices.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/constraints/paper_size_checks.h"
#include "pclcommon/defaults/fixed_ranges.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_file.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/settings/settings_records.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;
using vorlres::StringId;

namespace vorlui {
namespace {

// The buffer size in characters for a filled notice, terminator included. BuildDependentChangeText
// holds its unformatted lines to the same limit.
constexpr int kNoticeChars = 2048;
// Lines::Add remembers this many settings. A setting after that still gets its line, but it is
// neither checked for repeats nor visible to a second block filtered through `only`.
constexpr std::size_t kRememberedLines = 20;

// Conflict modes by their first action.
constexpr std::uint16_t kModeRefuse = 1;
// The larger modes are sums of smaller ones, such as 12 = 8 + 4 and 100 = 64 + 32 + 4, yet
// ClassifyConflict switches on the whole number. A new combination therefore needs a case of its
// own or it ends in kActionError.
constexpr std::uint16_t kModeAsk = 4;
constexpr std::uint16_t kModeRange = 8;
constexpr std::uint16_t kModeRangeThenAsk = 12;
constexpr std::uint16_t kModeStampCount = 16;
constexpr std::uint16_t kModeAskWithLines = 36;
constexpr std::uint16_t kModeAskOutputSize = 68;
constexpr std::uint16_t kModeAskOutputSizeLines = 100;
constexpr std::uint16_t kModeAskRemap = 132;

// Settings no notice lists.
bool Excluded(DDMID id) {
  // Both line collectors ask this before anything else, so a setting added here disappears from
  // one-sided and two-sided notices alike.
  return id == DDMID::HighResolutionOption || id == DDMID::PatternResolution || id == DDMID::ProtocolVersion;
}

// An action row with this operator tells the user something; it changes no
// setting of its own.
constexpr std::uint8_t kInformationRow = 9;
// The low byte of an information rule's flags.
constexpr std::uint16_t kInformationRule = conflict_kind::kShowApplied;

// The settings linked to a change by the bits of a size check, in bit order.
constexpr std::array<DDMID, 12> kLinkedSettings = {
    DDMID::PaperSize,        DDMID::OutputPaper,   DDMID::DefaultSource,    DDMID::InputTray,
    DDMID::SecondSourceTray, DDMID::OutputTray,    DDMID::MpTrayPaper,      DDMID::ExtraTrayPaper,
    DDMID::CoverSheetsTray,  DDMID::EndSheetTray,  DDMID::InsertSheetsTray, DDMID::CoverSheetTray};

// Settings whose values are numbers in notices, with their divisor.
std::uint32_t NumberDivisor(DDMID id) {
  // Zero means the setting is not a number, which sends BuildConflictText on to the model's names.
  // The image settings are matched as a span of ids, so this relies on Brightness to ImageContrast
  // staying contiguous, with nothing unrelated numbered between them.
  const std::uint16_t n = vorl::to_u16(id);
  if (id == DDMID::FrontShift || id == DDMID::BackShift) return 10;
  if (id == DDMID::Copies || id == DDMID::ScalePercent || id == DDMID::FoldSheets ||
      (n >= vorl::to_u16(DDMID::Brightness) && n <= vorl::to_u16(DDMID::ImageContrast)))
    return 1;
  return 0;
}

// A resource string filled with the arguments; empty when it cannot be built.
std::u16string Format(StringId id, std::initializer_list<ULONG_PTR> args) {
  // The arguments are numbers or string pointers widened to ULONG_PTR. Nothing here checks them
  // against the placeholders of the resource string, so their order and count must match it at
  // each call.
  std::vector<ULONG_PTR> slots(args);
  std::vector<WCHAR> text(kNoticeChars, 0);
  // Any result but 1 becomes an empty string. Callers test for that before showing a box, so a
  // resource that fails to load never produces a blank message.
  if (FormatResourceString(text.data(), kNoticeChars, vorlres::id(id), slots.empty() ? nullptr : slots.data()) != 1)
    return {};
  // Converting from the pointer cuts the string at the first null, so the unused rest of the
  // buffer is not returned.
  return text.data();
}
// Hands over a pointer into `text`, not a copy. A temporary such as Arg(BuildConflictText(...))
// lives until the end of the full expression and so outlasts the Format call it is written in; an
// Arg stored for a later statement would dangle.
ULONG_PTR Arg(const std::u16string& text) { return reinterpret_cast<ULONG_PTR>(text.c_str()); }

// Returns the button pressed, which Question and ShowConflictNotice compare with IDOK; the plain
// warnings ignore it.
int Box(HWND window, const std::u16string& text, UINT type) {
  return ShowResourceMessageBox(window, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr, type,
                                kGivenText, text.c_str());
}

// The stored value of a setting as a change would point at it.
struct StoredValue {
  // For numbers get() points at the slot held in `value`, so the pointer is good only as long as
  // this object. The form Stored(...).get() inside a call's argument list works because the
  // temporary survives until that call returns.
  SettingValue value;
  bool ok = false;
  // Null stands for a setting that could not be read; otherwise numbers are passed by their slot
  // and other values by their address.
  const void* get() const { return !ok ? nullptr : value.IsNumber() ? value.slot : value.Address(); }
};
// A failed read gives the default object with `ok` false, so callers need no separate error path.
StoredValue Stored(const SettingsContext& context, DDMID id) {
  const auto read = context.settings.Read(id);
  return read ? StoredValue{*read, true} : StoredValue{};
}

std::u16string FirstLine(std::u16string_view text) {
  // Model names can run over several lines, while a notice puts each setting on one. With no break
  // the whole text is kept: "A\r\nB" gives "A", "A" stays "A".
  const std::size_t end = text.find_first_of(u"\r\n");
  return std::u16string(end == std::u16string_view::npos ? text : text.substr(0, end));
}

// The lines of a notice, each ended by a line break, and the settings they name.
struct Lines {
  Lines() = default;
  explicit Lines(const NoticeStyle& notice_style) : style(notice_style) {}
  // Collects the lines of one block. Settings keep the order in which they are first added, and a
  // later value for a setting already remembered is dropped, so the order of the Append calls
  // decides what is shown.
  NoticeStyle style;
  std::u16string text;
  // Serves two purposes: it suppresses repeats in this block, and it is the filter that the second
  // block of a question reads through its `only` pointer.
  std::vector<DDMID> listed;
  // Lines of the rules' actions leave out the colour the colour-balance page
  // happens to show.
  bool rule_actions = false;
  // When given, only these settings are listed: the values a question says
  // its settings take are those of the settings it says it changes.
  const std::vector<DDMID>* only = nullptr;
  bool Has(DDMID id) const { return std::find(listed.begin(), listed.end(), id) != listed.end(); }
  void Add(const SettingsContext& context, DDMID id, const void* value) {
    // The rule_actions flag must be set before the first Add, since lines already in `text` are
    // not revisited.
    if (Excluded(id) || Has(id) || (rule_actions && id == DDMID::BalanceColor)) return;
    if (only && std::find(only->begin(), only->end(), id) == only->end()) return;
    // The setting is remembered before its line is built. One whose line turns out empty therefore
    // still counts as listed, is not tried again, and still passes a filter made from this list.
    if (listed.size() < kRememberedLines) listed.push_back(id);
    const std::u16string line = BuildSettingLine(context, id, value, style);
    if (!line.empty()) text += line + u"\n";
  }
};

// The two blocks of a notice of changed settings.
struct TwoSidedLines {
  // Keeps a reference to the earlier settings, so that context must outlive this object. The later
  // settings are passed to each Add instead.
  TwoSidedLines(const SettingsContext& was_context, const NoticeStyle& notice_style)
      : was(was_context), style(notice_style) {}
  const SettingsContext& was;
  NoticeStyle style;
  ChangeLines lines;
  // Filled only once a difference has been found. A setting that looked unchanged for one value
  // can still be listed when a later rule action offers another.
  std::vector<DDMID> listed;
  // Lines of the rules' actions leave out the colour the colour-balance
  // page happens to show.
  bool rule_actions = false;
  // The setting with its value in `was` and `value` (null: its value in
  // `now`); nothing when both show the same.
  void Add(const SettingsContext& now, DDMID id, const void* value) {
    if (Excluded(id) || (rule_actions && id == DDMID::BalanceColor)) return;
    if (std::find(listed.begin(), listed.end(), id) != listed.end()) return;
    // A null value asks for the setting's own name. Settings without a name, or with one that
    // begins with '!', are left out, the same test BuildSettingLine makes.
    const std::u16string name = BuildConflictText(now, id, nullptr);
    if (name.empty() || name[0] == u'!') return;
    const std::u16string after = BuildConflictText(now, id, value ? value : Stored(now, id).get(), style);
    // The old value is read through `was`, so a custom paper shows the name and size it had then,
    // even if the change altered that slot.
    std::u16string before = BuildConflictText(was, id, Stored(was, id).get(), style);
    // A value the model has no name for (one set from outside the sheet)
    // is told as its number.
    if (before.empty())
      if (const auto number = was.settings.Int(id)) before = FormatValueText(0, true, kValueLong, *number);
    // The comparison is made on the wording, not the stored numbers: two values that the notice
    // would show identically give no line.
    if (before == after) return;
    listed.push_back(id);
    // Both blocks get their line together, so the nth line before and the nth line after always
    // speak of the same setting.
    lines.before += Format(StringId::kSettingLine, {Arg(name), Arg(before)}) + u"\n";
    lines.after += Format(StringId::kSettingLine, {Arg(name), Arg(after)}) + u"\n";
  }
};

// The record belongs to `holder`; the returned pointer is good only while the caller keeps that
// holder. Null covers a missing model, a failed lookup and an empty record alike.
const ModelRuleRecord* FindRule(const SettingsContext& context, bool first_pass, std::uint16_t key,
                                ModelRecordPtr& holder) {
  if (!context.model ||
      FindModelRecord(false, context.model->model, context.model->base,
                      first_pass ? ModelRecordKind::kFirstPassRule : ModelRecordKind::kSecondPassRule, key, 0,
                      holder) != kPclOk ||
      !holder)
    return nullptr;
  return static_cast<const ModelRuleRecord*>(holder.get());
}

// The rules of a result in firing order: first pass, then second pass
// (unless `first_pass_only`).
template <typename Visit>
void ForEachFiredRule(const SettingsContext& context, const ChangeResult& result, Visit&& visit,
                      bool first_pass_only = false) {
  // Pass 0 walks `first` with first_count and pass 1 walks `second` with second_count. The pass
  // also selects the record kind, because a key is looked up among the rules of its own pass.
  for (int pass = 0; pass < (first_pass_only ? 1 : 2); ++pass) {
    const std::uint16_t count = pass == 0 ? result.first_count : result.second_count;
    const std::uint16_t* keys = pass == 0 ? result.first : result.second;
    // The test of `keys` guards a result that has a count but no array.
    for (std::uint16_t i = 0; keys && i < count; ++i) {
      ModelRecordPtr holder;
      // The holder is new for each key, so a visitor must not keep the rule or pointers into it
      // after it returns. A key whose rule cannot be found is skipped and the walk goes on.
      if (const ModelRuleRecord* rule = FindRule(context, pass == 0, keys[i], holder)) visit(*rule);
    }
  }
}

// The settings the fired rules change, with their values now. Each action
// row is evaluated for the change: a row whose setting already holds the
// row's value changes nothing and is not listed; a row that cannot be
// compared is listed, as the rule writes it all the same.
void AppendDependentLines(const SettingsContext& context, const ChangeItem& change, const ChangeResult& result,
                          Lines& lines) {
  ForEachFiredRule(context, result, [&](const ModelRuleRecord& rule) {
    for (const ModelValueItem& action : rule.actions) {
      // The changed setting is named in the notice's own sentence, so it is not repeated among its
      // dependents.
      if (action.setting == change.id || action.op == kInformationRow) continue;
      // The evaluation may put a value array in the operand's place; the
      // rule is the copy FindRule parsed for this walk alone.
      if (EvaluateRuleAction(&context, &change, const_cast<ModelValueItem*>(&action)) == 1) continue;
      lines.Add(context, action.setting, Stored(context, action.setting).get());
    }
  });
}

// A number a rule's action writes, its default markers resolved.
using ActionValue = std::array<std::uint8_t, 8>;
bool ResolveActionValue(const SettingsContext& context, const ModelValueItem& action, ActionValue& resolved) {
  // Clearing all eight bytes first means that a shorter operand is followed by zeros, not by bytes
  // of an earlier value.
  resolved.fill(0);
  // Copies the operand's length, at most eight bytes, and two when the length is zero: length 4
  // copies 4, length 0 copies 2, length 12 copies 8. The operand must not be null, which each
  // caller checks beforehand.
  std::copy_n(static_cast<const std::uint8_t*>(action.operand.value),
              std::min<std::size_t>(resolved.size(), action.operand.length ? action.operand.length : 2),
              resolved.begin());
  // The item points at the copy, so a default marker resolved in place ends up in `resolved`,
  // which the callers read, and the rule's own operand is left alone.
  ChangeItem target{action.setting, action.operand.type, resolved.data()};
  return ResolveChangeItemDefault(&context, &target) == kPclOk;
}

// The same settings with the values the rules give them.
void AppendRuleActionLines(const SettingsContext& context, const ChangeResult& result, Lines& lines) {
  // Stays set on the collector after the call, so lines added to it later are filtered in the same
  // way.
  lines.rule_actions = true;
  ForEachFiredRule(context, result, [&](const ModelRuleRecord& rule) {
    for (const ModelValueItem& action : rule.actions) {
      // A row without an operand has no value to show and is passed over.
      if (!action.operand.value) continue;
      ActionValue resolved;
      // Text operands go to Add as they are, since the eight-byte copy is meant for numbers. A
      // number whose default cannot be resolved is left out instead of being shown as a raw
      // marker.
      if (action.operand.type != kValueText && !ResolveActionValue(context, action, resolved)) continue;
      lines.Add(context, action.setting, action.operand.type != kValueText ? resolved.data() : action.operand.value);
    }
  });
}

// The trays and papers a failed size check names.
void AppendLinkedSettingLines(const SettingsContext& context, const ChangeItem& change, const ChangeResult& result,
                              Lines& lines) {
  // Bit n of conflict_bits stands for entry n of kLinkedSettings: bits 0x21 name entries 0 and 5,
  // PaperSize and OutputTray. Reordering that table would change which settings are named.
  // Settings already listed by the rules are not repeated, as Add drops them.
  for (std::size_t bit = 0; bit < kLinkedSettings.size(); ++bit)
    if ((result.conflict_bits >> bit) & 1u && kLinkedSettings[bit] != change.id)
      lines.Add(context, kLinkedSettings[bit], Stored(context, kLinkedSettings[bit]).get());
}

// A caller's text as one line of a notice: without the line breaks and
// tabs it is handed over with, and empty when it names no value (a name and
// its colon alone).
std::u16string CallerLine(const WCHAR* text) {
  // For example "\r\n\tStamp: Draft\r\n" gives "Stamp: Draft", while "\tStamp: \n" is trimmed to
  // "Stamp:" and so gives nothing. Breaks in the middle of the text are not touched.
  if (!text) return {};
  std::u16string line(text);
  const std::size_t first = line.find_first_not_of(u"\r\n\t ");
  if (first == std::u16string::npos) return {};
  line.erase(0, first);
  while (!line.empty() && (line.back() == u' ' || line.back() == u'\n' || line.back() == u'\r')) line.pop_back();
  // This test must follow the trimming, otherwise a space or break after the colon would hide it.
  if (!line.empty() && line.back() == u':') return {};
  return line;
}

// Whether a fired rule sets the changed setting itself to another value:
// then going on would not give what the question names, and there is no
// choice to ask about.
bool UndoesTheChange(const SettingsContext& context, const ChangeItem& change, const ChangeResult& result) {
  // Without a requested value there is nothing a rule could contradict.
  if (!change.value) return false;
  bool undone = false;
  ForEachFiredRule(context, result, [&](const ModelRuleRecord& rule) {
    for (const ModelValueItem& action : rule.actions) {
      // One contradicting row settles the answer; the remaining rows and rules are still walked
      // but skipped here.
      if (undone || action.setting != change.id || !action.operand.value || action.operand.type == kValueText)
        continue;
      ActionValue resolved;
      if (!ResolveActionValue(context, action, resolved)) continue;
      // Each side is read with its own type before comparing, so the same number stored as 16 and
      // as 32 bits counts as equal. A row that writes exactly the requested value does not undo
      // the change.
      undone = TypedValueToInt(action.operand.type, resolved.data()) != TypedValueToInt(change.type, change.value);
    }
  });
  return undone;
}

// Kinds 10 to 13: the value the change asks for cannot be set (string 708,
// or 4733 where the trays decide).
std::u16string BuildValueConflictPairText(const SettingsContext& context, const ChangeItem& change,
                                          StringId id = StringId::kValueConflictPair) {
  // The first argument is the setting's name, from the null value, and the second is the wording
  // of the requested value.
  return Format(id, {Arg(BuildConflictText(context, change.id, nullptr)),
                     Arg(BuildConflictText(context, change.id, change.value))});
}

// The dependent-change notices of kinds 2, 3 and 8.
std::u16string BuildConflictNoticeText(const SettingsContext& context, const ChangeItem& change,
                                       const ChangeResult& result, bool question, const WCHAR* extra1,
                                       const WCHAR* extra2, const NoticeStyle& style) {
  // Builds two blocks: the settings affected with their present values and, for a question, the
  // values the rules would give them.
  Lines dependent{style};
  AppendDependentLines(context, change, result, dependent);
  AppendLinkedSettingLines(context, change, result, dependent);
  Lines actions{style};
  // Must come after both appends above: the filter is read while the action lines are added, and
  // it should already hold the rules' dependents and the linked settings. The pointer refers to a
  // local that outlives `actions`' use of it.
  actions.only = &dependent.listed;
  // A warning offers no choice, so it has no second block and its strings take one argument fewer.
  if (question) AppendRuleActionLines(context, result, actions);
  // A caller's line pair (the stamp a layout change clears) says nothing
  // while there is nothing to clear.
  const std::u16string before = CallerLine(extra1), after = CallerLine(extra2);
  // The pair is used only when both halves say something, which keeps the two blocks matched. It
  // is appended straight to the text because it has no setting id to filter by.
  if (!before.empty() && !after.empty()) {
    dependent.text += before + u"\n";
    actions.text += after + u"\n";
  }
  // An empty text means different things to the callers: a warning shows no box, and a question
  // counts as declined.
  if (dependent.text.empty() && actions.text.empty()) return {};
  const std::u16string name = BuildConflictText(context, change.id, nullptr);
  const std::u16string value =
      change.value ? BuildConflictText(context, change.id, change.value, style) : std::u16string();
  // A change without a value selects the string that has no place for one, so the argument lists
  // differ by that entry.
  if (question)
    return value.empty() ? Format(StringId::kDependentQuestionNoValue, {Arg(name), Arg(dependent.text), Arg(actions.text)})
                         : Format(StringId::kDependentQuestion,
                                  {Arg(name), Arg(value), Arg(dependent.text), Arg(actions.text)});
  return value.empty() ? Format(StringId::kDependentWarningNoValue, {Arg(name), Arg(dependent.text)})
                       : Format(StringId::kDependentWarning, {Arg(name), Arg(value), Arg(dependent.text)});
}

// Kind 5: the rules' changes, and the finishing position they move.
std::u16string BuildRuleChangeText(const SettingsContext& context, const ChangeItem& change,
                                   const ChangeResult& result, const NoticeStyle& style) {
  // No `only` filter is set here, so each setting the rules write can be listed, unlike in the
  // dependents question.
  Lines actions{style};
  AppendRuleActionLines(context, result, actions);
  std::u16string moved;
  ForEachFiredRule(context, result, [&](const ModelRuleRecord& rule) {
    for (const ModelValueItem& action : rule.actions) {
      // Only the first row that yields a text counts; later finishing or staple positions are
      // ignored.
      if (!moved.empty() || (action.setting != DDMID::FinishingPosition && action.setting != DDMID::StaplePosition))
        continue;
      // Shows the position as it is stored now, not the one the rule would write; that one appears
      // among the action lines.
      moved = BuildConflictText(context, action.setting, Stored(context, action.setting).get());
    }
  });
  // Without a moved position the question cannot be worded, and ReportConflict then treats the
  // empty text as a refusal.
  if (moved.empty()) return {};
  return Format(StringId::kRuleChangeQuestion, {Arg(BuildConflictText(context, change.id, nullptr)),
                                                Arg(BuildConflictText(context, change.id, change.value)), Arg(moved),
                                                Arg(actions.text)});
}

// True only for a pressed OK. A text that could not be built counts as declined, so no change goes
// through on a question the user never saw.
bool Question(HWND window, const std::u16string& text) {
  return !text.empty() && Box(window, text, MB_ICONINFORMATION | MB_OKCANCEL) == IDOK;
}

// The model's limits of a ranged setting: its two range entries, whichever
// way round the model lists them.
bool ModelRange(const SettingsContext& context, DDMID id, std::int32_t& low, std::int32_t& high) {
  // Bounds are gathered locally and written out only when both are good. CheckNumericRange relies
  // on this: on failure its `low` and `high` keep the list limits it put there.
  std::int32_t bounds[2] = {};
  for (std::uint16_t i = 0; i < 2; ++i) {
    std::unique_ptr<ModelOptionValueCopy> option;
    // The two limits are the options numbered 1 and 2; if either is missing there is no range.
    if (!GetFeatureOption(context.model, id, static_cast<std::uint16_t>(i + 1), option, nullptr) || !option)
      return false;
    const void* value = option->value_data();
    const std::int32_t width = GetSettingValueSize(value, option->value_type, -1);
    // The stored bytes must be at least as many as the type needs, or the conversion below would
    // read past the end of the option. Text has no numeric limit.
    if (!value || option->value_type == kValueText || width <= 0 ||
        option->value.size() < static_cast<std::size_t>(width))
      return false;
    bounds[i] = TypedValueToInt(option->value_type, value);
  }
  // Entries listed as 400 and 25 give low 25 and high 400.
  low = std::min(bounds[0], bounds[1]);
  high = std::max(bounds[0], bounds[1]);
  return true;
}

}  // namespace

// These are the settings for which CheckNumericRange can judge a value typed in an edit box.
bool HasFixedRange(DDMID id) { return FindFixedSettingRange(id) != nullptr; }

bool FontSizeRange(DDMID id, std::int32_t& low, std::int32_t& high) {
  const FixedSettingRange* r = FindFixedSettingRange(id);
  // A font size is recognised by the name its fixed range carries, not by its id. When the answer
  // is false, `low` and `high` are not written.
  if (!r || r->text != StringId::kFontSizeName) return false;
  low = r->low;
  high = r->high;
  return true;
}

NoticeStyle NoticeStyleOf(HWND window) {
  NoticeStyle style;
  style.tray_ranges = true;
  // Takes the units from the sheet that owns the window, so limits and paper sizes are worded as
  // that sheet shows them.
  GetSheetUnitDisplayFlags(GetSheetState(window), style.unit_flags);
  return style;
}

std::u16string FormatCustomPaperSizeText(const SettingsContext& context, std::uint16_t paper_id,
                                         const std::int32_t (&unit_flags)[2]) {
  std::uint16_t size[2] = {};
  // An id outside the custom papers, or a slot whose size cannot be read, gives an empty text, and
  // BuildConflictText then falls back to the model's name.
  if (!IsCustomPaperId(paper_id) || !GetCustomPaperSize(&context, paper_id, &size[0], &size[1])) return {};
  std::u16string texts[2];
  for (int i = 0; i < 2; ++i) {
    char text[32] = {};
    if (unit_flags[0] == 0) {
      // Sizes are in tenths of a millimetre and the remainder is dropped: 2105 shows as 210.
      std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(size[i] / 10));
    } else {
      // Tenths of a millimetre to hundredths of an inch, rounded half up.
      const unsigned hundredths = (size[i] * 1000u + 1270u) / 2540u;
      // A size of 2100 is 827 hundredths. With the flag set, 5 is added before cutting to one
      // decimal: 832 gives 8 and 3, so "8.3"; without it the text is "8.27". Adding to both parts
      // carries correctly: 996 becomes 1001 and shows "10.0".
      if (unit_flags[1] != 0)
        std::snprintf(text, sizeof text, "%u.%u", (hundredths + 5) / 100, (hundredths + 5) / 10 % 10);
      else
        std::snprintf(text, sizeof text, "%u.%02u", hundredths / 100, hundredths % 100);
    }
    // The digits and the point are plain ASCII, so widening each char is enough.
    texts[i].assign(text, text + std::strlen(text));
  }
  return Format(unit_flags[0] == 0 ? StringId::kSizeMillimetres : StringId::kSizeInches,
                {Arg(texts[0]), Arg(texts[1])});
}

std::u16string FormatPaperRangeText(const SettingsContext& context, std::uint16_t kind, std::uint16_t tray) {
  std::uint16_t min_width = 0, min_height = 0, max_width = 0, max_height = 0;
  // The limits are in tenths of a millimetre and are cut to whole ones below, always in
  // millimetres whatever the sheet's units. The string takes both widths first, then both heights.
  if (GetPaperRange(context.model, kind, tray, &min_width, &min_height, &max_width, &max_height) != kPclOk) return {};
  return Format(StringId::kPaperRangeText, {ULONG_PTR{min_width / 10u}, ULONG_PTR{max_width / 10u},
                                           ULONG_PTR{min_height / 10u}, ULONG_PTR{max_height / 10u}});
}

std::u16string BuildConflictText(const SettingsContext& context, DDMID id, const void* value,
                                 const NoticeStyle& style) {
  std::u16string behind;
  // With a null value the caller wants the setting's own name, so all wording of values is skipped
  // and `behind` stays empty.
  if (value) {
    if (const std::uint32_t divisor = NumberDivisor(id)) {
      // The stored value is read only for its type: `value` is interpreted with the setting's own
      // type, so a caller must pass it in that form. If the setting cannot be read, the text is
      // empty. No model is needed on this path.
      const StoredValue stored = Stored(context, id);
      WCHAR text[64] = {};
      return stored.ok && FormatValueForNotice(1, text, divisor, stored.value.type, value) ? text : u"";
    }
    if (id == DDMID::SecureUserId) {
      // Here `value` must point at null-terminated text; an empty one is worded as having no name
      // instead of leaving a gap in the notice.
      const std::u16string text(static_cast<const WCHAR*>(value));
      return text.empty() ? LoadResourceText(vorlres::id(StringId::kNoName)) : text;
    }
    // Papers and trays are 16-bit values.
    const auto number = [value] { return static_cast<std::uint16_t>(TypedValueToInt(kValueUShort, value)); };
    // A user-defined paper is the slot's name with its size.
    if ((id == DDMID::PaperSize || id == DDMID::OutputPaper) && IsCustomPaperId(number())) {
      const auto name = context.settings.Text(vorl::custom_paper_name(CustomPaperIdToIndex(number())));
      const std::u16string size = FormatCustomPaperSizeText(context, number(), style.unit_flags);
      // Needs both a slot name and a size. Missing either, the code goes on and asks the model for
      // the paper's name.
      if (name && !name->empty() && !size.empty()) return std::u16string(*name) + u" (" + size + u")";
    }
    const bool tray = id == DDMID::DefaultSource || id == DDMID::InputTray || id == DDMID::OutputTray ||
                      id == DDMID::SecondSourceTray;
    // The source that stands for another tray has no range of its own.
    if (style.tray_ranges && tray && !(id == DDMID::DefaultSource && number() == DMBIN_FORMSOURCE) &&
        !(id == DDMID::InputTray && number() == vorl::setting_value::kInputTrayAsDefaultSource)) {
      // The range is only prepared here and joined to the name at the end. A tray without a range
      // keeps its plain name.
      const std::u16string range = FormatPaperRangeText(context, id == DDMID::OutputTray ? 6 : 5, number());
      if (!range.empty()) behind = u" (" + range + u")";
    }
  }
  // Everything below takes its wording from the model, so without one the text is empty.
  if (!context.model) return {};
  ModelText name;
  if (GetModelRecordText(context.model->model, context.model->base, id, value, name) != kPclOk || !name.present())
    return {};
  std::u16string text = FirstLine(name.view()) + behind;
  // The remark belongs to the name alone; with a value the same setting is worded without it.
  if (!value && (id == DDMID::PictureFinishingState || id == DDMID::PaperPathDirection))
    text += LoadResourceText(vorlres::id(StringId::kApplicationSetsIt));
  return text;
}

std::u16string BuildValueConflictText(const SettingsContext& context, DDMID id, const NoticeStyle& style) {
  const std::u16string name = BuildConflictText(context, id, nullptr);
  const std::u16string value = BuildConflictText(context, id, Stored(context, id).get(), style);
  // Half a sentence would mislead, so a missing name or value gives no text at all.
  if (name.empty() || value.empty()) return {};
  return Format(StringId::kValueConflict, {Arg(name), Arg(value)});
}

std::u16string BuildSettingLine(const SettingsContext& context, DDMID id, const void* value,
                                const NoticeStyle& style) {
  const std::u16string name = BuildConflictText(context, id, nullptr);
  // An empty result tells Lines::Add to write nothing, not even the line break it would otherwise
  // append.
  if (name.empty() || name[0] == u'!') return {};
  const std::u16string shown = BuildConflictText(context, id, value ? value : Stored(context, id).get(), style);
  return Format(StringId::kSettingLine, {Arg(name), Arg(shown)});
}

std::uint16_t CheckNumericRange(const SettingsContext& context, const ChangeItem& change, std::uint16_t* notice,
                                RangeNotice* range) {
  // Checked before the output pointers, so a change without a value is refused even when those are
  // missing.
  if (!change.value) return kActionRefused;
  if (!notice || !range) return kActionError;
  const std::int32_t value = TypedValueToInt(change.type, change.value);
  // A typed value is held to the fixed table alone; the model's limits and the list limits are not
  // consulted.
  if (range->input_flags & kRangeFromEditBox) {
    const FixedSettingRange* r = FindFixedSettingRange(change.id);
    if (!r) return kActionError;
    // Both limits are allowed values.
    if (value >= r->low && value <= r->high) return kActionGoOn;
    range->text = LoadResourceText(vorlres::id(r->text));
    range->whole_numbers = true;
    range->scale = r->scale;
    range->minimum = r->low;
    range->maximum = r->high;
    range->type = change.type;
    *notice = kNoticeRange;
    // The caller receives the limits in `range`, ready for ShowWarningMessage, and the notice code
    // that says which message they belong to.
    return kActionAsk;
  }
  // A scale the user does not set is not checked.
  if (change.id == DDMID::ScalePercent && context.settings.Int(DDMID::ScalingOn).value_or(0) == 0) return kActionGoOn;
  // Start from the list's limits and let the model's replace them. Only when the model has none
  // and the list gave none is there nothing to check against.
  std::int32_t low = range->list_low, high = range->list_high;
  if (!ModelRange(context, change.id, low, high) && !range->has_list_range) return kActionError;
  // The comparison comes before any conversion because `value` is in the setting's own units. The
  // steps below change only how the limits are shown.
  if (value >= low && value <= high) return kActionGoOn;
  range->text.clear();
  range->whole_numbers = true;
  range->scale = 1;
  if ((range->input_flags & (kRangeConvertsForDisplay | kRangeInUsUnits)) && range->decimals > 0) {
    range->whole_numbers = false;
    // Builds ten to the power of `decimals`: with 2 decimals the scale becomes 100.
    for (int i = 0; i < range->decimals; ++i) range->scale *= 10;
  }
  if (range->input_flags & kRangeConvertsForDisplay) {
    ConvertValueForDisplay(kToDisplay, change.id, low, low);
    ConvertValueForDisplay(kToDisplay, change.id, high, high);
  }
  // Runs after the display conversion, so the inch conversion works on its result; swapping the
  // two would feed it other numbers.
  if ((range->input_flags & kRangeInUsUnits) && range->unit == 1) {
    low = ConvertMetricToInchValue(low, change.id);
    high = ConvertMetricToInchValue(high, change.id);
  }
  range->minimum = low;
  range->maximum = high;
  // The limits are now converted 32-bit numbers, so the type of the change no longer describes
  // them.
  range->type = kValueLong;
  *notice = kNoticeRange;
  return kActionAsk;
}

std::uint16_t ClassifyConflict(HANDLE printer, const SettingsContext& context, const ChangeItem& change,
                               std::uint16_t mode, std::uint16_t* notice, RangeNotice* range) {
  if (!notice) return kActionError;
  switch (mode) {
    case kModeRefuse:
      // Leaves `notice` unwritten, as a refusal asks for no message; it is filled only together
      // with kActionAsk.
      return kActionRefused;
    case kModeAsk:
    case kModeAskWithLines:
    // The three modes get the same answer here, so a caller that needs to tell them apart must
    // look at the mode itself.
    case kModeAskRemap:
      *notice = kNoticeReport;
      return kActionAsk;
    case kModeRange:
      return CheckNumericRange(context, change, notice, range);
    case kModeRangeThenAsk: {
      const std::uint16_t action = CheckNumericRange(context, change, notice, range);
      // An out-of-range value, a refusal or an error ends here, with the range notice if there is
      // one. Only a value within the limits goes on to the report, so the user is not asked about
      // dependents of a value that cannot be set.
      if (action != kActionGoOn) return action;
      *notice = kNoticeReport;
      return kActionAsk;
    }
    case kModeStampCount: {
      // The reason goes through a local so that `notice` changes only when the check really asks
      // something.
      std::uint16_t reason = 0;
      const PclStatus action = CheckStampLimit(printer, &context, &change, nullptr, &reason);
      if (action == kActionAsk) *notice = reason;
      return action;
    }
    case kModeAskOutputSize:
    case kModeAskOutputSizeLines:
      *notice = kNoticeReportThenOutputSize;
      return kActionAsk;
    default:
      return kActionError;
  }
}

std::uint16_t ReportConflict(HWND window, const SettingsContext& context, const ChangeItem& change,
                             const WCHAR* extra1, const WCHAR* extra2, const ChangeResult& result) {
  const NoticeStyle style = NoticeStyleOf(window);
  const bool question = result.conflict_kind == conflict_kind::kAskDependents ||
                        result.conflict_kind == conflict_kind::kAskRuleChange ||
                        result.conflict_kind == conflict_kind::kAskDependentsOrUndo;
  // A question whose rules put the setting back leaves nothing to choose:
  // the user is told that the value cannot be set, and it is not.
  if (question && UndoesTheChange(context, change, result)) {
    const std::u16string text = BuildValueConflictPairText(context, change);
    if (!text.empty()) Box(window, text, MB_ICONWARNING);
    return kActionRefused;
  }
  switch (result.conflict_kind) {
    case conflict_kind::kNone:
    case conflict_kind::kQuiet:
    case conflict_kind::kShowApplied:
      return kActionGoOn;
    case conflict_kind::kWarnDependents: {
      const std::u16string text = BuildConflictNoticeText(context, change, result, false, extra1, extra2, style);
      // The box depends on there being a text, but the refusal does not: a warning kind never lets
      // the change through.
      if (!text.empty()) Box(window, text, MB_ICONWARNING);
      return kActionRefused;
    }
    case conflict_kind::kAskDependents:
      return Question(window, BuildConflictNoticeText(context, change, result, true, extra1, extra2, style)) ? kActionGoOn
                                                                                                    : kActionRefused;
    case conflict_kind::kAskRuleChange:
      return Question(window, BuildRuleChangeText(context, change, result, style)) ? kActionGoOn : kActionRefused;
    case conflict_kind::kRuleNotice: {
      Lines lines{style};
      AppendDependentLines(context, change, result, lines);
      const std::u16string text =
          Format(StringId::kRuleNotice, {Arg(BuildConflictText(context, change.id, nullptr)), Arg(lines.text)});
      if (!text.empty()) Box(window, text, MB_ICONWARNING);
      // There is no choice to make: the notice is informative and the answer is the same whether
      // or not it could be built.
      return kActionGoOnWithout;
    }
    // Asks the same question as kAskDependents; only the answer to a Cancel differs,
    // kActionGoOnWithout instead of kActionRefused.
    case conflict_kind::kAskDependentsOrUndo:
      return Question(window, BuildConflictNoticeText(context, change, result, true, extra1, extra2, style))
                 ? kActionGoOn
                 : kActionGoOnWithout;
    default:
      break;
  }
  if (result.conflict_kind >= conflict_kind::kValueConflictFirst &&
      result.conflict_kind <= conflict_kind::kValueConflictLast) {
    // The first two kinds of the span use the general string, the remaining ones the string for
    // trays.
    const StringId id = result.conflict_kind <= conflict_kind::kValueConflictFirst + 1
                            ? StringId::kValueConflictPair
                            : StringId::kTrayValueConflictPair;
    const std::u16string text = BuildValueConflictPairText(context, change, id);
    if (!text.empty()) Box(window, text, MB_ICONWARNING);
    return kActionRefused;
  }
  // Reached by a kind that has neither a case above nor a place in the value-conflict span.
  return kActionError;
}

int ShowWarningMessage(HWND window, const SettingsContext& context, DDMID id, const RangeNotice& range) {
  // A fixed range brings its own name in `text`; otherwise the setting's name is looked up.
  const std::u16string name = range.text.empty() ? BuildConflictText(context, id, nullptr) : range.text;
  WCHAR low[64] = {}, high[64] = {};
  // A type of zero means none was given, and the limits are then taken as 32-bit numbers.
  const std::uint16_t type = range.type ? range.type : kValueLong;
  const std::int32_t limits[2] = {range.minimum, range.maximum};
  // The limits in the width of their type, as FormatValueForNotice reads them.
  std::uint8_t slots[2][8] = {};
  bool stored = true;
  // The store comes before `&& stored` so that both limits are written even when the first fails,
  // while one failure is still remembered.
  for (int i = 0; i < 2; ++i) stored = StoreTypedValue(type, slots[i], &limits[i]) && stored;
  // Returns 1 when nothing could be shown and 0 after the box, so a caller can tell whether the
  // user was informed.
  if (!stored || name.empty() || !FormatValueForNotice(range.whole_numbers, low, range.scale, type, slots[0]) ||
      !FormatValueForNotice(range.whole_numbers, high, range.scale, type, slots[1]))
    return 1;
  const std::u16string text = Format(StringId::kRangeWarning, {Arg(name), reinterpret_cast<ULONG_PTR>(low),
                                                               reinterpret_cast<ULONG_PTR>(high)});
  if (text.empty()) return 1;
  Box(window, text, MB_ICONWARNING);
  return 0;
}

ChangeLines BuildChangedSettingLines(const SettingsContext& was, const SettingsContext& now,
                                     const std::vector<std::uint16_t>& ids, const NoticeStyle& style) {
  TwoSidedLines lines{was, style};
  // The null value makes Add read each setting from `now`, so the result shows only the settings
  // whose wording differs between the two contexts.
  for (std::uint16_t id : ids) lines.Add(now, static_cast<DDMID>(id), nullptr);
  return lines.lines;
}

std::u16string FormatChangeNotice(UINT string_id, const ChangeLines& lines) {
  // No differences, no notice: callers can test the text alone.
  if (lines.empty()) return {};
  return Format(static_cast<StringId>(string_id), {Arg(lines.before), Arg(lines.after)});
}

std::uint16_t ShowConflictNotice(HWND window, const SettingsContext& was, const SettingsContext& now,
                                 const std::uint16_t* ids) {
  if (!ids) return kActionError;
  std::vector<std::uint16_t> listed;
  // The list ends at the first zero id, so it must be terminated.
  for (const std::uint16_t* id = ids; *id; ++id)
    if (static_cast<DDMID>(*id) != DDMID::ResolutionFollowsColor) listed.push_back(*id);
  const ChangeLines lines = BuildChangedSettingLines(was, now, listed, NoticeStyleOf(window));
  // Nothing the user could see has changed, so the change is accepted without a question.
  if (lines.empty()) return 0;
  const std::u16string text = FormatChangeNotice(vorlres::id(StringId::kChangeListQuestion), lines);
  // There were differences but no text to show them with, so this is an error and not a silent
  // consent.
  if (text.empty()) return kActionError;
  return Box(window, text, MB_ICONINFORMATION | MB_OKCANCEL) == IDOK ? 0 : kActionCancelled;
}

std::u16string BuildDependentChangeText(const SettingsContext& context, const std::vector<std::uint16_t>& ids,
                                        int string_id) {
  // There is no window to take units from, so the unit flags keep their defaults, unlike in
  // NoticeStyleOf.
  NoticeStyle style;
  style.tray_ranges = true;
  Lines lines{style};
  for (std::uint16_t id : ids)
    lines.Add(context, static_cast<DDMID>(id), Stored(context, static_cast<DDMID>(id)).get());
  if (lines.text.empty()) return {};
  // With kGivenText the bare lines are returned for the caller to use. They must leave room for a
  // terminator: 2047 characters pass, 2048 give an empty text instead of a cut one.
  if (string_id == kGivenText) return lines.text.size() < kNoticeChars ? lines.text : std::u16string();
  return Format(static_cast<StringId>(string_id), {Arg(lines.text)});
}

std::uint16_t ShowAppliedChangeInfo(HWND window, const SettingsContext& was, const SettingsContext& context,
                                    const ChangeItem& /*change*/, const ChangeResult& result) {
  TwoSidedLines lines{was, NoticeStyleOf(window)};
  lines.rule_actions = true;
  ForEachFiredRule(
      context, result,
      [&](const ModelRuleRecord& rule) {
        // Only the low byte of the flags names the kind of rule, so the upper bits are masked off
        // before comparing.
        if ((rule.flags & 0xFF) != kInformationRule) return;
        for (const ModelValueItem& action : rule.actions) {
          if (!action.operand.value) continue;
          ActionValue resolved;
          if (action.operand.type != kValueText && !ResolveActionValue(context, action, resolved)) continue;
          // Add formats the value at once, so passing a pointer to the local `resolved` is fine.
          lines.Add(context, action.setting,
                    action.operand.type != kValueText ? resolved.data() : action.operand.value);
        }
      },
      true);
  if (const std::u16string text = FormatChangeNotice(vorlres::id(StringId::kAppliedChanges), lines.lines);
      !text.empty())
    Box(window, text, MB_ICONINFORMATION);
  // The answer does not depend on whether a box was shown.
  return kActionChanged;
}

std::uint16_t CheckOutputSizeFit(const SettingsContext& context, const ChangeItem& change,
                                 std::vector<std::uint16_t>& ids) {
  // Cleared first, so after a 0 or an error the caller finds no settings from an earlier call.
  ids.clear();
  const auto value = [&](DDMID id) -> std::int32_t {
    // The requested value takes the place of the stored one, so the check judges the settings as
    // they would be after the change. A setting that cannot be read counts as 0.
    if (change.id == id && change.value) return TypedValueToInt(change.type, change.value);
    return context.settings.Int(id).value_or(0);
  };
  // The fit only matters for a scaled poster; everything else passes.
  if (value(DDMID::PageLayout) != vorl::setting_value::page_layout::kPoster || value(DDMID::ScalingOn) == 0) return 0;
  const std::uint32_t tiles = static_cast<std::uint32_t>(value(DDMID::PosterTiles));
  // The high byte counts tiles across and the low byte tiles down: 0x0302 gives 300 and 200. The
  // factor 100 puts them on the same footing as the scale in percent.
  const std::int64_t across = ((tiles >> 8) & 0xFF) * 100, down = (tiles & 0xFF) * 100;
  const auto paper = static_cast<std::uint16_t>(value(DDMID::PaperSize));
  std::uint16_t output = static_cast<std::uint16_t>(value(DDMID::OutputPaper));
  // Must be resolved before the limits are read, since the marker is not a paper with a size of
  // its own.
  if (output == vorl::setting_value::kOutputPaperAsDocument) output = paper;
  std::uint32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  if (GetPaperPrintableLimits(&context, paper, &w0, &h0) != kPclOk ||
      GetPaperPrintableLimits(&context, output, &w1, &h1) != kPclOk)
    return kActionError;
  const std::int64_t scale = static_cast<std::uint16_t>(value(DDMID::ScalePercent));
  // The room left over, in paper units times 100, computed in 64 bits. With both papers 2000 wide
  // and two tiles across, scale 200 leaves 2000*200 - 2000*200 = 0, scale 250 leaves -100000 and
  // scale 100 leaves 200000.
  const std::int64_t x = w1 * across - w0 * scale, y = h1 * down - h0 * scale;
  std::uint16_t answer = 14;
  // One whole sheet is w1 * 100. At least that much left in both directions keeps answer 14;
  // otherwise a negative remainder in either direction gives 13, and none gives 0. In the example,
  // scale 100 gives 14, 200 gives 0 and 250 gives 13, if the height behaves alike.
  if (x < static_cast<std::int64_t>(w1) * 100 || y < static_cast<std::int64_t>(h1) * 100) {
    if (x >= 0 && y >= 0) return 0;
    answer = 13;
  }
  for (DDMID id : {DDMID::PaperSize, DDMID::OutputPaper, DDMID::PosterTiles, DDMID::ScalingOn, DDMID::ScalePercent})
    if (id != change.id) ids.push_back(vorl::to_u16(id));
  return answer;
}

std::uint16_t ShowConflictMessage(HWND window, const SettingsContext& context, const ChangeItem& change) {
  std::vector<std::uint16_t> ids;
  const std::uint16_t fit = CheckOutputSizeFit(context, change, ids);
  // The error code has to be told apart before the texts are chosen, because below every value but
  // 13 is worded as an output that is larger.
  if (fit == 0) return kActionGoOn;
  if (fit == kActionError) return kActionError;
  Lines lines{NoticeStyleOf(window)};
  for (std::uint16_t id : ids) lines.Add(context, static_cast<DDMID>(id), Stored(context, static_cast<DDMID>(id)).get());
  const std::u16string text = Format(fit == 13 ? StringId::kOutputNotFit : StringId::kOutputLarger,
                                     {Arg(BuildConflictText(context, change.id, nullptr)),
                                      Arg(BuildConflictText(context, change.id, change.value)), Arg(lines.text)});
  // A change whose notice cannot be worded is refused; once the notice has been shown the change
  // goes on, since the box only informs.
  if (text.empty()) return kActionRefused;
  Box(window, text, MB_ICONINFORMATION);
  return kActionGoOn;
}

}  // namespace vorlui
