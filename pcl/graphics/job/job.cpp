// The job sequencer: job, logical page and job end.
#include "fonts/font_match.h"
#include "job/job.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "blt/blt.h"
#include "blt/image_job.h"
#include "escape/escape_store.h"
#include "escape/image_passthrough.h"
#include "escape/vendor_escapes.h"
#include "job/job_copy_file.h"
#include "job/job_sides.h"
#include "job/job_stream.h"
#include "output/output_channel.h"
#include "paths/transform_tracker.h"
#include "pclcommon/base/module_setup.h"
#include "pdev/pdev.h"
#include "replay/page_replay.h"
#include "util/copies.h"
#include "xl/xl_ops.h"

namespace vorlgfx {

bool ChannelSink::Write(const std::uint8_t* data, std::size_t size) {
  if (divert) return divert->Write(data, size);
  return WriteChannel(channel, size, data) == static_cast<std::int64_t>(size);
}

namespace {

using vorl::DDMID;

constexpr std::uint8_t kTransformModeItem = 6;
constexpr std::uint16_t kDefaultResolution = 600;

bool Has(const JobState& j, std::uint32_t bits) { return (j.flags & bits) == bits; }

std::uint32_t JobProtocol(PrinterPdev& pdev) { return ClampJobProtocol(GetPdevSetting32(pdev, DDMID::ProtocolVersion)); }

ModelFeatureBits Features(PrinterPdev& pdev) {
  ModelFeatureBits bits;
  // A model without feature bits has none.
  (void)ReadModelFeatureBits(pdev.model, bits);
  return bits;
}

// The job objects: freed by the job end, an abort and the output's close,
// which also end the job vorlui marked active.
void FreeJobObjects(PrinterPdev& pdev) {
  pdev.tracker.reset();
  EndImageJob(pdev);
  FreeJobEscapes(pdev.escapes);
  FreeFaxList(pdev);
  pdev.job_active = false;
}

// The options again from the settings vorlui's escapes handed over, and the
// page setup they give.
int ReloadJob(PrinterPdev& pdev) {
  JobOptions& o = pdev.options;
  PageState& p = pdev.page;
  JobState& j = pdev.job;
  const SettingsView settings = SettingsView::OfBlock(pdev.settings, pdev.record);
  if (ApplyEscapeOverrides(settings, pdev.overrides) != 0) return -1;
  ForgetColorSettings(pdev);
  if (ReloadJobOptions(&o, JobProtocol(pdev), settings, Features(pdev)) != 0) return -1;
  if (StartColorMatching(pdev) != 0) return -1;
  const std::int32_t dpi = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::PrintQuality));
  p.layout.resolution_x = p.layout.resolution_y = dpi > 0 ? static_cast<std::uint16_t>(dpi) : kDefaultResolution;
  std::int32_t custom = 0;
  if (ComputeLogicalPageSetup(pdev, p, nullptr, &custom) != 0 || ComputeOutputPaper(pdev, p.output) != 0) return -1;
  j.custom_paper = custom != 0;
  std::int16_t tray = 0;
  if (SelectInputTray(pdev, &tray) != 0) return -1;
  p.layout.tray = tray;
  if (LoadPageLayout(&p, o, settings) != 0) return -1;
  j.sheets_done = j.sides_done = j.logical_pages = j.nup_slot = j.side_in_sheet = 0;
  j.first_stored_page = j.stored_pages = 0;
  j.watermark_pass = j.stamp_pass = j.feed_turned = j.second_pass_page = 0;
  return 0;
}

int OpenJobOutput(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  const JobOptions& o = pdev.options;
  if ((j.flags & kJobAborted) || !(j.flags & kJobStarted) ||
      (j.page_store_flags & (kStoreRecording | kStorePageOpen)) == (kStoreRecording | kStorePageOpen))
    return -1;
  j.flags |= kJobOutputOpen;
  int r = ReloadJob(pdev);
  if (r == 0) {
    std::memcpy(j.saved_settings, pdev.settings, sizeof j.saved_settings);
    // Copies the driver makes by replay are not the printer's to make again.
    if (o.driver_copies &&
        SettingsView::OfBlock(j.saved_settings, pdev.record).SetNumber(DDMID::Copies, 1) != SettingStatus::Ok)
      r = -1;
    if (r == 0) r = ResetPageGraphicsState(&pdev, 1);
  }
  // Turned off, the table cannot be refused.
  (void)InitPageColorTable(&j.color_table, false, 0, 0);
  // The job copy file takes the stream as it is written.
  if (r == 0 && o.job_copy_file && !o.handover.copy_file_warned) r = OpenJobCopyFile(pdev);
  if (r == 0 && pdev.fax_model) r = OpenFaxJobOutput(pdev);
  else if (r == 0 && !o.booklet_separate_jobs) r = WriteJobHeader(pdev, 0);
  if (r == 0 && o.cover_mode == 2 && !o.replay_needed) {
    r = WriteBlankPage(pdev, o.cover_tray);
    if (r == 0) r = WriteBlankBackIfNeeded(pdev, kBackForCover, o.cover_tray);
  }
  if (r != 0) {
    AbortJob(&pdev);
    return -1;
  }
  return 0;
}

