// The page records of a job, its input trays, the colour state of its sides
// and the feed direction of its pages.
#include "job/job_options.h"
#include "job/job_sides.h"
#include "pclcommon/model/model_query.h"
#include "pdev/pdev.h"
#include "vorldata/setting_values.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// Sizes, printable sizes and centring offsets of a paper, in tenths.
void FillSizes(PageRecord& r, const PaperDescription& d, bool swap, bool full_page) {
  std::int16_t w = LengthToTenths(d.width), h = LengthToTenths(d.height);
  std::int16_t pw = LengthToTenths(d.right - d.left), ph = LengthToTenths(d.bottom - d.top);
  // Both pairs swap before the offsets are computed, so the offsets belong to the swapped axes.
  if (swap) {
    std::swap(w, h);
    std::swap(pw, ph);
  }
  r.width = w;
  r.height = h;
  r.printable_width = pw;
  r.printable_height = ph;
  // The area is centred whatever its real position on the paper. An odd gap rounds up: width 2100
  // with printable 2015 gives 43, leaving 42 on the other side.
  r.offset_x = static_cast<std::int16_t>((w - pw + 1) / 2);
  r.offset_y = static_cast<std::int16_t>((h - ph + 1) / 2);
  r.reserved[0] = r.reserved[1] = 0;
  // Has to come after the centring, whose results it replaces.
  if (full_page) {
    r.offset_x = r.offset_y = 0;
    r.printable_width = w;
    r.printable_height = h;
  }
}

// The paper's duplex flag from its size-check mode: 0 never, 2 when the
// size lies in the record's range, any other mode always.
std::int32_t Duplexable(const PaperDescription& d, std::int32_t current) {
  const auto* paper = d.record && d.record->kind == static_cast<std::uint16_t>(ModelRecordKind::kPaper)
                          ? static_cast<const ModelPaperRecord*>(d.record.get())
                          : nullptr;
  // Without a paper record there is nothing to judge by, so the caller's flag is kept.
  if (!paper) return current;
  switch (paper->check_mode) {
    case 0: return 0;
    case 2: {
      const ModelSizePair& range = paper->range;
      const std::int32_t w = LengthToTenths(d.width), h = LengthToTenths(d.height);
      // Both ends of the range count as inside, and the size is compared unswapped.
      return w >= range.first.width && w <= range.second.width && h >= range.first.height &&
                     h <= range.second.height
                 ? 1
                 : 0;
    }
    default: return 1;
  }
}

// The feed direction a code names: 1 or 2, 0 unknown.
int FeedDirection(std::int16_t code, std::int16_t paper) {
  switch (static_cast<std::uint16_t>(code)) {
    case 0x0101:
    case 0x0202: return 1;
    case 0x0303:
    case 0x0404: return 2;
    // This code leaves the choice to the paper number. Other papers yield 0, which sends
    // ComputeFeedTurned to its next source.
    case 0x0606:
      if (paper == 8 || paper == 12) return 1;
      if (paper == 9 || paper == 13) return 2;
      return 0;
    default: return 0;
  }
}

// The direction the model gives the paper in the current tray: 0 unknown,
// also when the tray lists no entry for the paper; -1 when the tray's record
// cannot be read.
int ModelFeedDirection(PrinterPdev& pdev, std::int16_t paper) {
  const std::int16_t tray = pdev.page.layout.tray;
  ModelRecordPtr record;
  const PclStatus s = FindModelRecord(false, pdev.model, pdev.base, ModelRecordKind::kInputTray,
                                      static_cast<std::uint16_t>(tray), 0, record);
  // A tray without a record is not an error; it falls through to the unknown direction below.
  if (s != kPclOk && s != kPclNotFound) return -1;
  if (!record) return 0;
  const auto* t = static_cast<const ModelTrayRecord*>(record.get());
  // Entries count from 1. The first entry for the paper decides; an entry that cannot be read is
  // skipped, while an unreadable value counts as 0, unknown.
  for (std::uint16_t n = 1; n <= t->papers.size(); ++n) {
    std::uint16_t entry = 0, value = 0;
    if (GetAreaEntry(record.get(), n, entry) != kPclOk || entry != static_cast<std::uint16_t>(paper)) continue;
    if (GetAreaEntryValue(record.get(), n, value) != kPclOk) value = 0;
    switch (value) {
      case 1: return 1;
      case 2: return 2;
      case 3:
        // For value 3 the manual tray follows the low byte of the FeedEdge setting, where 1 gives
        // direction 2 and anything else 1.
        if (tray == DMBIN_MANUAL) return (GetPdevSetting32(pdev, DDMID::FeedEdge) & 0xFF) == 1 ? 2 : 1;
        return 2;
      default: return 0;
    }
  }
  return 0;
}

}  // namespace

