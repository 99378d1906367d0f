// Sheet sides: their start (inserted sheets, the colour state, a tray
// change, the side's BeginPage) and end, blank pages, and the back faces of
// two-sided jobs. All functions answer 0 or -1 unless said.
#pragma once

#include <cstdint>

namespace vorlgfx {

struct PrinterPdev;
struct PageRecord;

int StartSheetSide(PrinterPdev& pdev);
int EndSheetSide(PrinterPdev& pdev);
// A blank page from `tray` on the output paper; the side counters stay.
int WriteBlankPage(PrinterPdev& pdev, std::int16_t tray);

// Why a back side may be wanted.
inline constexpr int kBackForTray = 0;    // a tray change on a back side
inline constexpr int kBackForJobEnd = 1;  // the last sheet of the job
inline constexpr int kBackForCover = 2;   // a cover or inserted sheet
// 1 when a blank back side is wanted, else 0; -1 when the model cannot be
// read to tell.
int IsBackSideNeeded(PrinterPdev& pdev, int type);
// A blank page from `tray` when a back side is wanted: 0, or -1 when that
// cannot be told or the page fails.
int WriteBlankBackIfNeeded(PrinterPdev& pdev, int type, std::int16_t tray);
// Whether the printer prints both sides of `paper` from `tray`: 1 or 0; -1
// when the model cannot be read to tell.
int IsDuplexAllowed(PrinterPdev& pdev, const PageRecord& paper, std::int16_t tray);
// Leaves the back face of the current sheet empty (a blank page when
// `blank_wanted` or in reverse order) and completes the sheet.
int SkipBackFace(PrinterPdev& pdev, bool blank_wanted);

}  // namespace vorlgfx
