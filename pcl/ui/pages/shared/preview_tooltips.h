// The tips of the printer preview (control 1187) on the first two document
// pages: pointing at a paper source of the printer picture shows the paper
// and direction loaded in it; a source that is not installed keeps its tool
// with an empty rectangle, so nothing shows over its place.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr int kPreviewRegionCount = 13;
inline constexpr std::size_t kPreviewTextChars = 128;

// A paper source of the preview: its tool id (the source's value), its bit
// in the model's source mask, the setting whose model option places it in
// the picture, and the setting whose non-zero value says it is installed.
struct PreviewRegion {
  std::uint16_t source;
  std::uint32_t mask;
  vorl::DDMID picture_key;
  vorl::DDMID installed;
};
extern const std::array<PreviewRegion, kPreviewRegionCount> kPreviewRegions;

}  // namespace vorlui

// The sheet's record of the preview's tips (made once per sheet).
struct vorlui::PreviewTooltipRecord {
  HWND tooltip = nullptr;
  std::uint32_t source_mask = 0;
  std::array<std::u16string, vorlui::kPreviewRegionCount> texts;
};

namespace vorlui {

// The mask of the paper sources the model has (its paper-source records).
std::uint32_t ModelSourceMask(ModelContext* model);

// 1 when the sheet has the record (made now, with the source mask and the
// sheet's tooltip window of the printer sheet's pages); 0 without a tooltip
// window or on a failure.
int CreatePreviewTooltips(HWND page);
// A tool with an empty text for each source of the model: 1.
int RegisterPreviewTooltips(HWND page);
// Each source's rectangle and text from the event's settings: 1; 0 when a
// setting could not be read (the tips updated so far stay).
int UpdatePreviewTooltips(ControlEvent* event, HWND page);
void FreePreviewTooltips(SheetState* sheet);

// The tip of a paper source that lies in the picture: its paper and
// direction, or the first paper of its list when the source does not take
// the paper loaded as it lies. False when the model cannot tell.
bool BuildTrayText(ControlEvent* event, std::uint16_t source, std::u16string& out);

// The row handlers of the two pages with the preview: the page built, then
// its tips made; the tips updated, then the page activated.
INT_PTR OnPreviewPageInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                                RouteContext* route);
INT_PTR OnPreviewPageSetActive(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                               RouteContext* route);

// What the procedure of a sheet page with the preview does: the message
// looked up, the two rows above in place of the table's, and dispatched.
INT_PTR RoutePreviewPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index);

}  // namespace vorlui
