// The constraint resolver: what one setting change means for the others.
//
// A change of one setting is judged against the constraint rules that the
// model database attaches to the setting and to the option chosen for it,
// against a few built-in rules for settings the database cannot express, and
// through the paper-size checks against the trays and size windows. The answer
// is a ChangeResult: the most important conflict kind of all rules that fired,
// the rules that fired, the settings that took part and the paper/tray bits of
// failed size checks. In apply mode the value items of fired rules are written
// to the settings instead.
//
// A rule number (in a setting's rule lists, in the fired lists of a
// ChangeResult and in the keys given to ApplyRuleSetsByIds) is the KEY of the
// rule record of its kind (7: first pass, 8: second pass), never its position
// in the kind's table: the rule lists of the model database hold key elements,
// and the walk and ApplyRuleSetsByIds must name the same rule by one number.
//
// Every entry point is a plain function over caller-owned buffers; lists that
// are handed out come from GlobalAlloc and are freed by the caller with
// GlobalFree. Status results are u16.
#pragma once

#include <cstdint>

#include "pclcommon/base/pcl_status.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct ModelContext;
struct ModelRuleRecord;
struct ModelValueItem;
struct ModelRecord;

// Resolver modes.
inline constexpr std::uint16_t kResolveNormal = 0;
inline constexpr std::uint16_t kResolveDefaults = 1;    // default resolution: judges the stored settings first
inline constexpr std::uint16_t kResolveDirect = 2;      // EvaluateRuleList called directly
inline constexpr std::uint16_t kResolveNoConditions = 3;  // no rule with conditions or an action check holds

// Resolver status codes beyond those of pcl_status.h.
inline constexpr PclStatus kResolveOk = 0;
inline constexpr PclStatus kResolveFailed = 1;
inline constexpr PclStatus kResolveNoMemory = 2;
inline constexpr PclStatus kResolveNoneApplied = 3;  // ApplyChangeList / ApplyRuleSetsByIds: nothing written
inline constexpr PclStatus kResolveApplied = 4;      // ApplyChangeList / ApplyRuleSetsByIds: written
inline constexpr PclStatus kResolveNoRule = 6;       // internal: the setting has nothing to evaluate
// ResolveChangeOnCopy: the rules kept changing settings past the round limit.
inline constexpr PclStatus kResolveRuleLoop = 12;

// Results of a value comparison.
inline constexpr PclStatus kCompareMissing = 6;
inline constexpr PclStatus kCompareTypesDiffer = 7;
inline constexpr PclStatus kCompareNotComparable = 8;
inline constexpr PclStatus kCompareTrue = 9;
inline constexpr PclStatus kCompareFalse = 10;
inline constexpr PclStatus kCompareOperatorRefused = 11;

// Conflict kinds: what a change means, as the property sheet answers it. A
// rule reports its kind in the low byte of its flags; the built-in rules set
// kRefused, kAskDependents, kHidden and kAskDependentsOrUndo.
namespace conflict_kind {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kRefused = 1;         // the value cannot be chosen; its control is shown disabled
inline constexpr std::uint16_t kWarnDependents = 2;  // the dependent settings change, with a warning
inline constexpr std::uint16_t kAskDependents = 3;   // the dependent settings change when the user agrees
inline constexpr std::uint16_t kQuiet = 4;           // the rules apply without a notice
inline constexpr std::uint16_t kAskRuleChange = 5;   // the rules' changes apply when the user agrees
inline constexpr std::uint16_t kHidden = 6;          // the setting is hidden
inline constexpr std::uint16_t kRuleNotice = 7;      // a notice of the rule; the change is undone
inline constexpr std::uint16_t kAskDependentsOrUndo = 8;  // as kAskDependents, but Cancel undoes the change
inline constexpr std::uint16_t kShowApplied = 9;     // the rules apply and the user is told what changed
inline constexpr std::uint16_t kValueConflictFirst = 10;  // 10 to 13: a warning that two values conflict
inline constexpr std::uint16_t kValueConflictLast = 13;
inline constexpr std::uint16_t kReadOnly = 14;            // an edit control is shown read-only
inline constexpr std::uint16_t kDisabledButAvailable = 15;  // shown disabled, yet available once selected
}  // namespace conflict_kind