int BeginLogicalPage(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  j.flags |= kJobLogicalPageOpen;
  if (GetSecondPassState(&pdev)) j.second_pass_page = 1;
  int r = WriteEventComment(pdev, "StartPage");
  Transform2D t;
  const bool placed_by_store = (j.page_store_flags & kStoreTransformEntry) == kStoreTransformEntry;
  if (!placed_by_store && NupCellTransform(&t, pdev.page, j.nup_slot, j.side_in_sheet) != 0) return -1;
  r |= SetPageTransform(&pdev, &t);
  r |= WriteRoutingComment(pdev);
  const int turned = ComputeFeedTurned(pdev);
  if (turned < 0) return -1;
  j.feed_turned = static_cast<std::uint32_t>(turned);
  return r ? -1 : 0;
}

int EndLogicalPage(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  if (!(j.flags & kJobLogicalPageOpen)) {
    if (pdev.options.skip_blank_pages) return 0;
    if (EnsurePageStarted(&pdev) != 0) return -1;
  }
  int r = WriteEventComment(pdev, "EndPage of Logical");
  j.flags &= ~(kJobLogicalPageOpen | kJobSettingsChanged);
  ++j.logical_pages;
  if (++j.nup_slot >= pdev.page.layout.pages_per_side) r |= EndSheetSide(pdev);
  return r ? -1 : 0;
}

// What was recorded, written out at the job's end: the copies and the
// reverse order, or the booklet, or a fax's job for each recipient; booklet
// sets and recipients' jobs that are jobs of their own end themselves.
int ReplayRecordedJob(PrinterPdev& pdev) {
  const JobOptions& o = pdev.options;
  if (HasFaxRecipientJobs(pdev)) return RunPerRecipientJobs(pdev);
  int r;
  if (o.replay_needed) r = ReplayCopies(pdev);
  else if (o.booklet) r = EmitBookletSheets(pdev, false);
  else r = -1;
  if (r == 0 && !o.booklet_separate_jobs) r = EndJob(pdev);
  return r;
}

}  // namespace

int EndJob(PrinterPdev& pdev) {
  XLWriter& w = pdev.job.writer;
  pdev.job.sink.divert = nullptr;
  int r = WriteEventComment(pdev, "EndJob");
  r |= XLCloseDataSource(w);
  r |= XLEndSession(w);
  r |= WriteTrailer(pdev);
  return r ? -1 : 0;
}

int PrepareJob(PrinterPdev* pdev, HANDLE printer) {
  if (!pdev) return -1;
  if (pdev->channel) DestroyChannel(pdev->channel);
  pdev->channel = nullptr;
  // What an earlier job left; vorlui has marked this one active already.
  pdev->tracker.reset();
  FreeJobEscapes(pdev->escapes);
  FreeFaxList(*pdev);
  ClearJobOptions(&pdev->options);
  ForgetColorSettings(*pdev);
  const SettingsView settings = SettingsView::OfBlock(pdev->settings, pdev->record);
  const int loaded = LoadJobOptions(&pdev->options, JobProtocol(*pdev), settings, Features(*pdev));
  ClearPageState(&pdev->page);
  // The page set-up record that came behind the DEVMODE stands until the
  // first page's escape brings one.
  if (pdev->has_tail) {
    const PageSetupTail& t = pdev->tail;
    pdev->page.escape_page = EscapePageRecord{static_cast<std::int16_t>(t.left), static_cast<std::int16_t>(t.right),
                                              static_cast<std::int16_t>(t.top), static_cast<std::int16_t>(t.bottom),
                                              static_cast<std::int16_t>(t.paper_id)};
  }
  pdev->job = JobState{};
  pdev->options.handover.spooler_handle = printer;
  (void)SelectFontAliasList(2);  // kind 2 is one of the lists
  pdev->channel = CreateChannel(GetResourceModule());
  if (!pdev->channel) return -1;
  pdev->job.sink.channel = pdev->channel;
  XLAttachSink(pdev->job.writer, &pdev->job.sink);
  return loaded;
}

