// The line that sums up the paper, the output paper and the scaling (static
// text 3838 on several document pages), shown again as the control's tip,
// and the scaling percentage a fit to the output paper gives.
#pragma once

#include <cstdint>
#include <string>

#include "controls/engine_records.h"

namespace vorlui {

// The summary holds at most this many characters; a longer one is cut.
inline constexpr std::size_t kOutputSummaryChars = 131;

// The item hook of static text 3838.
INT_PTR OutputSizeSummaryHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                              const void* extra);
// The summary of a paper's display text, the output paper's (none: no
// output paper of its own) and the percentage (none: not shown), each paper
// text cut before its size: 1 with it; 0 when a string is missing.
int ComposeOutputSummary(std::u16string paper, const std::u16string* output, const std::int32_t* percentage,
                         std::u16string& out);
// The summary from the event's settings: 1 with it; 0 when a setting, a
// string or the percentage cannot be had.
int BuildOutputSizeSummary(const ControlEvent* event, std::u16string& out);
// The percentage printed: 100 without an output paper, the manual scale
// when it is on, else the fit of the paper onto the output paper. 1 with it.
int GetOutputScale(const ControlEvent* event, std::int32_t& percentage);
// The fit: the smaller of the two ratios of printable sizes, rounded half up.
int ComputeFitScale(ModelContext* model, const SettingsView& settings, std::uint16_t input_paper,
                    std::uint16_t output_paper, std::int32_t& percentage);
// Cuts a paper's display text before its last "(" and the blank in front.
void TrimAtParenthesis(std::u16string& text);

}  // namespace vorlui