// Rule flags: the low byte is the conflict kind the rule reports.
inline constexpr std::uint16_t kRuleSkipInMode2 = 0x0100;
inline constexpr std::uint16_t kRuleSkipInMode1 = 0x0200;
inline constexpr std::uint16_t kRuleActionMask = 0x3C00;

// Inline capacities of the id lists.
inline constexpr std::uint16_t kFiredInline = 8;
inline constexpr std::uint16_t kRelatedInline = 20;
inline constexpr std::uint16_t kChangeListInline = 5;

// The settings an evaluation reads and writes: the model database, and the
// view of the DEVMODE (with the settings extension directly behind it) and
// the printer's PrinterDataRecord.
struct SettingsContext {
  ModelContext* model = nullptr;
  SettingsView settings;
};

// One change, or one value to apply: the setting, its value type and the
// value (a number at its width; for type 6 a pointer-sized slot holding the
// text's address). A null value means the value the setting has now. The
// resolver writes only through values it made itself.
struct ChangeItem {
  vorl::DDMID id = vorl::DDMID::None;
  std::uint16_t type = 0;
  void* value = nullptr;
};

// The outcome of one evaluation. Each list is {count, inline array, entries}:
// `entries` points at the inline array while the count fits it; beyond, at a
// GlobalAlloc block that grows by five entries at a time. Lists hold no
// duplicates. Made by AllocChangeResult, freed by FreeChangeResult; never
// copied by value (the entries pointer points into the record).
struct ChangeResult {
  std::uint16_t conflict_kind;
  std::uint16_t conflict_bits;  // ConflictSourceBits of failed size checks
  std::uint16_t first_count;
  std::uint16_t first_inline[kFiredInline];
  std::uint16_t* first;  // keys of the first-pass rules that fired
  std::uint16_t second_count;
  std::uint16_t second_inline[kFiredInline];
  std::uint16_t* second;  // keys of the second-pass rules that fired
  std::uint16_t related_count;
  std::uint16_t related_inline[kRelatedInline];
  std::uint16_t* related;  // settings that the evaluated rules look at
};

// ConflictSourceBits: which settings a failed size check involved.
enum class ConflictSource : std::uint16_t {
  kPaperSize = 0x0001,      // PaperSize standing in for the output paper (OutputPaper is kOutputPaperAsDocument)
  kOutputPaper = 0x0002,    // OutputPaper
  kDefaultSource = 0x0004,  // DefaultSource standing in for the input tray (InputTray is kInputTrayAsDefaultSource)
  kInputTray = 0x0008,      // InputTray
  kSecondSourceTray = 0x0010,
  kOutputTray = 0x0020,
  kMpTrayPaper = 0x0040,
  kExtraTrayPaper = 0x0080,
  kCoverSheetsTray = 0x0100,
  kEndSheetTray = 0x0200,
  kInsertSheetsTray = 0x0400,
  kCoverSheetTray = 0x0800,
};
[[nodiscard]] constexpr std::uint16_t Bits(ConflictSource s) { return static_cast<std::uint16_t>(s); }

// ---------------------------------------------------------------------------
// Change results and id lists.

// A new result, all fields zero and every list inline; null when memory runs out.
[[nodiscard]] ChangeResult* AllocChangeResult();
// 1 after freeing the grown lists and the record; 0 for null.
int FreeChangeResult(ChangeResult* result);
// Empties a result: kind and bits 0, grown lists freed, every list inline.
void ClearChangeResult(ChangeResult* result);
// Makes `target` hold the same fields as `source`, in blocks of its own. 0, or
// 2 when memory runs out (target is then empty).
[[nodiscard]] PclStatus CopyChangeResult(ChangeResult* target, const ChangeResult* source);

// Appends `id` to a growable list unless it is there. 0 (also for a
// duplicate), 1 for a missing list or count, 2 out of memory (entries kept).
[[nodiscard]] PclStatus AddIdToList(std::uint16_t id, std::uint16_t inline_capacity, std::uint16_t** list,
                                    std::uint16_t* count);
