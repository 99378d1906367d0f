// Paper-size checks of the constraint rules: whether the paper of a change
// fits a tray, whether a user-defined size lies within an option's size pair,
// whether it fits the fixed window of sizes upright or turned; and the size
// lookups they use. Sizes are in tenths of a millimetre. Besides its verdict
// a check reports ConflictSourceBits (constraint_resolver.h) naming the paper
// and tray settings that took part.
#pragma once

#include <cstdint>

#include "pclcommon/constraints/constraint_resolver.h"

// The values the checks compare, read by ReadPaperContext; a field whose
// read failed holds 0.
struct PaperContext {
  std::uint16_t output_paper = 0;  // OutputPaper, or PaperSize when it holds kOutputPaperAsDocument
  // InputTray, or DefaultSource when it holds kInputTrayAsDefaultSource (and the model has not
  // ModelFeature::kTrayFromDefaultSource).
  std::uint16_t input_tray = 0;
  std::uint16_t second_source_tray = 0;
  std::uint32_t second_source_on = 0;    // enables the check against the second source
  std::uint16_t cover_sheet_tray = 0;
  std::uint16_t cover_sheet = 0;         // enables the check against the cover sheet tray
  std::uint16_t output_tray = 0;
  std::uint16_t mp_tray_paper = 0;
  std::uint16_t extra_tray_paper = 0;
};

// Results of the condition checks (CheckSizePairFit, CheckConditionSize).
inline constexpr PclStatus kSizeDoesNotFit = 9;
inline constexpr PclStatus kSizeFits = 10;
// GetPaperRange: the tray takes no user-defined sizes.
inline constexpr PclStatus kTrayTakesNoCustomSize = 7;

// Action codes (rule flags & 0x3C00) of the size checks.
inline constexpr std::uint16_t kActionInputTray = 0x0400;
inline constexpr std::uint16_t kActionSecondSource = 0x0800;
inline constexpr std::uint16_t kActionOutputTray = 0x0C00;
inline constexpr std::uint16_t kActionPaperLimits = 0x1000;
inline constexpr std::uint16_t kActionMpTrayPaper = 0x1400;
inline constexpr std::uint16_t kActionExtraTrayPaper = 0x1800;
inline constexpr std::uint16_t kActionExtraTrayPaperOutputTray = 0x1C00;
inline constexpr std::uint16_t kActionMpTrayPaperOutputTray = 0x2000;
inline constexpr std::uint16_t kActionCoverSheetTray = 0x2400;
inline constexpr std::uint16_t kActionUprightOnly = 0x2800;
inline constexpr std::uint16_t kActionTurnedOnly = 0x2C00;
inline constexpr std::uint16_t kActionNeitherWay = 0x3000;

// Width and height of a user-defined paper id from its slot's settings.
// 1 done; 0 for a missing argument, another id or a failed read.
[[nodiscard]] int GetCustomPaperSize(const SettingsContext* context, std::uint16_t paper_id, std::uint16_t* width,
                                     std::uint16_t* height);
// Width and height of any paper id (a user-defined slot's, else its paper
// record's). 1 done, 0 on failure.
[[nodiscard]] int GetPaperIdSize(const SettingsContext* context, std::uint16_t paper_id, std::uint16_t size[2]);
// The smallest and largest paper of the input (kind 5) or output (kind 6)
// tray `tray_key`; every output is optional. 0 done; 1 for a missing model, key
// 0, another kind or no record; 7 when the tray takes no user-defined sizes
// (nothing written).
[[nodiscard]] PclStatus GetPaperRange(ModelContext* model, std::uint16_t kind, std::uint16_t tray_key,
                                      std::uint16_t* min_width, std::uint16_t* min_height, std::uint16_t* max_width,
                                      std::uint16_t* max_height);
// Printable width and height of a paper. 0 done; 1 on failure.
[[nodiscard]] PclStatus GetPaperPrintableLimits(const SettingsContext* context, std::uint16_t paper_id,
                                                std::uint32_t* width, std::uint32_t* height);
// Fills the nine fields in order and adds their bits to *bits. 1 when all
// were read; 0 at the first failed read (later fields are left as they were).
[[nodiscard]] int ReadPaperContext(const SettingsContext* context, const ChangeItem* change, PaperContext* paper,
                                   std::uint16_t* bits);

// Whether the user-defined output paper lies outside size pair `pair_key`:
// 9 outside (bits 0x0002), 10 inside or not user-defined, 1 failure.
[[nodiscard]] PclStatus CheckSizePairFit(const SettingsContext* context, const ChangeItem* change,
                                         std::uint16_t pair_key, std::uint16_t* bits);
// The size check of a condition item with operator 7, 8, 10, 11 or 12:
// 9 does not fit (with bits), 10 fits or not user-defined, 1 failure.
[[nodiscard]] PclStatus CheckConditionSize(const SettingsContext* context, const ChangeItem* change,
                                           const ModelValueItem* item, std::uint16_t* bits);
// The range checks of the action codes 0x0400-0x2400 (but 0x1000): 1 does not
// fit (bits ORed into *bits), 0 fits or does not apply (*bits cleared), 2 failure.
[[nodiscard]] PclStatus CheckRangeAction(std::uint16_t mode, const SettingsContext* context, const ChangeItem* change,
                                         const ModelRuleRecord* rule, std::uint16_t* bits);
// Action code 0x1000: the user-defined output paper against its paper
// record's smallest and largest size. 1 fires, 0 not, 2 failure.
[[nodiscard]] PclStatus CheckPaperSizeLimits(std::uint16_t mode, const SettingsContext* context,
                                             const ChangeItem* change, const ModelRuleRecord* rule);
// Action codes 0x2800, 0x2C00, 0x3000: the user-defined output paper against
// the window 1000-3048 x 1397-4318 upright and turned. 1 fires, 0 not, 2
// failure or another code.
[[nodiscard]] PclStatus CheckCustomSizeOrientation(std::uint16_t mode, const SettingsContext* context,
                                                   const ChangeItem* change, const ModelRuleRecord* rule,
                                                   std::uint16_t code);

// The mode filter that opens every action check and condition walk: true when
// the rule gives "does not hold" at once in this mode.
[[nodiscard]] bool RuleFilteredByMode(std::uint16_t mode, std::uint16_t flags);
