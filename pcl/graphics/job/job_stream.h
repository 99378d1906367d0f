// What the sequencer writes into the stream: the job header, the sheet
// side's BeginPage, the logical page's comments, event comments and the PJL
// trailer. Each answers 0 or -1.
#pragma once

namespace vorlgfx {

struct PrinterPdev;

// The driver version in the stream header line.
inline constexpr const char* kDriverVersion = "1.0.16.0";

// PJL job header, stream header line, BeginSession, OpenDataSource and the
// job stamp comment.
int WriteJobHeader(PrinterPdev& pdev);
// The side's vendor colour comment and BeginPage.
int WriteSideBeginPage(PrinterPdev& pdev);
// "StartPage" and the "KVSR" comment.
int WriteLogicalPageStart(PrinterPdev& pdev);
// "\"[<ms>ms]<event>\"".
int WriteEventComment(PrinterPdev& pdev, const char* event);
// The PJL trailer, in one or two pieces.
int WriteTrailer(PrinterPdev& pdev);

}  // namespace vorlgfx
