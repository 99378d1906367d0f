// Recording sheet sides into the page store and replaying one stored page.
#include "replay/page_replay.h"

#include <algorithm>

#include "job/job.h"
#include "job/job_stream.h"
#include "output/output_channel.h"
#include "paths/transform_tracker.h"
#include "pdev/pdev.h"
#include "vplat/bytes.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

// Growth steps for the store's arrays: one where a page is replayed as soon as its side ends, 80
// where pages collect for a later replay.
constexpr std::uint16_t kRecordStepOne = 1;
constexpr std::uint16_t kRecordStepMany = 80;
// In a recorded page start this byte stands for kXLOmit as the media size, and ReplayEntry turns
// it back into kXLOmit.
constexpr std::uint8_t kCustomSizeCode = 0x51;  // 'Q'

// True only when all of `bits` are set, so a test for recording and an open page needs both.
bool Has(std::uint32_t word, std::uint32_t bits) { return (word & bits) == bits; }

bool Recording(const JobState& j) { return (j.page_store_flags & kStoreRecording) != 0; }

// The recording starts at the next side with arrays that grow by `step`.
int StartRecording(PrinterPdev& pdev, std::uint16_t step) {
  JobState& j = pdev.job;
  // A recording that is already on is kept, with its first page and its step, so later sides join
  // the same run.
  if (Recording(j)) return 0;
  if (BeginStoredPages(pdev.channel, j.sides_done, step) != 0) return -1;
  j.page_store_flags = kStoreRecording;
  // Stored pages are numbered by the job's side count. With four sides done the run starts at
  // index 4, and three stored pages are 4, 5 and 6.
  j.first_stored_page = j.sides_done;
  j.stored_pages = 0;
  return 0;
}

// The colour table of a recorded side: on when the job counts colours.
void StartColorTable(PrinterPdev& pdev) {
  const JobOptions& o = pdev.options;
  PageColorTable& t = pdev.job.color_table;
  if (InitPageColorTable(&t, o.color_count_check != 0, static_cast<std::uint16_t>(o.color_count_limit),
                         o.color_count_option) != 0)
    // Turned off, the table cannot be refused.
    (void)InitPageColorTable(&t, false, 0, 0);
}

// Ends the colour-held side's stored page, writes it with its colour now
// known, and ends the recording.
int ReplaySinglePage(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  // The index is also the side count the page was opened under, because a single page is both
  // first and last of its recording.
  const std::uint16_t index = j.first_stored_page;
  if (j.stored_pages != 0) return -1;  // the only page since the recording began
  int r = EndStoredPage(pdev);
  // kColorAutomatic makes the merge take the colour from the stored state, not from a fixed mode.
  // EndPage is not asked for, so a recorded page-end entry leaves the page open.
  if (r == 0) r = ReplayPage(pdev, index, kReplayBeginPage, Transform2D{}, kNoPartner, kColorAutomatic, kNoMediaOverride);
  // The recording stops even when the replay failed; the |= keeps the earlier failure in the
  // answer.
  r |= StopRecording(pdev);
  return r ? -1 : 0;
}

// Acts on one entry, whose header ReplayStoredPage has already read. A payload must have exactly
// the length its kind calls for, or the replay fails.
int ReplayEntry(PrinterPdev& pdev, std::uint16_t kind, std::uint16_t length, unsigned flags, unsigned color_code,
                const Transform2D& placement, int media_override, bool& end_entry) {
  OutputChannel* c = pdev.channel;
  std::uint8_t payload[kPageStartPayloadBytes];
  switch (kind) {
    case kEntryPageStart: {
      PageStartPayload p{};
      if (length != kPageStartPayloadBytes || ReadReplayPayload(c, payload, length) != length ||
          DecodePageStart(std::span(payload, length), &p) != 0)
        return -1;
      // The payload is read before this test, so an ignored page start still leaves the reader at
      // the next entry. The second half of a booklet side relies on this: its BeginPage went out
      // with the first half.
      if (!(flags & kReplayBeginPage)) return 0;
      // The job may have moved on since the side was recorded, so the paper, colour source and
      // tray go back to their recorded values before BeginPage is written.
      pdev.page.output = p.output;
      pdev.job.color_source = p.color_source;
      pdev.job.tray_value = p.tray_value;
      SidePageStart s;
      // The caller's code is used, not the recorded one, since the colour may have been decided
      // only after the page start was recorded.
      s.color_code = color_code;
      // An override comes first, and 0 counts as one. Then comes the recorded source, where 0
      // means that none was given and becomes kXLOmit again.
      s.media_source = media_override >= 0 ? static_cast<std::uint16_t>(media_override)
                       : p.media_source  ? p.media_source
                                         : kXLOmit;
      s.media_size = p.media_size == kCustomSizeCode ? kXLOmit : p.media_size;
      s.custom_width_mm = p.custom_width_mm;
      s.custom_height_mm = p.custom_height_mm;
      return WriteSidePageStart(pdev, s);
    }
    case kEntryPageEnd:
      if (length != 0) return -1;
      // Set even when no EndPage is written: ReplayStoredPage uses it to tell a page left open
      // from one whose end was raw bytes.
      end_entry = true;
      return flags & kReplayEndPage ? XLEndPage(pdev.job.writer, 0) : 0;
    case kEntrySideEnd:
      return length == 0 ? 0 : -1;
    case kEntryTransform: {
      if (length != kTransformPayloadBytes || ReadReplayPayload(c, payload, length) != length) return -1;
      vbytes::ByteReader r(payload, length);
      Transform2D t;
      if (!r.f32(t.a) || !r.f32(t.b) || !r.f32(t.c) || !r.f32(t.d) || !r.f32(t.e) || !r.f32(t.f)) return -1;
      // Without kReplayPlaced the entry is read past and nothing is written for it.
      return flags & kReplayPlaced ? UpdatePageTransform(*pdev.tracker, Then(t, placement)) : 0;
    }
    default:
      return -1;
  }
}

}  // namespace

