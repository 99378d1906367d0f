// The job sequencer: job, sheet side and logical page brackets.
#include "job.h"

#include <algorithm>
#include <cstring>

#include "blt.h"
#include "image_job.h"
#include "job_stream.h"
#include "pclcommon/base/module_setup.h"
#include "output_channel.h"
#include "pdev.h"
#include "xl_ops.h"

namespace vorlgfx {

bool ChannelSink::Write(const std::uint8_t* data, std::size_t size) {
  return WriteChannel(channel, size, data) == static_cast<std::int64_t>(size);
}

namespace {

bool Has(const JobState& j, std::uint32_t bits) { return (j.flags & bits) == bits; }

void CopyName(WCHAR* out, const WCHAR* in) {
  std::u16string_view v = in ? std::u16string_view(in) : std::u16string_view();
  v = v.substr(0, kJobNameChars);
  std::copy(v.begin(), v.end(), out);
  out[v.size()] = 0;
}

int OpenJobOutput(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  if (j.flags & kJobAborted || !(j.flags & kJobStarted)) return -1;
  j.flags |= kJobOutputOpen;
  if (WriteJobHeader(pdev) != 0) return AbortJob(&pdev), -1;
  return 0;
}

int StartSheetSide(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  if (j.flags & (kJobSideOpen | kJobLogicalPageOpen)) return -1;
  j.flags |= kJobSideOpen;
  return WriteSideBeginPage(pdev);
}

int EndSheetSide(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  if (j.flags & kJobLogicalPageOpen) return -1;
  int r = XLEndPage(j.writer, 0);
  r |= WriteEventComment(pdev, "EndPage of Physical");
  ++j.sides_done;
  ++j.sheets_done;
  j.flags &= ~kJobSideOpen;
  return r ? -1 : 0;
}

int StartLogicalPage(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  if (j.flags & kJobAborted || !(j.flags & kJobStarted) || (j.flags & kJobLogicalPageOpen)) return -1;
  if (!(j.flags & kJobOutputOpen) && OpenJobOutput(pdev) != 0) return -1;
  int r = 0;
  if (!(j.flags & kJobSideOpen)) r |= StartSheetSide(pdev);
  if (r == 0) {
    j.flags |= kJobLogicalPageOpen;
    r |= WriteLogicalPageStart(pdev);
  }
  if (r) {
    AbortJob(&pdev);
    return -1;
  }
  return 0;
}

int EndLogicalPage(PrinterPdev& pdev) {
  JobState& j = pdev.job;
  if (!(j.flags & kJobLogicalPageOpen) && EnsurePageStarted(&pdev) != 0) return -1;
  int r = WriteEventComment(pdev, "EndPage of Logical");
  j.flags &= ~(kJobLogicalPageOpen | kJobSettingsChanged);
  ++j.logical_pages;
  r |= EndSheetSide(pdev);
  return r ? -1 : 0;
}

// The job end in the stream: comment, CloseDataSource, EndSession, trailer.
int EndJob(PrinterPdev& pdev, const char* event) {
  JobState& j = pdev.job;
  int r = WriteEventComment(pdev, event);
  r |= XLCloseDataSource(j.writer);
  r |= XLEndSession(j.writer);
  r |= WriteTrailer(pdev);
  return r ? -1 : 0;
}

}  // namespace

int PrepareJob(PrinterPdev* pdev, HANDLE printer) {
  if (!pdev) return -1;
  if (pdev->channel) DestroyChannel(pdev->channel);
  pdev->job = JobState{};
  pdev->channel = CreateChannel(GetResourceModule());
  if (!pdev->channel) return -1;
  pdev->job.sink.channel = pdev->channel;
  XLAttachSink(pdev->job.writer, &pdev->job.sink);
  (void)printer;
  return 0;
}

int StartJob(PrinterPdev* pdev, const WCHAR* document, const WCHAR* output) {
  if (!pdev || (pdev->job.flags & kJobAborted) || !pdev->channel) return -1;
  JobState& j = pdev->job;
  j.start_tick = GetTickCount();
  j.flags = kJobStarted;
  j.page_store_flags = 0;
  CopyName(j.document, document);
  CopyName(j.output, output);
  if (StartImageJob(*pdev) != 0) return -1;
  return OpenChannelOnSpooler(pdev->channel, pdev->printer);
}

int SetJobId(PrinterPdev* pdev, DWORD job_id) {
  if (!pdev) return -1;
  pdev->job.job_id = job_id;
  pdev->job.identity_answer = 0;
  return 0;
}

int IsJobOutputOpen(const PrinterPdev* pdev) {
  return pdev && Has(pdev->job, kJobStarted | kJobOutputOpen) ? 1 : 0;
}

int EnsurePageStarted(PrinterPdev* pdev) {
  if (!pdev) return -1;
  JobState& j = pdev->job;
  if (j.flags & kJobAborted || !(j.flags & kJobStarted)) return -1;
  if (j.flags & kJobLogicalPageOpen) return 0;
  return StartLogicalPage(*pdev);
}

int SendLogicalPage(PrinterPdev* pdev) {
  if (!pdev) return -1;
  JobState& j = pdev->job;
  if (j.flags & kJobAborted || !(j.flags & kJobStarted)) return -1;
  if (FlushQueuedImages(pdev, true) != 0 || EndLogicalPage(*pdev) != 0) {
    AbortJob(pdev);
    return -1;
  }
  return 0;
}

int FinishJob(PrinterPdev* pdev) {
  if (!pdev) return -1;
  JobState& j = pdev->job;
  if (j.flags & kJobAborted) return -1;
  if (!(j.flags & kJobStarted)) return -1;
  int r = 0;
  const char* end_event = "EndJob";
  if (j.flags & kJobLogicalPageOpen) {
    r |= FlushQueuedImages(pdev, true);
    r |= WriteEventComment(*pdev, "EndJob without EndPage");
    r |= EndLogicalPage(*pdev);
  }
  if (j.flags & kJobSideOpen) {
    r |= EndSheetSide(*pdev);
    end_event = "EndJob";
    r |= WriteEventComment(*pdev, "EndJob with left Nup");
  }
  if (j.logical_pages > 0) r |= EndJob(*pdev, end_event);
  if (j.logical_pages > 0 && FlushChannel(pdev->channel) != 0) {
    // The end of the job was lost with the buffer: the trailer goes out
    // once more on its own, so the printer does not take the next job as
    // part of this one.
    r = -1;
    j.writer.failed = false;
    (void)WriteTrailer(*pdev);
  }
  if (CloseChannelSpooler(pdev->channel) != 0 && j.logical_pages > 0) r = -1;
  if (r || j.failed) {
    j.failed = true;
    j.flags &= ~(kJobStarted | kJobOutputOpen);
    return -1;
  }
  j.flags &= ~(kJobStarted | kJobOutputOpen);
  return 0;
}

int CloseJobOutput(PrinterPdev* pdev) {
  if (!pdev) return -1;
  if (pdev->channel) DestroyChannel(pdev->channel);
  pdev->channel = nullptr;
  EndImageJob(*pdev);
  pdev->job.sink.channel = nullptr;
  pdev->job.flags = 0;
  pdev->job.page_store_flags = 0;
  pdev->job_active = false;
  return 0;
}

int AbortJob(PrinterPdev* pdev) {
  if (!pdev) return -1;
  JobState& j = pdev->job;
  if ((j.flags & kJobAborted) || !(j.flags & kJobStarted)) return -1;
  j.flags |= kJobAborted;
  j.failed = true;
  // Whatever the channel still takes: the open page and the session are
  // closed and the PJL trailer sent, so the printer does not read the next
  // job as part of this one. The writer stops at its first failed write.
  if ((j.flags & kJobOutputOpen) && pdev->channel && IsChannelOpen(pdev->channel)) {
    j.writer.failed = false;
    if (j.session_open) {
      if (j.flags & kJobSideOpen) (void)XLEndPage(j.writer, 0);
      (void)XLCloseDataSource(j.writer);
      (void)XLEndSession(j.writer);
    }
    (void)WriteTrailer(*pdev);
  }
  if (pdev->channel) CloseChannelSpooler(pdev->channel);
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

}  // namespace vorlgfx
