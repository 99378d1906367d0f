// The replays of stored sides: collated copies made by the driver, reverse
// order, poster tiles and booklet sheets with their sub-booklets.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "job/job.h"
#include "job/job_sides.h"
#include "job/job_stream.h"
#include "layout/booklet_geometry.h"
#include "paths/transform_tracker.h"
#include "pdev/pdev.h"
#include "replay/page_replay.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

constexpr std::uint32_t kSecondCoverBackProtocol = 0x01010903;

bool Recording(const JobState& j) { return (j.page_store_flags & kStoreRecording) != 0; }

// The job's page state with the logical page a stored page began with.
int PageOfStored(PrinterPdev& pdev, std::uint16_t index, PageState& out) {
  StoredPageEntry e{};
  if (GetStoredPageEntry(pdev.channel, index, &e) != 0) return -1;
  out = pdev.page;
  out.logical = e.logical;
  return 0;
}

// The side counts of booklet sets that are jobs of their own: each set is
// a whole job, header to trailer, and ends the printer's job with its last
// sheet.
int EmitBookletSet(PrinterPdev& pdev, const BookletRange& set, bool sheet_follows) {
  const JobOptions& o = pdev.options;
  if (!o.booklet_separate_jobs) return EmitBookletSides(pdev, set.first, set.last, sheet_follows);
  const int sides = BookletSideCount(set.first, set.last, o.cover_one_sided != 0);
  int r = WriteJobHeader(pdev, 0, static_cast<std::int16_t>(sides));
  if (r == 0) r = EmitBookletSides(pdev, set.first, set.last, false);
  if (r == 0) r = EndJob(pdev);
  return r;
}

// A blank page, from `tray`, with the graphics state reset before it.
int BlankFrom(PrinterPdev& pdev, std::int16_t tray, bool reset) {
  int r = reset ? ResetPageGraphicsState(&pdev, 0) : 0;
  return r | WriteBlankPage(pdev, tray);
}

}  // namespace

int ReplayCopies(PrinterPdev& pdev) {
  const JobOptions& o = pdev.options;
  if (!Recording(pdev.job) || !pdev.tracker) return -1;
  const int copies = o.driver_copies ? std::max<int>(o.copies, 1) : 1;
  TransformTracker& tracker = *pdev.tracker;
  const std::int32_t saved = SetTransformCacheValid(tracker, 0);
  int r = 0;
  for (int i = 0; i < copies && r == 0; ++i) {
    if (i > 0) r |= WriteBlankBackIfNeeded(pdev, kBackForJobEnd, pdev.page.layout.tray);
    if (o.reverse_order) {
      if (o.end_sheet) {
        r |= BlankFrom(pdev, o.end_sheet_tray, true);
        r |= WriteBlankBackIfNeeded(pdev, kBackForCover, o.cover_tray);
      }
    } else if (o.cover_mode == 2) {
      r |= WriteBlankPage(pdev, o.cover_tray);
      r |= WriteBlankBackIfNeeded(pdev, kBackForCover, o.cover_tray);
    }
    // A sheet after the booklet: the next copy, or the blank sheet that
    // closes this one.
    const bool sheet_follows = i + 1 < copies || (o.reverse_order ? o.cover_mode == 2 : o.end_sheet != 0);
    r |= o.booklet ? EmitBookletSheets(pdev, sheet_follows) : ReplayAllPages(pdev);
    if (o.reverse_order) {
      if (o.cover_mode == 2) {
        r |= WriteBlankPage(pdev, o.cover_tray);
        if (GetPdevSetting32(pdev, DDMID::ProtocolVersion) < kSecondCoverBackProtocol)
          r |= WriteBlankBackIfNeeded(pdev, kBackForCover, o.cover_tray);
      }
    } else if (o.end_sheet) {
      r |= BlankFrom(pdev, o.end_sheet_tray, true);
    }
  }
  SetTransformCacheValid(tracker, saved);
  return r ? -1 : 0;
}

int ReplayAllPages(PrinterPdev& pdev) {
  const JobState& j = pdev.job;
  const JobOptions& o = pdev.options;
  int r = 0;
  for (std::uint16_t n = 0; n < j.stored_pages && r == 0; ++n) {
    const auto index = static_cast<std::uint16_t>(j.first_stored_page + (o.reverse_order ? j.stored_pages - 1 - n : n));
    r |= o.poster ? ReplayPosterTiles(pdev, index)
                  : ReplayPage(pdev, index, kReplayBeginPage, Transform2D{}, kNoPartner, o.color_mode, kNoMediaOverride);
  }
  return r ? -1 : 0;
}

int ReplayPosterTiles(PrinterPdev& pdev, std::uint16_t index) {
  const JobOptions& o = pdev.options;
  PageState page;
  PosterPlacement poster{};
  if (!pdev.tracker || PageOfStored(pdev, index, page) != 0 || PosterGeometry(page, &poster) != 0) return -1;
  const unsigned tiles = static_cast<unsigned>(poster.columns) * poster.rows;
  int r = 0;
  for (unsigned n = 0; n < tiles && r == 0; ++n) {
    Transform2D tile;
    r |= PosterTileOrigin(&tile, poster, o.reverse_order ? tiles - 1 - n : n);
    if (r == 0)
      r |= ReplayPage(pdev, index, kReplayBeginPage | kReplayPlaced, tile, kNoPartner, o.color_mode, kNoMediaOverride);
  }
  r |= ResetGraphicsState(*pdev.tracker);
  return r ? -1 : 0;
}