// The order decides when several options are on: a poster job with automatic colour is stored as a
// poster, not as colour-held.
std::uint32_t SideRecordKind(const JobOptions& o) {
  if (o.poster) return kStoredPoster;
  if (o.booklet) return kStoredBooklet;
  if (o.color_mode == kColorAutomatic) return o.replay_needed ? kStoredColorHeldReplay : kStoredColorHeld;
  return o.replay_needed ? kStoredReplay : 0;
}

int OpenStoredSide(PrinterPdev& pdev, std::uint32_t kind) {
  const JobOptions& o = pdev.options;
  JobState& j = pdev.job;
  // Posters and booklets lay out whole stored pages themselves, so they are refused when a side
  // already holds several pages.
  const bool one_a_side = pdev.page.layout.pages_per_side == 1;
  switch (kind) {
    case kStoredPoster:
      if (!one_a_side || StartRecording(pdev, o.replay_needed ? kRecordStepMany : kRecordStepOne) != 0) return -1;
      break;
    case kStoredBooklet:
      if (!one_a_side) return -1;
      if (!Recording(j)) {
        if (StartRecording(pdev, kRecordStepMany) != 0) return -1;
        // Decided when a booklet recording starts, ahead of EmitBookletSides, which reads it to
        // choose the order of the sides.
        if (!HasModelFeature(pdev.model, ModelFeature::kBookletBackNotTurned)) pdev.options.booklet_back_turned = 1;
      }
      break;
    case kStoredColorHeldReplay:
    case kStoredReplay:
    case kStoredColorHeld:
      if (StartRecording(pdev, kind == kStoredColorHeld ? kRecordStepOne : kRecordStepMany) != 0) return -1;
      break;
    default:
      return -1;
  }
  // The replays walk from the first index by count, so the run must have no gap. With first 3 and
  // two pages stored, the side count must be 5.
  if ((kind == kStoredBooklet || kind == kStoredReplay) && j.first_stored_page + j.stored_pages != j.sides_done)
    return -1;
  return OpenStoredPage(pdev, kind) == 0 ? 1 : -1;
}

int OpenStoredPage(PrinterPdev& pdev, std::uint32_t kind) {
  JobState& j = pdev.job;
  // Stored pages do not nest. A kind with bits outside kStoreKindBits is refused because it is
  // or-ed into the same word as the recording and open flags.
  if (!Recording(j) || (j.page_store_flags & kStorePageOpen) || (kind & ~kStoreKindBits)) return -1;
  if (StartJobStoredPage(pdev.channel, j.sides_done) != 0) return -1;
  StoredPageEntry entry{};
  // Kept with the page because poster and booklet geometry is worked out at replay, when the job's
  // current logical page may be another one.
  entry.logical = pdev.page.logical;
  if (PutStoredPageEntry(pdev.channel, j.sides_done, entry) != 0) return -1;
  // Set only after the store has taken the page and its entry, so a failed open never looks like
  // an open page.
  j.page_store_flags |= kStorePageOpen | kind;
  StartColorTable(pdev);
  return 0;
}