int ComputeLogicalPageSetup(PrinterPdev& pdev, PageState& page, std::int32_t* landscape, std::int32_t* custom_paper) {
  const PaperDescription& d = pdev.logical_paper;
  PageRecord& r = page.logical.page;
  const bool full_page = pdev.options.full_page_area != 0;
  FillSizes(r, d, d.landscape, false);
  const std::int16_t code = GetPaperRecordSizeCode(d.record.get());
  // Only a paper with a record can be custom; the code -1 is that of a variable size.
  if (custom_paper) *custom_paper = d.record && code == -1 ? 1 : 0;
  const std::uint16_t orientation = GetPdevSetting16(pdev, DDMID::Orientation);
  // Sizes and custom_paper are already written when this fails, so the page record is only partly
  // set up after -1.
  if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) return -1;
  page.logical.landscape = orientation == DMORIENT_LANDSCAPE;
  if (landscape) *landscape = page.logical.landscape;
  // The second fill must precede the margins, which then all become 0.
  if (full_page) FillSizes(r, d, d.landscape, true);
  r.flag = 1;
  r.left = r.offset_x;
  r.top = r.offset_y;
  // The right and bottom margins take the remainder, so margins and printable size add up to the
  // paper: 2100 - 2015 - 43 = 42.
  r.right = static_cast<std::int16_t>(r.width - r.printable_width - r.left);
  r.bottom = static_cast<std::int16_t>(r.height - r.printable_height - r.top);
  if (pdev.options.use_escape_margins) {
    const EscapePageRecord& e = page.escape_page;
    // Escape margins are taken as a set, and only if they leave some room on both axes. Otherwise
    // the margins computed above stay.
    if (e.left + e.right < r.width && e.top + e.bottom < r.height) {
      r.left = e.left;
      r.right = e.right;
      r.top = e.top;
      r.bottom = e.bottom;
    }
  }
  r.paper = page.escape_page.paper_id;
  return 0;
}

int ComputeOutputPaper(PrinterPdev& pdev, PageRecord& out) {
  const PaperDescription& d = pdev.output_paper;
  out.paper = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::OutputPaper));
  // No swap here: the sheet is recorded as the paper describes it.
  FillSizes(out, d, false, pdev.options.full_page_area != 0);
  // The old flag goes in as the fallback, so it must hold a valid value before the call.
  out.flag = Duplexable(d, out.flag);
  out.left = out.right = out.offset_x;
  out.top = out.bottom = out.offset_y;
  return 0;
}

bool SheetFollowsDocument(PrinterPdev& pdev) {
  return !pdev.options.booklet &&
         GetPdevSetting16(pdev, DDMID::OutputPaper) == vorl::setting_value::kOutputPaperAsDocument;
}