int StartJob(PrinterPdev* pdev, const WCHAR* document, const WCHAR* output) {
  if (!pdev || (pdev->job.flags & kJobAborted) || !pdev->channel) return -1;
  JobState& j = pdev->job;
  const std::uint32_t mode =
      pdev->options.job_copy_file ? 0 : ReadModelHeaderValue(pdev->model, kTransformModeItem, 4, 0);
  pdev->tracker = CreateTransformTracker(pdev, mode);
  j.start_tick = GetTickCount();
  j.flags = kJobStarted;
  j.page_store_flags = 0;
  CopyWideTextBounded(pdev->options.handover.document_name, document, std::size(pdev->options.handover.document_name));
  CopyWideTextBounded(pdev->options.handover.output_name, output, std::size(pdev->options.handover.output_name));
  if (!pdev->tracker || StartImageJob(*pdev) != 0) return -1;
  return OpenChannelOnSpooler(pdev->channel, pdev->options.handover.spooler_handle);
}

int SetJobId(PrinterPdev* pdev, DWORD job_id) {
  if (!pdev) return -1;
  InitValuePair(pdev->job.identity, job_id);
  return 0;
}

int IsJobOutputOpen(const PrinterPdev* pdev) {
  return pdev && Has(pdev->job, kJobStarted | kJobOutputOpen) ? 1 : 0;
}

int StartLogicalPage(PrinterPdev* pdev) {
  if (!pdev) return -1;
  JobState& j = pdev->job;
  if ((j.flags & kJobAborted) || !(j.flags & kJobStarted) || (j.flags & kJobLogicalPageOpen)) return -1;
  if (!(j.flags & kJobOutputOpen) && OpenJobOutput(*pdev) != 0) return -1;
  if (IsFaxCoverOnly(*pdev)) return 0;
  int r = 0;
  if (j.flags & kJobSettingsChanged) {
    std::int32_t custom = 0;
    r |= ComputeLogicalPageSetup(*pdev, pdev->page, nullptr, &custom);
    j.custom_paper = custom != 0;
    if (j.custom_paper && pdev->options.custom_paper_check) r |= ComputeOutputPaper(*pdev, pdev->page.output);
  }
  if (r == 0 && !(j.flags & kJobSideOpen)) {
    // The next sheet after a reset is laid out on the paper and in the
    // orientation asked for.
    if (pdev->next_output_paper) {
      pdev->output_paper = std::move(*pdev->next_output_paper);
      pdev->next_output_paper.reset();
      r |= ComputeOutputPaper(*pdev, pdev->page.output);
      r |= LoadPageLayout(&pdev->page, pdev->options, SettingsView::OfBlock(pdev->settings, pdev->record));
    }
    if (r == 0) r = StartSheetSide(*pdev);
  }
  if (r == 0) r = BeginLogicalPage(*pdev);
  if (r != 0) {
    AbortJob(pdev);
    return -1;
  }
  return 0;
}

int EnsurePageStarted(PrinterPdev* pdev) {
  if (!pdev) return -1;
  JobState& j = pdev->job;
  if ((j.flags & kJobAborted) || !(j.flags & kJobStarted)) return -1;
  if (EndPassthroughImage(pdev) != 0) return -1;
  if (j.watermark_pass) return 0;
  if (!(j.flags & kJobLogicalPageOpen) && StartLogicalPage(pdev) != 0) return -1;
  if (FlushDecidedColorPage(*pdev) != 0) {
    AbortJob(pdev);
    return -1;
  }
  return 0;
}

int SendLogicalPage(PrinterPdev* pdev) {
  if (!pdev) return -1;
  JobState& j = pdev->job;
  if ((j.flags & kJobAborted) || !(j.flags & kJobStarted)) return -1;
  if (IsFaxCoverOnly(*pdev)) return j.logical_pages ? 0 : StartLogicalPage(pdev);
  if (FlushQueuedImages(pdev, true) != 0 || EndLogicalPage(*pdev) != 0) {
    AbortJob(pdev);
    return -1;
  }
  return 0;
}