int EndStoredPage(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  if (!Has(j.page_store_flags, kStoreRecording | kStorePageOpen)) return -1;
  const int r = EndJobStoredPage(pdev.channel, j.color_table, j.color_state);
  // The page counts as stored and is closed even when ending it failed, so it cannot be ended
  // twice; the failure still goes back to the caller.
  ++j.stored_pages;
  j.page_store_flags &= ~(kStorePageOpen | kStoreKindBits);
  return r;
}

int StopRecording(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  // A store file that cannot be deleted keeps its registration for the next
  // job's sweep (the trace says so); what the job printed is whole.
  if (HasStoredPages(pdev.channel)) (void)EndStoredPages(pdev.channel);
  // Clears the kind and open bits too. The first index and page count stay until the next
  // recording starts.
  j.page_store_flags = 0;
  return 0;
}

int RecordPageStart(PrinterPdev& pdev, const SidePageStart& s, const PageRecord& paper) {
  JobState& j = pdev.job;
  PageStartPayload p{};
  p.color_code = static_cast<std::uint8_t>(s.color_code);
  // The payload has only a byte for each of these, so kXLOmit is stored as 0 for the source and as
  // kCustomSizeCode for the size.
  p.media_source = s.media_source == kXLOmit ? 0 : static_cast<std::uint8_t>(s.media_source);
  p.media_size = s.media_size == kXLOmit ? kCustomSizeCode : static_cast<std::uint8_t>(s.media_size);
  p.custom_width_mm = s.custom_width_mm;
  p.custom_height_mm = s.custom_height_mm;
  p.output = paper;
  p.tray_value = j.tray_value;
  p.color_source = j.color_source;
  // The entry goes in before the PushGS, so that a replay writes BeginPage first and the PushGS
  // inside the page.
  if (AppendStoreEntry(pdev.channel, kEntryPageStart, EncodePageStart(p)) != 0 || XLPushGS(j.writer) != 0) return -1;
  j.side_pushed_gs = true;
  return 0;
}

int RecordPageEnd(PrinterPdev& pdev) { return AppendStoreEntry(pdev.channel, kEntryPageEnd, {}); }

int RecordSideEnd(PrinterPdev& pdev) { return AppendStoreEntry(pdev.channel, kEntrySideEnd, {}); }

int RecordTransform(PrinterPdev& pdev, const Transform2D& t) {
  if (!pdev.tracker) return -1;
  std::uint8_t payload[kTransformPayloadBytes];
  // The order a to f must match the reads in ReplayEntry.
  vbytes::ByteWriter(payload).f32(t.a).f32(t.b).f32(t.c).f32(t.d).f32(t.e).f32(t.f);
  if (AppendStoreEntry(pdev.channel, kEntryTransform, payload) != 0) return -1;
  // The tracker takes the transform only once its entry is stored.
  StoreTransform(*pdev.tracker, t);
  return 0;
}

int ReplayStoredPage(PrinterPdev& pdev, std::uint16_t index, unsigned flags, unsigned color_code,
                     const Transform2D& placement, int media_override) {
  OutputChannel* c = pdev.channel;
  // The channel must have left page-store mode, or the replayed bytes would be recorded again
  // instead of going to the printer.
  if (!pdev.tracker || !HasStoredPages(c) || c->mode == ChannelMode::PageStore ||
      IsTempFileWritable(&c->store->file) != 1 || BeginPageReplay(c, index) != 0)
    return -1;
  TransformTracker& tracker = *pdev.tracker;
  // The cache is marked invalid while the page replays. Failures below break out of the loop
  // instead of returning, so that the saved state is put back.
  const std::int32_t saved = SetTransformCacheValid(tracker, 0);
  int r = 0;
  bool end_entry = false;
  for (;;) {
    // The raw bytes go on in runs of up to the store's window rather than
    // piece by piece: the channel sends a run past its buffer in one write,
    // as it does an image recorded in one.
    const std::uint8_t* run = nullptr;
    // Zero bytes means that the reader stands at an entry or at the page's end; the header read
    // below tells which.
    const std::int64_t n = ReadReplayRun(c, &run);
    if (n < 0 || (n > 0 && XLPutRawBytes(pdev.job.writer, run, static_cast<std::size_t>(n)) != 0)) {
      r = -1;
      break;
    }
    if (n > 0) continue;
    std::uint16_t kind = 0, length = 0;
    const int header = ReadReplayHeader(c, &kind, &length);
    if (header == 0) break;
    if (header < 0 || ReplayEntry(pdev, kind, length, flags, color_code, placement, media_override, end_entry) != 0) {
      r = -1;
      break;
    }
  }
  // A page whose end is raw bytes went out whole; one whose end is an entry
  // stays open unless the replay wrote its EndPage.
  if (r == 0 && (!end_entry || (flags & kReplayEndPage))) pdev.job.side_begun = false;
  if (r != 0) (void)EndPageReplay(c);
  SetTransformCacheValid(tracker, saved);
  return r;
}

