// The job and page sequencer: it turns the document and page calls of the
// engine into the order of a job stream. Nothing is written at DrvStartDoc
// or DrvStartPage; the first drawing call (or DrvSendPage of a page without
// drawing) opens the job output: the PJL job header, the stream header line,
// the session and the job stamp. Logical pages go on sheet sides (one or
// more a side), two-sided jobs pair the sides into sheets, with blank backs
// where a sheet must end; the job ends with EndSession and the PJL trailer.
// All functions answer 0 or -1 unless said; after a failure that aborted
// the job every call of it fails until the next DrvStartDoc.
#pragma once

#include "job/page_geometry.h"
#include "vplat/windows.h"

namespace vorlgfx {

struct PrinterPdev;

// DrvStartDoc: the job options read, a fresh job state and its channel.
[[nodiscard]] int PrepareJob(PrinterPdev* pdev, HANDLE printer);
// DrvStartDoc: the job objects, the names, the start time, and the channel
// opened on GDI's job.
[[nodiscard]] int StartJob(PrinterPdev* pdev, const WCHAR* document, const WCHAR* output);
int SetJobId(PrinterPdev* pdev, DWORD job_id);
// 1 when the document is started and its output open, else 0.
[[nodiscard]] int IsJobOutputOpen(const PrinterPdev* pdev);

// Opens a logical page (and the job output and its side when needed);
// aborts the job on failure.
[[nodiscard]] int StartLogicalPage(PrinterPdev* pdev);
// Before drawing: the logical page is open (nothing to do while the
// watermark is drawn a second time).
[[nodiscard]] int EnsurePageStarted(PrinterPdev* pdev);
// DrvSendPage: ends the logical page (an empty page becomes a blank page
// unless blank pages are skipped); aborts the job on failure.
[[nodiscard]] int SendLogicalPage(PrinterPdev* pdev);
// DrvEndDoc: closes open pages, writes the job end and closes the channel.
// -1 when any step of the job failed, so the document is not reported as
// printed.
[[nodiscard]] int FinishJob(PrinterPdev* pdev);
// The job's end in the stream: the "EndJob" comment, CloseDataSource,
// EndSession and the PJL trailer.
[[nodiscard]] int EndJob(PrinterPdev& pdev);
// After FinishJob: the channel and the job objects freed, the flags clear.
int CloseJobOutput(PrinterPdev* pdev);
// Ends a failed job: the session and the PJL trailer still go out (as far as
// the channel takes them), so that the printer does not read the next job as
// part of this one; every later call of the job fails.
int AbortJob(PrinterPdev* pdev);
// DrvResetPDEV: -1 when either job is aborted or a logical page is open.
[[nodiscard]] int MarkSettingsChanged(PrinterPdev* fresh, PrinterPdev* old);

// The watermark drawn a second time (escapes 0x5003 and 0x5008): -1 unless a
// side is open; switching it on without a watermark configured fails.
[[nodiscard]] int SetSecondPassMode(PrinterPdev* pdev, int on, int stamp);
int IsSecondPassMode(const PrinterPdev* pdev);
[[nodiscard]] int GetSecondPassState(const PrinterPdev* pdev);
int GetSecondPassValue(const PrinterPdev* pdev);

// Escape 0x5024 with data: -1 for no data; for a fax device the fax
// settings reloaded and the destination list replaced (-1 when the data
// holds no list); 0 for a printer, which keeps no destination list.
[[nodiscard]] int SetFaxRecipientsFromEscape(PrinterPdev* pdev, DWORD length, const void* data);
// The page transform of the open side (null: the identity): written when it
// differs from the one the printer has. 0 while no side is open.
[[nodiscard]] int SetPageTransform(PrinterPdev* pdev, const Transform2D* transform);
// The writer's state forgotten and the cached transform cleared, so the next
// page starts from nothing it assumes.
[[nodiscard]] int ResetPageGraphicsState(PrinterPdev* pdev, int full);
// DrvEnablePDEV: the vendor escapes' job values. -1 for a model whose colour
// item is unreadable.
[[nodiscard]] int InitEscapeOverrides(PrinterPdev* pdev);

}  // namespace vorlgfx
