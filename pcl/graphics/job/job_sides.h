// Sheet sides: their start (inserted sheets, the colour state, a tray
// change, the side's BeginPage) and end, blank pages, the back faces of
// two-sided jobs, and the colour detection of the open side. All functions
// answer 0 or -1 unless said.
#pragma once

#include <cstdint>
#include <span>

namespace vorlgfx {

struct PrinterPdev;
struct PageRecord;

[[nodiscard]] int StartSheetSide(PrinterPdev& pdev);
int EndSheetSide(PrinterPdev& pdev);
// A blank page from `tray` on the output paper; the side counters stay.
[[nodiscard]] int WriteBlankPage(PrinterPdev& pdev, std::int16_t tray);

// Why a back side may be wanted.
inline constexpr int kBackForTray = 0;    // a tray change on a back side
inline constexpr int kBackForJobEnd = 1;  // the last sheet of the job
inline constexpr int kBackForCover = 2;   // a cover or inserted sheet
// 1 when a blank back side is wanted, else 0; -1 when the model cannot be
// read to tell.
[[nodiscard]] int IsBackSideNeeded(PrinterPdev& pdev, int type);
// A blank page from `tray` when a back side is wanted: 0, or -1 when that
// cannot be told or the page fails.
[[nodiscard]] int WriteBlankBackIfNeeded(PrinterPdev& pdev, int type, std::int16_t tray);
// Whether the printer prints both sides of `paper` from `tray`: 1 or 0; -1
// when the model cannot be read to tell.
[[nodiscard]] int IsDuplexAllowed(PrinterPdev& pdev, const PageRecord& paper, std::int16_t tray);
// Leaves the back face of the current sheet empty (a blank page when
// `blank_wanted` or in reverse order) and completes the sheet.
[[nodiscard]] int SkipBackFace(PrinterPdev& pdev, bool blank_wanted);

// The detection of the job's open side: the class word set, the side's
// colour state raised to colour for a colour, the table fed. The test runs
// only while the document, its output and a side are open and the side's
// colour is still unknown. 0, or -1 when a due test could not classify the
// pixels or the table failed (the caller does not draw them).
[[nodiscard]] int DetectImageColor(PrinterPdev& pdev, std::span<const std::uint8_t> pixels, std::uint32_t width,
                                   std::uint32_t height, std::span<const std::uint8_t> palette, std::uint32_t entries,
                                   int format, int bits);

}  // namespace vorlgfx
