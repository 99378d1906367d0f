// The PDEV, surface, document and page exports.
#include "ddi/ddi_exports.h"
#include "blt/blt.h"
#include "ddi/ddi_trace.h"
#include "escape/image_passthrough.h"
#include "job/job.h"
#include "pdev/pdev.h"
#include "text/text_out.h"

using namespace vorlgfx;

namespace {

PrinterPdev* Pdev(DHPDEV dhpdev) { return reinterpret_cast<PrinterPdev*>(dhpdev); }

// The PDEV of a document or page call: null (and ERROR_INVALID_PARAMETER
// for a PDEV that fails its check) when the call cannot go on.
PrinterPdev* CheckedPdev(SURFOBJ* pso) {
  if (!pso) return nullptr;
  PrinterPdev* pdev = PdevOfSurface(pso);
  if (!pdev) SetLastError(ERROR_INVALID_PARAMETER);
  return pdev;
}

}  // namespace

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                     ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR, HANDLE hDriver) {
  ReloadTraceLogSwitch();
  TracedCall t(u"DrvEnablePDEV");
  PrinterPdev* pdev = CreatePdev(pdm, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi, hdev, hDriver);
  return t.Exit(u"DrvEnablePDEV RetValue = 0x%08X", reinterpret_cast<DHPDEV>(pdev));
}

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  TracedCall t(u"DrvResetPDEV");
  return t.Exit(u"DrvResetPDEV RetValue = %d", ResetPdev(Pdev(dhpdevOld), Pdev(dhpdevNew)));
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  TracedCall t(u"DrvCompletePDEV");
  CompletePdev(Pdev(dhpdev), hdev);
  t.Exit(u"DrvCompletePDEV");
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  TracedCall t(u"DrvDisablePDEV");
  DestroyPdev(Pdev(dhpdev));
  t.Exit(u"DrvDisablePDEV");
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  TracedCall t(u"DrvEnableSurface");
  return t.Exit(u"DrvEnableSurface RetValue = 0x%08X", CreateDeviceSurface(Pdev(dhpdev)));
}

void DrvDisableSurface(DHPDEV dhpdev) {
  TracedCall t(u"DrvDisableSurface");
  DeleteDeviceSurface(Pdev(dhpdev));
  t.Exit(u"DrvDisableSurface");
}

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  TracedCall t(u"DrvStartDoc");
  PrinterPdev* pdev = CheckedPdev(pso);
  if (!pdev) return t.Exit(u"DrvStartDoc RetValue = %d", FALSE);
  pdev->ddi_flags |= kDdiDocStarted;
  // The job already runs in this PDEV: it took it over at a reset.
  if (pdev->ddi_flags & kDdiResetHandOver) return t.Exit(u"DrvStartDoc RetValue = %d", TRUE);
  int r = PrepareJob(pdev, pdev->printer);
  r |= StartJob(pdev, pwszDocName, nullptr);
  r |= SetJobId(pdev, dwJobId);
  pdev->ddi_flags &= ~(kDdiPageSeen | kDdiPageOpen);
  if (r) {
    pdev->ddi_flags |= kDdiJobFailed;
    return t.Exit(u"DrvStartDoc RetValue = %d", FALSE);
  }
  return t.Exit(u"DrvStartDoc RetValue = %d", TRUE);
}

BOOL DrvStartPage(SURFOBJ* pso) {
  TracedCall t(u"DrvStartPage");
  PrinterPdev* pdev = CheckedPdev(pso);
  if (!pdev || (pdev->ddi_flags & kDdiJobFailed)) return t.Exit(u"DrvStartPage RetValue = %d", FALSE);
  if (pdev->ddi_flags & kDdiPageOpen) return t.Exit(u"DrvStartPage RetValue = %d", TRUE);
  if (!IsJobOutputOpen(pdev)) {
    ForgetPageFonts(pdev);
    pdev->ddi_flags |= kDdiPageSeen;
  }
  FreeClipPathCache(*pdev);
  pdev->ddi_flags |= kDdiPageOpen;
  pdev->ddi_flags &= ~kDdiResetHandOver;
  return t.Exit(u"DrvStartPage RetValue = %d", TRUE);
}

BOOL DrvSendPage(SURFOBJ* pso) {
  TracedCall t(u"DrvSendPage");
  PrinterPdev* pdev = CheckedPdev(pso);
  if (!pdev) return t.Exit(u"DrvSendPage RetValue = %d", FALSE);
  BOOL result = TRUE;
  if (EndPassthroughImage(pdev) != 0) result = FALSE;
  // The images still waiting for the colour engine go out before the
  // page's fonts are removed.
  if (!(pdev->job.flags & kJobAborted)) {
    if (FlushQueuedImages(pdev, true) != 0) result = FALSE;
    if (RemovePageFonts(pdev) != 0) result = FALSE;
  }
  if (SendLogicalPage(pdev) != 0) result = FALSE;
  pdev->ddi_flags &= ~kDdiPageOpen;
  return t.Exit(u"DrvSendPage RetValue = %d", result);
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  TracedCall t(u"DrvEndDoc");
  PrinterPdev* pdev = CheckedPdev(pso);
  if (!pdev) return t.Exit(u"DrvEndDoc RetValue = %d", FALSE);
  BOOL result = TRUE;
  // A write that fails here fails the writer, and with it the job's end.
  if (IsJobOutputOpen(pdev)) (void)EndPassthroughImage(pdev);
  if (IsJobOutputOpen(pdev)) (void)RemovePageFonts(pdev);
  if (fl & ED_ABORTDOC) {
    // The job ends here: what reached the printer is closed off by the
    // session end and the trailer.
    AbortJob(pdev);
    CloseJobOutput(pdev);
  } else {
    // A failed job is not reported as printed.
    if ((pdev->ddi_flags & kDdiJobFailed) || pdev->job.failed) result = FALSE;
    if ((pdev->ddi_flags & kDdiPageSeen) && FinishJob(pdev) != 0) result = FALSE;
    CloseJobOutput(pdev);
  }
  pdev->ddi_flags &= ~(kDdiDocStarted | kDdiPageSeen | kDdiResetHandOver);
  return t.Exit(u"DrvEndDoc RetValue = %d", result);
}
