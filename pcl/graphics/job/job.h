// The job sequencer in its first form: one job per document, written
// straight to the spooler (no page store, one logical page per sheet side).
// Nothing is written at DrvStartDoc or DrvStartPage; the first drawing call,
// or DrvSendPage of a page without drawing, opens the job output: the PJL
// job header, the stream header line, the session and the job stamp; each
// page is a sheet side with its BeginPage and EndPage; the job ends with
// EndSession and the PJL trailer. All functions answer 0 or -1.
#pragma once

#include "vplat/windows.h"

namespace vorlgfx {

struct PrinterPdev;

// DrvStartDoc: a fresh job state and its channel.
int PrepareJob(PrinterPdev* pdev, HANDLE printer);
// DrvStartDoc: names, start time, and the channel opened on GDI's job.
int StartJob(PrinterPdev* pdev, const WCHAR* document, const WCHAR* output);
int SetJobId(PrinterPdev* pdev, DWORD job_id);
// 1 when the document is started and its output open.
int IsJobOutputOpen(const PrinterPdev* pdev);
// Before drawing: opens the job output and the page when needed.
int EnsurePageStarted(PrinterPdev* pdev);
// DrvSendPage: ends the page (an empty page becomes a blank page).
int SendLogicalPage(PrinterPdev* pdev);
// DrvEndDoc: closes open pages, writes the job end and closes the channel.
// -1 when the job failed at any point, so the document is not reported as
// printed.
int FinishJob(PrinterPdev* pdev);
// After FinishJob: frees the channel and clears the job state.
int CloseJobOutput(PrinterPdev* pdev);
// Ends a failed job: the session and the PJL trailer still go out (as far
// as the channel takes them), so the printer is ready for the next job;
// every later call of the job fails.
int AbortJob(PrinterPdev* pdev);
// DrvResetPDEV: -1 when either job is aborted or a logical page is open.
int MarkSettingsChanged(PrinterPdev* fresh, PrinterPdev* old);

}  // namespace vorlgfx