// The same for a setting id.
[[nodiscard]] inline PclStatus AddIdToList(vorl::DDMID id, std::uint16_t inline_capacity, std::uint16_t** list,
                                           std::uint16_t* count) {
  return AddIdToList(vorl::to_u16(id), inline_capacity, list, count);
}
// Frees a list's grown block (nothing while the list is inline) and makes it
// point at `inline_ids` again with a count of 0.
void ReleaseIdList(std::uint16_t* inline_ids, std::uint16_t inline_capacity, std::uint16_t** list,
                   std::uint16_t* count);
// Appends `id` to a fixed zero-terminated array of `capacity` entries when it
// is absent and at most capacity - 2 ids are in it.
void AddUniqueToIdList(std::uint16_t id, std::uint16_t* ids, std::uint16_t capacity);
// Appends a rule key to the fired first-pass (second_pass 0) or second-pass list.
[[nodiscard]] PclStatus AddFiredRuleId(int second_pass, ChangeResult* result, std::uint16_t key);

// The priority of a conflict kind (0 counts 100, a kind outside the table 0).
[[nodiscard]] int ConflictKindPriority(std::uint16_t kind);
// The kind that stands after `incoming` fired while `current` was held: the
// incoming kind only when it is in the table and strictly more important.
[[nodiscard]] std::uint16_t MergeConflictKind(std::uint16_t current, std::uint16_t incoming);

// ---------------------------------------------------------------------------
// Values.

// Compares a setting value with an operand by operator (9 true, 10 false, 11
// operator refused for the type, 7 types differ, 6 a value missing, 8 not
// comparable). Numbers point at their width; a text (type 6) points at the
// text itself.
[[nodiscard]] PclStatus CompareSettingValue(std::uint8_t op, std::uint16_t setting_type, const void* setting_value,
                                            std::uint16_t operand_type, const void* operand_value);
// Writes one item through SetSettingValue with the size of its type. 0 written, 1 otherwise.
[[nodiscard]] PclStatus SetValueFromChange(const SettingsContext* context, const ChangeItem* change);
// Writes n items in order and appends their ids (inline capacity 5). 4 written,
// 3 for n = 0, 1 on failure (see the notes of the function).
[[nodiscard]] PclStatus ApplyChangeList(const SettingsContext* context, std::uint16_t** list, std::uint16_t* count,
                                        std::uint16_t n, const ChangeItem* items);
// Replaces the markers -32768 (the setting's own model default) and -32767
// (the model default of PaperSize) in a change of type 2 or 3 in place.
[[nodiscard]] PclStatus ResolveChangeItemDefault(const SettingsContext* context, ChangeItem* change);
// Compares the stored value of the change's setting with its value (operator
// 1): 9, 10, 1 when the stored value cannot be read, else 6, 7, 8.
[[nodiscard]] PclStatus CompareWithStoredValue(const SettingsContext* context, const ChangeItem* change);
// The same, under the name the property sheets use when they compare a
// control's value with the setting.
[[nodiscard]] inline PclStatus ReadChangeItemValue(const SettingsContext* context, const ChangeItem* change) {
  return CompareWithStoredValue(context, change);
}
// With equal ids copies `size` bytes of the change's value, else reads the
// stored value of `wanted_id` into the 8-byte slot `out`. 1 done, 0 failure.
[[nodiscard]] int CopyOrReadSettingValue(void* devmode, void* record, vorl::DDMID change_id, vorl::DDMID wanted_id,
                                         const void* change_value, void* out, std::int32_t size);
// Formats a value for a notice; `text` must hold the number or the text. With
// a divisor other than 1 the value is shown as a decimal fraction ("-12.5").
// 1 done, 0 for a type it does not format.
[[nodiscard]] int FormatValueForNotice(int whole_only, WCHAR* text, std::uint32_t divisor, std::uint16_t type,
                                       const void* value);

// ---------------------------------------------------------------------------
// Rules.