int EmitBookletSheets(PrinterPdev& pdev, bool sheet_follows) {
  const JobOptions& o = pdev.options;
  const JobState& j = pdev.job;
  if (!IsJobOutputOpen(&pdev) || !o.booklet || o.poster || pdev.page.layout.pages_per_side != 1) return -1;
  if (!Recording(j)) return 0;
  const int count = j.stored_pages, first = j.first_stored_page;
  if (count == 0) return 0;
  std::vector<BookletRange> sets;
  if (o.replay_needed && o.booklet_mode == 2) {
    sets.resize(static_cast<std::size_t>(count));
    const int n = SubBookletRanges(first, count, o.booklet_set_size, o.cover_one_sided != 0, o.reverse_order != 0, sets);
    if (n < 0) return -1;
    sets.resize(static_cast<std::size_t>(n));
  } else if (o.booklet_mode == 1) {
    const int n = SplitBooklet(count, o.reverse_order != 0, o.booklet_set_size, {});
    if (n < 0) return -1;
    sets.resize(static_cast<std::size_t>(n));
    if (n > 0 && SplitBooklet(count, o.reverse_order != 0, o.booklet_set_size, sets) != 0) return -1;
    for (BookletRange& s : sets) {
      s.first = static_cast<std::uint16_t>(s.first + first);
      s.last = static_cast<std::uint16_t>(s.last + first);
    }
  } else {
    sets.push_back(BookletRange{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first + count - 1)});
  }
  // A sub-booklet that fails fails the job: its sheets would be missing.
  for (std::size_t k = 0; k < sets.size(); ++k)
    if (EmitBookletSet(pdev, sets[k], sheet_follows || k + 1 < sets.size()) != 0) return -1;
  return 0;
}

int EmitBookletSides(PrinterPdev& pdev, int first, int last, bool sheet_follows) {
  const JobOptions& o = pdev.options;
  const PageLayout& l = pdev.page.layout;
  if (!IsJobOutputOpen(&pdev) || last < first || !pdev.tracker) return -1;
  const bool cover = o.cover_one_sided != 0;
  const int sides = BookletSideCount(first, last, cover);
  if (sides <= 0) return -1;
  const bool outer_first = (o.booklet_back_turned != 0) != (o.reverse_order != 0);
  const int binding = static_cast<int>(l.booklet_binding);
  const std::optional<std::uint16_t> cover_tray_source = TrayMediaSource(pdev, o.cover_tray);
  if (!cover_tray_source) return -1;
  const std::uint16_t cover_source = *cover_tray_source;
  int r = 0;
  for (int side = 0; side < sides && r == 0; ++side) {
    const std::array<int, 2> page = {BookletPageAt(first, last, side, binding, 0, outer_first, cover),
                                     BookletPageAt(first, last, side, binding, 1, outer_first, cover)};
    const bool blank[2] = {page[0] == kBlankBookletPage, page[1] == kBlankBookletPage};
    int media = kNoMediaOverride;
    if (o.cover_mode == 1) {
      const bool holds_cover = page[0] == 0 || page[1] == 0 || (!cover && (page[0] == 1 || page[1] == 1));
      if (holds_cover && cover_source != kXLOmit) media = cover_source;
    }
    if (blank[0] && blank[1]) {
      // Only a one-page set has such a side: the back of its sheet, left
      // empty. It is fed from the tray the set's cover came from when there
      // is one. Written last, it is left out unless a sheet follows, which
      // would start on it.
      if (!outer_first || sheet_follows) r |= WriteBlankPage(pdev, media != kNoMediaOverride ? o.cover_tray : l.tray);
      continue;
    }
    // The page with the higher number starts the side, the other ends it;
    // each into the slot it came from, both of one colour.
    std::array<int, 2> order = {0, 1};
    if (!blank[0] && !blank[1] && page[1] > page[0]) order = {1, 0};
    for (int k = 0; k < 2 && r == 0; ++k) {
      const int slot = order[static_cast<std::size_t>(k)];
      if (blank[slot]) continue;
      const int other = order[static_cast<std::size_t>(1 - k)];
      unsigned flags = kReplayPlaced;
      if (blank[other]) flags |= kReplayBeginPage | kReplayEndPage;
      else flags |= k == 0 ? kReplayBeginPage : kReplayEndPage;
      const auto index = static_cast<std::uint16_t>(page[static_cast<std::size_t>(slot)]);
      PageState state;
      if (PageOfStored(pdev, index, state) != 0) return -1;
      const Transform2D placement = BookletPlacement(
          BuildBookletGeometry(state, static_cast<unsigned>(slot), l.booklet_binding == 2, index));
      const auto partner = static_cast<std::uint16_t>(page[static_cast<std::size_t>(other)]);
      r |= ReplayPage(pdev, index, flags, placement, partner, o.color_mode, media);
    }
  }
  r |= ResetGraphicsState(*pdev.tracker);
  return r ? -1 : 0;
}

int EmitPosterPage(PrinterPdev& pdev) {
  const std::uint16_t index = pdev.job.first_stored_page;
  int r = EndStoredPage(pdev);
  if (r == 0) r = ReplayPosterTiles(pdev, index);
  r |= StopRecording(pdev);
  return r ? -1 : 0;
}

int EmitSubBookletIfComplete(PrinterPdev& pdev) {
  const JobOptions& o = pdev.options;
  const JobState& j = pdev.job;
  int r = EndStoredPage(pdev);
  if (r != 0 || o.booklet_mode != 2) return r;
  const int first = j.first_stored_page, last = first + j.stored_pages - 1;
  if (IsSubBookletComplete(first, last, o.booklet_set_size, o.cover_one_sided != 0) != 1) return 0;
  // The job may go on with another set.
  r = EmitBookletSheets(pdev, true);
  r |= StopRecording(pdev);
  return r ? -1 : 0;
}

}  // namespace vorlgfx
