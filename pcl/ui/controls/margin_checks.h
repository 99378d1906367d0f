// The paper-margin checks: the margins of a paper must leave room on it. The
// pages that edit margins or user paper sizes check each entry; a sheet that
// opens checks every user paper and puts the default margins back where
// they leave none, saying which papers it reset.
//
// A margin record holds four margins (tenths of a millimetre) in positions
// 0 to 3: with portrait orientation positions 0 and 2 lie across the
// paper's width and 1 and 3 along its length; with landscape the other way.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controls/conflict_notices.h"
#include "controls/engine_records.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/stores/paper_margins.h"

namespace vorlui {

// Modes of CheckMarginValue and CheckMarginEntry.
inline constexpr int kMarginEdited = 0;  // a margin was edited
inline constexpr int kSizeEdited = 1;    // a paper's width (position 0) or length (position 1) was edited

// Answers of the checks.
inline constexpr int kMarginsFit = 1;
inline constexpr int kMarginsDoNotFit = -1;
inline constexpr int kMarginCheckFailed = 0;

// The user papers a check lists, by their place among the papers
// collected; 0 where a paper fits.
inline constexpr std::size_t kMarginCheckedPapers = 20;
using MarginPaperList = std::array<std::uint16_t, kMarginCheckedPapers>;

// Whether the margins on the axis of `position` leave room on the paper.
// Mode 0: `margins` with the paper's size; mode 1: the paper's stored
// margins (the user's when `user_store` is 1, else the printer's `array`)
// with `size`, whose width (position 0) or length (position 1) was edited.
[[nodiscard]] int CheckMarginValue(HANDLE printer, const SettingsContext& context, std::uint16_t paper, int position,
                                   const std::int32_t* margins, const std::uint16_t size[2],
                                   const PaperMarginArray* array, std::uint32_t user_store, int mode);

// A page's entry: mode 0 replaces margin `position` of `margins` by
// `value`; mode 1 takes `value` as the paper's width (position 0) or
// length (position 1). Checked with the page's settings, the sheet's
// printer and the printer's margin array.
[[nodiscard]] int CheckMarginEntry(const ControlEvent* event, const std::int32_t margins[4], std::uint16_t paper,
                                   int position, std::int32_t value, int mode);

// Every user paper whose size can vary, both axes: 1 all fit, -1 when some
// do not (listed), 0 on an error.
[[nodiscard]] int CheckAllPaperMargins(HANDLE printer, const SettingsContext& context, std::uint32_t user_store,
                                       MarginPaperList& listed);

// The default margins written for every listed paper (the user's store
// when `user_store` is set, else printer data), and MarginsInUserStore set
// to it. False on any failure.
[[nodiscard]] bool ResetListedPaperMargins(HANDLE printer, const SettingsContext& context, std::uint32_t user_store,
                                           const MarginPaperList& listed);

// For each listed paper, the line of the margins it has now (in the store
// `user_store` names) and the line of the default margin it gets, added to
// `lines`. The lines stay within a notice's size: papers that would not fit
// are left out. 1, or 0 when a text cannot be built.
[[nodiscard]] int BuildMarginResetLines(HANDLE printer, const SettingsContext& context, std::uint32_t user_store,
                                        const MarginPaperList& listed, ChangeLines& lines);

}  // namespace vorlui
