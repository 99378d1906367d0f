// Sheet sides, blank pages and back faces; the colour detection of the open side.
#include "job/job_sides.h"

#include <algorithm>

#include "job/job.h"
#include "job/job_stream.h"
#include "layout/page_marks.h"
#include "pagecolor/page_color.h"
#include "pclcommon/model/model_query.h"
#include "pdev/pdev.h"
#include "replay/page_replay.h"
#include "vorldata/setting_values.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// A record of the model, or none when it has none; a record that cannot be
// read is no answer (-1): taken for a missing one, it would allow what the
// model may forbid.
int FindRecord(PrinterPdev& pdev, ModelRecordKind kind, std::uint16_t key, ModelRecordPtr& r) {
  const PclStatus s = FindModelRecord(false, pdev.model, pdev.base, kind, key, 0, r);
  if (s == kPclNotFound) r.reset();
  else if (s != kPclOk) return -1;
  return 0;
}

// The flag byte of a tray or output record: 1 or 0; 1 when the model has no
// such record; -1 when it cannot be read.
int RecordAllows(PrinterPdev& pdev, ModelRecordKind kind, std::uint16_t key) {
  ModelRecordPtr r;
  if (FindRecord(pdev, kind, key, r) != 0) return -1;
  if (!r) return 1;
  return static_cast<const ModelTrayRecord*>(r.get())->flag != 0 ? 1 : 0;
}

// The media of the manual feed, as ManualFeedMediaType selects it, allows both sides:
// 1 or 0; 1 when the model has no record or byte for it; -1 when it cannot
// be read.
int ManualMediaAllows(PrinterPdev& pdev) {
  const std::uint16_t media = GetPdevSetting16(pdev, DDMID::ManualFeedMediaType);
  ModelRecordPtr r;
  if (FindRecord(pdev, ModelRecordKind::kByteSetting, media, r) != 0) return -1;
  if (!r) return 1;
  std::uint8_t byte = 0;
  if (GetByteSettingRecordByte(r.get(), byte) != kPclOk) return 1;
  return byte != 0 ? 1 : 0;
}

// The paper of the sheet whose back is asked about. An output paper "as
// document" is the document's own paper, and a duplexable logical paper
// makes a duplexable sheet. One page a side takes the logical record at the
// side's start; with more pages a side it never does, and the output record
// keeps the flag of its size check (0 for a fixed size), which would leave
// a copy's or the reversed job's last front without its back.
PageRecord SheetPaper(const PrinterPdev& pdev) {
  const PageState& p = pdev.page;
  PageRecord sheet = p.output;
  if (sheet.paper == vorl::setting_value::kOutputPaperAsDocument && !pdev.job.custom_paper)
    sheet.flag = p.logical.page.flag;
  return sheet;
}

// The colour code of a document side's BeginPage.
int DocumentSideColor(PrinterPdev& pdev, unsigned& code) {
  const JobOptions& o = pdev.options;
  if (o.color_mode != kColorAutomatic) {
    code = o.color_mode == kColorMonochrome ? kSideMonochrome : kSideColor;
    return 0;
  }
  switch (pdev.job.color_state) {
    case 0:
    case 1: code = kSideMonochrome; return 0;
    case 2: code = kSideColor; return 0;
    default: return -1;
  }
}

// The next side of the sheet, or the front of the next sheet.
void AdvanceSide(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  j.nup_slot = 0;
  ++j.sides_done;
  if (++j.side_in_sheet >= static_cast<std::uint16_t>(pdev.options.sides)) {
    ++j.sheets_done;
    j.side_in_sheet = 0;
  }
  j.second_pass_page = 0;
}

// Blank sheets listed to go before the next sheet; each entry fires once.
int InsertSheets(PrinterPdev& pdev) {
  JobOptions& o = pdev.options;
  if (!o.insert_sheets) return 0;
  int r = 0;
  for (std::int16_t& n : o.insert_pages) {
    if (n == 0 || n != pdev.job.sheets_done + 1) continue;
    r |= ResetPageGraphicsState(&pdev, 0);
    r |= WriteBlankPage(pdev, o.insert_tray);
    r |= WriteBlankBackIfNeeded(pdev, kBackForCover, o.cover_tray);
    n = 0;
  }
  return r ? -1 : 0;
}