int SelectInputTray(PrinterPdev& pdev, std::int16_t* out) {
  if (!out) return -1;
  JobOptions& o = pdev.options;
  std::int16_t tray;
  // With this feature the document's source comes first and DMBIN_FORMSOURCE hands over to the
  // InputTray setting; otherwise InputTray comes first and one of its values hands over to the
  // source. In both branches a tray taken from the document's source switches cover mode 1 off.
  if (HasModelFeature(pdev.model, ModelFeature::kTrayFromDefaultSource)) {
    tray = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::DefaultSource));
    if (tray == DMBIN_FORMSOURCE) tray = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::InputTray));
    else if (o.cover_mode == 1) o.cover_mode = 0;
  } else {
    tray = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::InputTray));
    if (static_cast<std::uint16_t>(tray) == vorl::setting_value::kInputTrayAsDefaultSource) {
      tray = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::DefaultSource));
      if (o.cover_mode == 1) o.cover_mode = 0;
    }
  }
  const std::uint16_t sides_done = pdev.job.sides_done;
  // The first side fixes first_tray for later calls, so the first call must come while sides_done
  // is 0. It also finds out whether the cover tray allows duplex; if not, the cover takes one side
  // only.
  if (sides_done == 0) {
    o.first_tray = tray;
    if (o.cover_mode == 1) {
      const int duplex = IsDuplexAllowed(pdev, pdev.page.output, o.cover_tray);
      if (duplex < 0) return -1;
      if (duplex == 0) o.cover_one_sided = 1;
    }
  }
  if (o.booklet || o.pages_per_side > 1) tray = o.first_tray;
  // Checked after the line above so that the cover of an N-up job still comes from the cover tray.
  if (!o.booklet && o.cover_mode == 1) {
    // With two sides and a duplex cover, calls at sides_done 0 and 1 take the cover tray. The next
    // call clears cover_mode, which ends the cover for later sides.
    const bool takes = sides_done == 0 || (o.sides == 2 && sides_done == 1 && !o.cover_one_sided);
    if (takes) tray = o.cover_tray;
    else o.cover_mode = 0;
  }
  *out = tray;
  return 0;
}

int SetColorState(PrinterPdev* pdev, std::int32_t state) {
  // State 0 is accepted and makes the side undecided again.
  if (!pdev || state < 0 || state > 3) return -1;
  pdev->job.color_state = state;
  return 0;
}

int IsColorStateDecided(const PrinterPdev* pdev) {
  if (!pdev) return 1;
  const std::uint32_t open = kJobStarted | kJobOutputOpen | kJobSideOpen;
  // Undecided needs all three flags and state 0; a job without an open side therefore counts as
  // decided.
  return (pdev->job.flags & open) == open && pdev->job.color_state == 0 ? 0 : 1;
}

int GetColorDetectMode(const PrinterPdev* pdev) {
  if (!pdev || IsColorStateDecided(pdev)) return 0;
  return pdev->options.auto_color_switch ? 0 : 1;
}

int MarkSideColor(PrinterPdev* pdev) {
  if (!pdev || IsColorStateDecided(pdev)) return -1;
  // State 2 counts as decided, so a second call for the same side answers -1.
  pdev->job.color_state = 2;
  return 0;
}

int ComputeFeedTurned(PrinterPdev& pdev) {
  const JobOptions& o = pdev.options;
  const PageState& p = pdev.page;
  const std::int16_t paper =
      p.output.paper == vorl::setting_value::kOutputPaperAsDocument ? p.logical.page.paper : p.output.paper;
  // The first source that knows a direction wins: feed_code_a, then feed_code_b, then the model's
  // tray record.
  int direction = FeedDirection(o.feed_code_a, paper);
  if (direction == 0) direction = FeedDirection(o.feed_code_b, paper);
  if (direction == 0) direction = ModelFeedDirection(pdev, paper);
  // An unknown direction is reported as 0, the same as not turned; -1 passes on a tray record that
  // could not be read.
  if (direction <= 0) return direction;
  // A booklet places two pages a side; grids of two columns turn their cells.
  const std::uint16_t pages = o.booklet ? 2 : p.layout.pages_per_side;
  const bool reverse = pages == 2 || pages == 8 || pages == 32;
  // A portrait layout with one page expects 1, with two pages 2; landscape reverses both. So
  // direction 1 for a portrait two-page side answers 1, turned.
  const int expected = (p.layout.landscape != 0) != reverse ? 2 : 1;
  return direction != expected ? 1 : 0;
}

}  // namespace vorlgfx
