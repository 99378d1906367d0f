// What the sequencer writes into the stream: the job header, the sheet
// side's BeginPage and EndPage, the event and vendor comments, and the PJL
// trailer. Each answers 0 or -1.
#pragma once

#include <cstdint>
#include <optional>

namespace vorlgfx {

struct PrinterPdev;
struct PageRecord;

// The driver version in the stream header line.
inline constexpr const char* kDriverVersion = "1.0.16.0";

// Colour codes of a side's BeginPage: the low four bits choose the vendor
// comment ("KVPC=01" for 1, "KVPC=03" for 2, none for others).
inline constexpr unsigned kSideMonochrome = 1;
inline constexpr unsigned kSideColor = 2;
inline constexpr unsigned kBlankSideFixedColor = 3;

// PJL job header of copy or recipient `index`, stream header line,
// BeginSession, OpenDataSource and the job stamp comment. A booklet set that
// is a job of its own gives its number of sheet sides to the header.
[[nodiscard]] int WriteJobHeader(PrinterPdev& pdev, unsigned index, std::int16_t booklet_sides = 0);

// What a side's BeginPage says: its colour code, the media source (kXLOmit:
// none) and the media size (kXLOmit: the custom size in millimetres).
struct SidePageStart {
  unsigned color_code = 0;
  std::uint16_t media_source = 0;
  std::uint16_t media_size = 0;
  float custom_width_mm = 0.0f;
  float custom_height_mm = 0.0f;
};
// The media source code of a tray's model record; kXLOmit when it has none;
// nothing when the record cannot be read.
[[nodiscard]] std::optional<std::uint16_t> TrayMediaSource(PrinterPdev& pdev, std::int16_t tray);
// The media size code of a paper of variable size.
inline constexpr std::int16_t kVariableSizeCode = -1;
// The BeginPage values of a side on `paper` whose model record has the
// media size code `size_code`: a custom size from `paper` for a paper of
// variable size.
[[nodiscard]] SidePageStart SidePageOfSize(unsigned color_code, std::uint16_t media_source, std::int16_t size_code,
                                           const PageRecord& paper);
// The BeginPage values of a side from `tray` on `paper`.
[[nodiscard]] std::optional<SidePageStart> SidePageValues(PrinterPdev& pdev, unsigned color_code, std::int16_t tray,
                                                          const PageRecord& paper);
// The vendor colour comment and BeginPage.
[[nodiscard]] int WriteSidePageStart(PrinterPdev& pdev, const SidePageStart& start);
// The vendor colour comment and BeginPage of a side: the tray's media
// source and the output paper's media size; a recorded side keeps them in
// a page-start entry instead.
[[nodiscard]] int WriteBeginPage(PrinterPdev& pdev, unsigned color_code, std::int16_t tray, const PageRecord& paper);
// The end of a side's page: EndPage, with PopGS first when its start pushed
// the graphics state; a recorded booklet page keeps its end as an entry.
[[nodiscard]] int WritePageEnd(PrinterPdev& pdev);
// "\"[<ms>ms]<event>\"".
[[nodiscard]] int WriteEventComment(PrinterPdev& pdev, const char* event);
// "KVSR=nn" of a logical page.
[[nodiscard]] int WriteRoutingComment(PrinterPdev& pdev);
// The PJL trailer, in one or two pieces.
[[nodiscard]] int WriteTrailer(PrinterPdev& pdev);
// Whether blank pages carry the comment "KVCC=00" (by the printer's protocol).
[[nodiscard]] bool BlankPageCommentWanted(PrinterPdev& pdev);

}  // namespace vorlgfx
