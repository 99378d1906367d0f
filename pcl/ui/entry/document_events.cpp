// DrvDocumentEvent: GDI's call at every step of a printer DC's life, and the
// step vorlui takes at each.
#include "core/escapes/job_transfer.h"
#include "core/events/job_events.h"
#include "core/jobs/job_records.h"
#include "core/overlays/page_overlays.h"
#include "entry/exports.h"
#include "pclcommon/log/trace_log.h"

namespace vorlui {
namespace {

// The DEVMODE a PRE event handed GDI, which GDI hands back at the POST event.
void FreeHandedDevmode(ULONG size, PVOID in) {
  if (!in || size < sizeof(DEVMODEW*)) return;
  if (DEVMODEW* dm = *static_cast<DEVMODEW**>(in)) GlobalFree(dm);
}

// The PRE events: the job DEVMODE into the output pointer.
int CreateDevmodeForEvent(HANDLE printer, const DEVMODEW* application, ULONG out_size, PVOID out) {
  if (!out || out_size < sizeof(DEVMODEW*)) return -1;
  return CreateJobDevmode(printer, application, static_cast<DEVMODEW**>(out));
}

int HandleEvent(HANDLE printer, HDC dc, int event, ULONG in_size, PVOID in, ULONG out_size, PVOID out) {
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      const auto* pre =
          in && in_size >= sizeof(DOCEVENT_CREATEDCPRE) ? static_cast<DOCEVENT_CREATEDCPRE*>(in) : nullptr;
      if (CreateDevmodeForEvent(printer, pre ? pre->pdm : nullptr, out_size, out) == -1) return -1;
      return AddJobRecord(printer) ? 1 : -1;
    }
    case DOCUMENTEVENT_CREATEDCPOST:
      FreeHandedDevmode(in_size, in);
      return 1;
    case DOCUMENTEVENT_RESETDCPRE: {
      const DEVMODEW* asked = in && in_size >= sizeof(DEVMODEW*) ? *static_cast<DEVMODEW**>(in) : nullptr;
      return CreateDevmodeForEvent(printer, asked, out_size, out);
    }
    case DOCUMENTEVENT_RESETDCPOST:
      FreeHandedDevmode(in_size, in);
      return SendJobSettings(printer, dc);
    case DOCUMENTEVENT_STARTDOC:
      return StartJobDocument(printer, dc,
                              in && in_size >= sizeof(DOCINFOW*) ? static_cast<const DOCINFOW* const*>(in) : nullptr);
    case DOCUMENTEVENT_STARTPAGE:
      if (IsOwnOverlayPage(printer)) return 1;
      return SendPageSetup(printer, dc);
    case DOCUMENTEVENT_ENDPAGE:
      if (IsOwnOverlayPage(printer)) return 1;
      return dc ? DrawPageEndOverlays(printer, dc, escape::kAtEndOfPage) : -1;
    case DOCUMENTEVENT_ENDDOC: {
      const int result = dc ? DrawPageEndOverlays(printer, dc, escape::kAtEndOfDocument) : -1;
      EndJobDocument(printer);
      return result;
    }
    case DOCUMENTEVENT_DELETEDC:
      (void)RemoveJobRecord(printer);  // a DC that never started a job has none
      return 1;
    case DOCUMENTEVENT_STARTDOCPOST:
      if (!dc) return -1;
      if (CheckSharedPrinterWarning(printer, dc) != 1) return -1;
      return SendJobSettings(printer, dc);
    default:
      return 0;
  }
}

}  // namespace
}  // namespace vorlui

int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  TraceEnter(u"DrvDocumentEvent");
  const int result = hPrinter ? vorlui::HandleEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut) : -1;
  TraceExit(u"DrvDocumentEvent RetValue = %d", result);
  return result;
}
