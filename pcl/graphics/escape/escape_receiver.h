// The body of DrvEscape: the standard escapes the driver answers, and the
// private escapes through which the user interface hands a job's settings,
// texts and PJL headers to vorlgfx and asks which page overlays are due.
//
// Any application can send these escapes on a printer DC, so every payload
// is outside data: it is read through the bounds-checked reader within the
// size the caller declared, its sizes and offsets are checked without
// overflow, and texts are copied within the bytes given and terminated.
// Answers: 1 success, 0 not supported, negative a failure (as an unsigned
// ULONG).
#pragma once

#include <cstdint>
#include <span>

#include "vplat/ddi.h"
#include "vplat/windows.h"

namespace vorlgfx {

struct PrinterPdev;

[[nodiscard]] ULONG ReceiveEscape(SURFOBJ* pso, ULONG code, ULONG cj_in, PVOID in, ULONG cj_out, PVOID out);

// The three due flags and two areas of escape 0x5001 (`at_document_end`: 1
// at the document's end, 0 at a page's end): 1, or -1 when the layout has no
// pages a side.
[[nodiscard]] int BuildPageFrame(PrinterPdev& pdev, int at_document_end, std::span<std::uint8_t> out);
// Escape 0x5006: the kept annotation texts in the 768-byte block.
[[nodiscard]] int AnswerAnnotationBlock(PrinterPdev& pdev, std::span<std::uint8_t> out);
// Escape 0x5007: keeps the texts of a 768-byte block, the owner perhaps from
// the settings.
[[nodiscard]] int KeepAnnotationBlock(PrinterPdev& pdev, std::span<const std::uint8_t> block);
// Escape 0x5100: the paper region of the job, and the output paper again
// when it was the model's default.
[[nodiscard]] int ApplyPaperRegion(PrinterPdev& pdev, int region);

}  // namespace vorlgfx
