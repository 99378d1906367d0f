// Lists of page numbers typed as one text ("1,5,10") into edit box 1632 of
// two sub-dialogs, kept in twenty settings of one page number each.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "controls/engine_records.h"
#include "core/utilities/ansi_text.h"

namespace vorlui {

inline constexpr PageIndex kPageNumberIndex = 37;
inline constexpr PageIndex kReducedPageNumberIndex = 48;
inline constexpr int kPageListCapacity = 20;

// Results of ParsePageList.
inline constexpr int kPageListOk = 0;
inline constexpr int kPageListBadText = -10;   // characters outside the set, or no number
inline constexpr int kPageListBadNumber = -20;  // 10 or more digits, or outside the range
inline constexpr int kPageListTwice = -30;      // a number given twice
inline constexpr int kPageListTooMany = -40;
inline constexpr int kPageListFailed = -1;

// What the text is checked against: its characters, and the range of a page
// number (none: every number fails).
struct PageListRules {
  CharacterTables tables;
  std::uint32_t flags = 0;
  bool ranged = false;
  std::int32_t low = 0;
  std::int32_t high = 0;
  bool refuse_twice = false;  // the sheet's optional feature level is 1
};

// The numbers of the text, split at commas (empty items skipped), at most
// `numbers.size()` of them; `taken` receives how many.
[[nodiscard]] int ParsePageNumbers(std::u16string_view text, const PageListRules& rules, std::span<std::uint16_t> numbers,
                                   int* taken);
// The text of the numbers: zeros before the first number skipped, the list
// ended by the last entry or the first zero after a number; a number that
// would not fit `capacity` characters is left out with all after it.
[[nodiscard]] std::u16string JoinPageNumbers(std::span<const std::uint16_t> numbers, std::size_t capacity);

// The item hook of edit box 1632.
INT_PTR PageListEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void* extra);

extern FeatureSlot kPageNumberSlot;
extern FeatureSlot kReducedPageNumberSlot;

INT_PTR CALLBACK PageNumberDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ReducedPageNumberDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