int FinishJob(PrinterPdev* pdev) {
  if (!pdev) return -1;
  JobState& j = pdev->job;
  const JobOptions& o = pdev->options;
  if ((j.flags & kJobAborted) || !(j.flags & kJobStarted)) return -1;
  int r = 0;
  if (j.flags & kJobLogicalPageOpen) {
    r |= FlushQueuedImages(pdev, true);
    r |= WriteEventComment(*pdev, "EndJob without EndPage");
    r |= EndLogicalPage(*pdev);
    if (j.flags & kJobLogicalPageOpen) r = -1;
  }
  if (r == 0 && (j.flags & kJobSideOpen)) {
    r |= EndSheetSide(*pdev);
    r |= WriteEventComment(*pdev, "EndJob with left Nup");
    if (j.flags & kJobSideOpen) r = -1;
  }
  if (r == 0) {
    const int back = IsBackSideNeeded(*pdev, kBackForJobEnd);
    if (back < 0) r = -1;
    else if (back) r |= SkipBackFace(*pdev, true);
  }
  if (j.logical_pages > 0) {
    // The jobs of a fax sent once per recipient end themselves.
    const bool recipients = HasFaxRecipientJobs(*pdev);
    if (j.page_store_flags & kStoreRecording) {
      if (r == 0 && ReplayRecordedJob(*pdev) != 0) {
        r = -1;
        if (!recipients) {
          // A replay that broke off leaves its page unfinished: the trailer
          // still takes the printer out of the stream's language.
          j.writer.failed = false;
          (void)WriteTrailer(*pdev);
        }
      }
      r |= StopRecording(*pdev);
    } else {
      if (r == 0 && o.end_sheet) r |= ResetPageGraphicsState(pdev, 0) | WriteBlankPage(*pdev, o.end_sheet_tray);
      if (r == 0) r |= EndJob(*pdev);
    }
    if (pdev->fax_model) r |= DeleteFaxFile(*pdev);
    if (FlushChannel(pdev->channel) != 0 && r == 0) {
      // The end of the job was lost with the buffer: the trailer goes out once
      // more on its own, so the printer does not take the next job as part of
      // this one.
      r = -1;
      j.writer.failed = false;
      (void)WriteTrailer(*pdev);
    }
    if (pdev->channel->mode == ChannelMode::SpoolerAndFile && EndTee(pdev->channel) != 0) r = -1;
  }
  if (CloseChannelSpooler(pdev->channel) != 0 && j.logical_pages > 0) r = -1;
  if (r != 0) j.failed = true;
  FreeJobObjects(*pdev);
  // A value not written back now is written back when the next job applies
  // its overrides.
  (void)RestoreEscapeOverrides(SettingsView::OfBlock(pdev->settings, pdev->record), pdev->overrides);
  ForgetColorSettings(*pdev);
  j.flags &= ~(kJobStarted | kJobOutputOpen);
  return j.failed ? -1 : 0;
}

int CloseJobOutput(PrinterPdev* pdev) {
  if (!pdev) return -1;
  if (pdev->channel) DestroyChannel(pdev->channel);
  pdev->channel = nullptr;
  pdev->job.sink.channel = nullptr;
  pdev->options.handover.spooler_handle = nullptr;
  pdev->job.flags = 0;
  pdev->job.page_store_flags = 0;
  FreeJobObjects(*pdev);
  return 0;
}

int AbortJob(PrinterPdev* pdev) {
  if (!pdev) return -1;
  JobState& j = pdev->job;
  if ((j.flags & kJobAborted) || !(j.flags & kJobStarted)) return -1;
  j.flags |= kJobAborted;
  j.failed = true;
  // The recorded pages go with the job; what follows reaches the spooler.
  // A side whose start is in the store never began on the printer, so it is
  // not ended there.
  const bool side_out = j.side_begun;
  (void)StopRecording(*pdev);
  const bool pushed = j.side_pushed_gs && side_out;
  j.side_pushed_gs = false;
  // Whatever the channel still takes: the open page and the session are
  // closed and the PJL trailer sent, so the printer does not read the next
  // job as part of this one. The writer stops at its first failed write.
  if ((j.flags & kJobOutputOpen) && pdev->channel && IsChannelOpen(pdev->channel)) {
    j.writer.failed = false;
    j.sink.divert = nullptr;
    (void)EndPassthroughImage(pdev);
    if (j.session_open) {
      if (pushed) (void)XLPopGS(j.writer);
      if (side_out) (void)XLEndPage(j.writer, 0);
      (void)XLCloseDataSource(j.writer);
      (void)XLEndSession(j.writer);
    }
    (void)WriteTrailer(*pdev);
  }
  if (pdev->channel) {
    if (pdev->channel->mode == ChannelMode::SpoolerAndFile) (void)EndTee(pdev->channel);
    (void)CloseChannelSpooler(pdev->channel);
  }
  FreeJobObjects(*pdev);
  j.flags &= ~(kJobStarted | kJobOutputOpen | kJobSideOpen | kJobLogicalPageOpen);
  return 0;
}