// A new tray, or another paper, starts a new sheet.
int ChangeTray(PrinterPdev& pdev) {
  JobOptions& o = pdev.options;
  PageState& p = pdev.page;
  bool changed = false;
  if (o.tray_per_page || o.cover_mode == 1) {
    std::int16_t tray = DMBIN_AUTO;
    if (SelectInputTray(pdev, &tray) != 0) tray = DMBIN_AUTO;
    if (tray != p.layout.tray) {
      p.layout.tray = tray;
      changed = true;
    }
  }
  if (o.custom_paper_check) {
    const PageRecord& logical = p.logical.page;
    if (logical.paper != p.output.paper || logical.width != p.output.width || logical.height != p.output.height) {
      if (!pdev.job.custom_paper) p.output = logical;
      if (p.layout.tray == DMBIN_AUTO) changed = true;
    }
  }
  if (!changed) return 0;
  const int back = IsBackSideNeeded(pdev, kBackForTray);
  return back < 0 ? -1 : SkipBackFace(pdev, back != 0);
}

}  // namespace

int StartSheetSide(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  const JobOptions& o = pdev.options;
  if (j.flags & (kJobSideOpen | kJobLogicalPageOpen)) return -1;
  if (InsertSheets(pdev) != 0) return -1;
  j.flags |= kJobSideOpen;
  j.color_state = pdev.overrides.page_mode_on ? pdev.overrides.page_mode : o.color_mode;
  if (ResetPageGraphicsState(&pdev, 0) != 0) return -1;
  if (j.nup_slot != 0 || ChangeTray(pdev) != 0) return -1;
  const std::uint32_t kind = SideRecordKind(o);
  // Turned off, the table cannot be refused.
  (void)InitPageColorTable(&j.color_table, false, 0, 0);
  const int recorded = kind ? OpenStoredSide(pdev, kind) : 0;
  if (recorded < 0) return -1;
  // A side that goes straight out cannot wait for its colour to be known.
  if (!recorded && j.color_state == 0) j.color_state = 2;
  if (o.inform_orientation && XLComment(j.writer, "InformOrientation") != 0) return -1;
  unsigned code = 0;
  if (DocumentSideColor(pdev, code) != 0) return -1;
  j.color_source = 2;
  return WriteBeginPage(pdev, code, pdev.page.layout.tray, pdev.page.output);
}

int EndSheetSide(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  const JobOptions& o = pdev.options;
  if (j.flags & kJobLogicalPageOpen) return -1;
  int r = 0;
  if (o.poster && o.poster_cut_lines) r |= WritePosterCutMarks(pdev);
  if (GetPdevSetting32(pdev, DDMID::NupPageBorders) != 0)
    r |= WriteNupBorders(pdev, j.nup_slot - (j.second_pass_page && j.nup_slot > 0 ? 1u : 0u));
  r |= WritePageEnd(pdev);
  if ((j.page_store_flags & kStoreSideEndMarker) == kStoreSideEndMarker) r |= RecordSideEnd(pdev);
  r |= WriteEventComment(pdev, "EndPage of Physical");
  if (r == 0) r |= EndRecordedSide(pdev);
  AdvanceSide(pdev);
  j.flags &= ~kJobSideOpen;
  return r ? -1 : 0;
}

int WriteBlankPage(PrinterPdev& pdev, std::int16_t tray) {
  JobState& j = pdev.job;
  const std::uint32_t side_bit = j.flags & kJobSideOpen;
  j.flags |= kJobSideOpen;
  const bool comment = BlankPageCommentWanted(pdev);
  j.color_source = comment ? 0 : 1;
  const unsigned code = pdev.options.color_mode == kColorAutomatic ? kSideMonochrome : kBlankSideFixedColor;
  int r = WriteBeginPage(pdev, code, tray, pdev.page.output);
  const Transform2D identity;
  r |= SetPageTransform(&pdev, &identity);
  if (comment) {
    r |= XLVendorCommentCC(j.writer) | XLEndPage(j.writer, 0);
    j.side_begun = false;
  } else {
    r |= WritePageEnd(pdev);
  }
  if ((j.page_store_flags & kStoreSideEndMarker) == kStoreSideEndMarker) r |= RecordSideEnd(pdev);
  j.flags = (j.flags & ~kJobSideOpen) | side_bit;
  return r ? -1 : 0;
}