// Evaluates a change of setting `id` to `value` (of `type`; null: the stored
// value). `filter`: optional zero-terminated id list. `result` holds the
// previous result on entry and the new one on return. `involved` (optional)
// receives a new zero-terminated list of the settings taking part, or null.
// `plain_lookup` = 1 looks up the setting's record without the value.
// 0 evaluated, 1 missing argument or failure, 2 out of memory, or a failing
// step's status.
[[nodiscard]] PclStatus ApplySettingChange(std::uint16_t mode, HANDLE printer, ModelContext* model, void* devmode,
                                           void* record, const std::uint16_t* filter, vorl::DDMID id,
                                           std::uint16_t type, const void* value, ChangeResult* result,
                                           std::uint16_t** involved, int plain_lookup);

// Walks the first-pass (pass 0) or second-pass (pass 1) rule list of a setting
// or option record for a change. Collect mode records fired rules in
// `result`; apply mode (collect 0) writes their value items and appends the
// written ids to `applied`. `involved` receives the settings of conditions
// that held (both or neither of it and its count).
[[nodiscard]] PclStatus EvaluateRuleList(std::uint16_t mode, int collect, int pass, HANDLE printer,
                                         const SettingsContext* context, const ChangeItem* change, ChangeResult* result,
                                         const ModelRecord* record, std::uint16_t** applied,
                                         std::uint16_t* applied_count, std::uint16_t** involved,
                                         std::uint16_t* involved_count);

// One condition item or trigger for a change: 1 holds, 0 does not, 2 cannot
// be evaluated. `record` (the setting or option record at hand) and `bits`
// may be null.
[[nodiscard]] int EvaluateCondition(const SettingsContext* context, const ChangeItem* change, ModelValueItem* item,
                                    const ModelRecord* record, std::uint16_t* bits);
// The same for an action row of a fired rule, as the notices walk them:
// whether the row holds for the change (1), does not (0) or cannot be
// evaluated (2).
[[nodiscard]] inline int EvaluateRuleAction(const SettingsContext* context, const ChangeItem* change,
                                           ModelValueItem* item) {
  return EvaluateCondition(context, change, item, nullptr, nullptr);
}

// Writes the value items of the n rules named by `keys` (first-pass rules when
// first_pass is non-zero) and appends the written ids. 4 when the items of at
// least one rule were all written, 3 when none were, 1 when a rule is not
// found or a value cannot be written.
[[nodiscard]] PclStatus ApplyRuleSetsByIds(int first_pass, const SettingsContext* context, std::uint16_t** list,
                                           std::uint16_t* count, std::uint16_t n, const std::uint16_t* keys);

// Resolves one change to the end on copies of the caller's blocks: writes the
// value, evaluates it, writes the value items of the rules that fired, and
// evaluates each setting those wrote in turn, until no rule writes anything.
// The caller's blocks are changed only when that ends within `max_rounds`
// evaluations; `result` then holds the conflict of the change itself and
// `changed` (optional, zero-terminated, GlobalFree) the settings written.
// 0 done; kResolveRuleLoop when the rules keep changing settings (a rule loop
// in the model database); else the failing step's status. On any failure the
// blocks stay as they were.
[[nodiscard]] PclStatus ResolveChangeOnCopy(HANDLE printer, ModelContext* model, void* settings_block, void* record,
                                            vorl::DDMID id, std::uint16_t type, const void* value, ChangeResult* result,
                                            std::uint16_t** changed, std::uint16_t max_rounds);
inline constexpr std::uint16_t kDefaultResolveRounds = 64;

// ---------------------------------------------------------------------------
// Stamp commands of the property sheet.

// AdjustmentObjectKind gives 9; 0x9001 counts the stored stamps: fewer than 32 gives 3,
// 32 or more 11 with *reason 3; anything else (and a failed count) 1.
[[nodiscard]] PclStatus CheckStampLimit(HANDLE printer, const SettingsContext* context, const ChangeItem* change,
                                        void* unused, std::uint16_t* reason);
// The two notice lines and the two-item change list (WatermarkName and WatermarkText to
// empty texts) shown when a stamp choice is dropped. 0, 1 when WatermarkName
// cannot be read, 2 out of memory; on failure all outputs are cleared. The
// caller frees both lines, each item's text, each value holder and the array
// with GlobalFree.
[[nodiscard]] PclStatus BuildStampChoiceNotice(void* devmode, void* record, WCHAR** line1, WCHAR** line2,
                                               std::uint16_t* count, ChangeItem** items);