int MarkSettingsChanged(PrinterPdev* fresh, PrinterPdev* old) {
  if (!fresh || !old) return -1;
  if ((fresh->job.flags & kJobAborted) || (old->job.flags & kJobAborted)) return -1;
  if (fresh->job.flags & kJobLogicalPageOpen) return -1;
  fresh->job.flags |= kJobSettingsChanged;
  return 0;
}

int SetSecondPassMode(PrinterPdev* pdev, int on, int stamp) {
  if (!pdev || !Has(pdev->job, kJobStarted | kJobOutputOpen | kJobSideOpen)) return -1;
  JobState& j = pdev->job;
  const JobOptions& o = pdev->options;
  if (on == 1) {
    const bool was_on = j.watermark_pass != 0;
    j.watermark_pass = 1;
    if (!was_on && !o.watermark_mode_a && !o.watermark_mode_b) return -1;
  } else {
    j.watermark_pass = 0;
  }
  j.stamp_pass = stamp != 0;
  return 0;
}

int IsSecondPassMode(const PrinterPdev* pdev) {
  return pdev && pdev->job.watermark_pass && (pdev->options.watermark_mode_a || pdev->options.watermark_mode_b) ? 1 : 0;
}

int GetSecondPassState(const PrinterPdev* pdev) {
  if (!pdev) return 0;
  const JobState& j = pdev->job;
  const JobOptions& o = pdev->options;
  if (!j.watermark_pass) return static_cast<int>(j.stamp_pass);
  if (!o.watermark_mode_a && !o.watermark_mode_b) return 0;
  return j.stamp_pass ? 1 : o.watermark_mode_a;
}

int GetSecondPassValue(const PrinterPdev* pdev) {
  return IsSecondPassMode(pdev) ? pdev->options.watermark_value : 0;
}

int SetFaxRecipientsFromEscape(PrinterPdev* pdev, DWORD length, const void* data) {
  if (!pdev || length == 0 || !data) return -1;
  return SetFaxRecipients(*pdev, length, data);
}

int SetPageTransform(PrinterPdev* pdev, const Transform2D* transform) {
  if (!pdev || !Has(pdev->job, kJobStarted | kJobOutputOpen | kJobSideOpen) || !pdev->tracker) return 0;
  const Transform2D t = transform ? *transform : Transform2D{};
  // Posters and booklets place their pages at the replay.
  if ((pdev->job.page_store_flags & kStoreTransformEntry) == kStoreTransformEntry) return RecordTransform(*pdev, t);
  // A failed write is the job's failure: the page would print misplaced.
  return UpdatePageTransform(*pdev->tracker, t);
}

int ResetPageGraphicsState(PrinterPdev* pdev, int full) {
  if (!pdev || !pdev->tracker) return -1;
  TransformTracker& t = *pdev->tracker;
  const JobOptions& o = pdev->options;
  if (full == 1 || o.reset_per_page) {
    InvalidateWriterState(t);
    SetTransformTrackerModes(t, 1, o.poster || o.booklet || o.reverse_order ? 1 : 0);
  }
  return ResetGraphicsState(t);
}

int InitEscapeOverrides(PrinterPdev* pdev) {
  if (!pdev) return -1;
  EscapeOverrides& e = pdev->overrides;
  e = EscapeOverrides{};
  e.protocol_version = GetPdevSetting32(*pdev, DDMID::UseJobProtocol) != 0 ? JobProtocol(*pdev) : kProtocolLow;
  e.duplex_unit = GetPdevSetting32(*pdev, DDMID::DuplexUnit);
  const std::uint32_t color = ReadModelHeaderValue(pdev->model, model_item::kColor, 1, 0);
  if (color == 255) return -1;
  e.color_device = color == 2 ? 1 : 0;
  return 0;
}

}  // namespace vorlgfx