int IsDuplexAllowed(PrinterPdev& pdev, const PageRecord& paper, std::int16_t tray) {
  if (tray == DMBIN_AUTO) {
    if (!paper.flag) return 0;
  } else if (tray != 0) {
    const int tray_allows = RecordAllows(pdev, ModelRecordKind::kInputTray, static_cast<std::uint16_t>(tray));
    if (tray_allows <= 0) return tray_allows;
  }
  if (tray == DMBIN_MANUAL) {
    if (!paper.flag) return 0;
    const int media_allows = ManualMediaAllows(pdev);
    if (media_allows <= 0) return media_allows;
  }
  const std::uint16_t media = GetPdevSetting16(pdev, DDMID::OutputTray);
  return media == 0 ? 1 : RecordAllows(pdev, ModelRecordKind::kOutputTray, media);
}

int IsBackSideNeeded(PrinterPdev& pdev, int type) {
  const JobOptions& o = pdev.options;
  if (o.sides != 2) return 0;
  if (type == kBackForCover) return IsDuplexAllowed(pdev, SheetPaper(pdev), o.cover_tray);
  if (pdev.job.side_in_sheet != 1 || o.booklet) return 0;
  const int duplex = IsDuplexAllowed(pdev, SheetPaper(pdev), pdev.page.layout.tray);
  if (duplex <= 0) return duplex;
  if (o.reverse_order) return 1;
  return type == kBackForJobEnd && o.driver_copies ? 1 : 0;
}

int WriteBlankBackIfNeeded(PrinterPdev& pdev, int type, std::int16_t tray) {
  const int back = IsBackSideNeeded(pdev, type);
  if (back <= 0) return back;
  return WriteBlankPage(pdev, tray);
}

int SkipBackFace(PrinterPdev& pdev, bool blank_wanted) {
  if (pdev.job.side_in_sheet == 0) return 0;
  const JobOptions& o = pdev.options;
  if (o.replay_needed && OpenStoredPage(pdev, kStoredReplay) != 0) return -1;
  int r = 0;
  if (o.reverse_order || blank_wanted) r |= WriteBlankPage(pdev, pdev.page.layout.tray);
  r |= WriteEventComment(pdev, "skip backface of duplex");
  if (o.replay_needed) r |= EndStoredPage(pdev);
  AdvanceSide(pdev);
  return r ? -1 : 0;
}

int DetectImageColor(PrinterPdev& pdev, std::span<const std::uint8_t> pixels, std::uint32_t width,
                     std::uint32_t height, std::span<const std::uint8_t> palette, std::uint32_t entries, int format,
                     int bits) {
  JobState& j = pdev.job;
  j.color_class = kColorClassNotTested;
  constexpr std::uint32_t kOpen = kJobStarted | kJobOutputOpen | kJobSideOpen;
  if ((j.flags & kOpen) == kOpen && j.color_state == kPageColorUnknown) {
    const int mode = pdev.options.auto_color_switch ? kColorTestNear : kColorTestExact;
    int r = kColorClassNotTested;
    if (format == kPixelsDirect && bits == 24) r = ClassifyRgbPixels(pixels, width, height, mode);
    else if (format == kPixelsIndexed && !palette.empty())
      r = ClassifyIndexedPixels(pixels, width, height, palette, entries, bits, mode);
    if (r == kColorClassNotTested) return -1;
    j.color_class = r;
    if (r == kColorClassColor) j.color_state = kPageColorColor;
  }
  if (j.color_table.on) {
    const bool indexed = format == kPixelsIndexed;
    const std::span<const std::uint8_t> used =
        indexed ? palette.first(std::min<std::size_t>(palette.size(), std::size_t{entries} * 3)) : palette;
    if (CollectRowColors(&j.color_table, pixels, width, height, bits, true, used) != 0) return -1;
  }
  return 0;
}

}  // namespace vorlgfx