int MergeReplayColor(const StoredPageEntry* page, const StoredPageEntry* partner, bool fixed, ReplayColor& out) {
  PageColorTable table{};
  std::int32_t state = kPageColorMono;
  if (page && partner) {
    // A copy, so that merging the partner in leaves the stored entry as it was.
    table = page->color_table;
    if (MergePageColorTable(&table, &partner->color_table) != 0) return -1;
    // One coloured half makes the whole side coloured. Any other pair counts as mono, even with an
    // unknown half, whereas a page alone keeps its unknown state.
    state = page->color_state == kPageColorColor || partner->color_state == kPageColorColor ? kPageColorColor
                                                                                            : kPageColorMono;
  } else if (page || partner) {
    const StoredPageEntry& e = page ? *page : *partner;
    table = e.color_table;
    // A side stored while its colour was still unknown stays so.
    state = e.color_state;
  }
  std::uint8_t code = 0;
  // A fixed colour mode settles the code whatever the state; the merged state and count are still
  // handed out.
  if (fixed) code = kBlankSideFixedColor;
  else if (state == kPageColorUnknown || state == kPageColorMono) code = kSideMonochrome;
  else if (state != kPageColorColor || ColorKindCode(&table, kSideColor, &code) != 0) return -1;
  out = {code, state, static_cast<std::int16_t>(table.on ? table.count : 0)};
  return 0;
}

int ReplayPage(PrinterPdev& pdev, std::uint16_t index, unsigned flags, const Transform2D& placement,
               std::uint16_t partner, std::int32_t color_mode, int media_override) {
  JobState& j = pdev.job;
  if (!IsJobOutputOpen(&pdev)) return -1;
  if (!Recording(j)) return 0;
  // An index with its top bit set names no page, as kNoPartner (0xFF9C) does. A page cannot be its
  // own partner.
  if (!(index & 0x8000) && index == partner) return -1;
  StoredPageEntry page{}, other{};
  const bool has_page = !(index & 0x8000) && GetStoredPageEntry(pdev.channel, index, &page) == 0;
  const bool has_other = !(partner & 0x8000) && GetStoredPageEntry(pdev.channel, partner, &other) == 0;
  // A page that is named but not in the store is a failure; only one left out on purpose may be
  // absent.
  if ((!(index & 0x8000) && !has_page) || (!(partner & 0x8000) && !has_other)) return -1;
  ReplayColor color{};
  if (MergeReplayColor(has_page ? &page : nullptr, has_other ? &other : nullptr, color_mode != kColorAutomatic,
                       color) != 0)
    return -1;
  // Set before the replay, so the job already has the merged colour when BeginPage is written.
  j.color_state = color.state;
  j.color_count = color.count;
  return ReplayStoredPage(pdev, index, flags, color.code, placement, media_override);
}

int FlushDecidedColorPage(PrinterPdev& pdev) {
  const JobState& j = pdev.job;
  constexpr std::uint32_t kEverythingOpen = kJobStarted | kJobOutputOpen | kJobSideOpen | kJobLogicalPageOpen;
  // Pages kept for a later replay stay stored, and so does a page whose colours are being counted,
  // even if its state is known. Answering 0 here means there was nothing to flush.
  if (!Has(j.flags, kEverythingOpen) || !Has(j.page_store_flags, kStoreRecording | kStorePageOpen) ||
      (j.page_store_flags & kStoredReplay) || j.color_state == kPageColorUnknown || j.color_table.on)
    return 0;
  // The page is cut off before its end entry, so the replay takes it for finished and clears
  // side_begun, which must then be set again.
  if (ReplaySinglePage(pdev) != 0) return -1;
  // The side goes on straight out: its page is open on the printer.
  pdev.job.side_begun = true;
  return 0;
}

int EndRecordedSide(PrinterPdev& pdev) {
  // Also the way out for a side that FlushDecidedColorPage has already sent, since that ended its
  // recording.
  if (!Has(pdev.job.page_store_flags, kStoreRecording | kStorePageOpen)) return 0;
  const JobOptions& o = pdev.options;
  // Tested first: a job that needs a replay only ends the page here, and booklet sheets or poster
  // tiles wait for the later replay.
  if (o.replay_needed) return EndStoredPage(pdev);
  if (o.booklet) return EmitSubBookletIfComplete(pdev);
  if (o.poster) return EmitPosterPage(pdev);
  return ReplaySinglePage(pdev);
}

}  // namespace vorlgfx
