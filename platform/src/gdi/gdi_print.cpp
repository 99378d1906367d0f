// Printer DCs: making one (the printer's drivers, the document events of its
// user-interface DLL, the graphics DLL's device), documents and pages,
// resetting the device between pages, and escapes.
#include <cstring>

#include "gdi/gdi_dc.h"
#include "kernel/module_table.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/modules.h"
#include "vplat/spooler.h"

namespace vplat::gdi {
namespace {

// A printer's information record of some level, as the spooler hands it.
// Empty when it cannot be read, the last error saying why: a question for
// the size that fails otherwise than for the buffer is the answer.
std::vector<std::uint8_t> printer_info(HANDLE h, DWORD level) {
  DWORD needed = 0;
  if (GetPrinterW(h, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  std::vector<std::uint8_t> buf(needed);
  if (!needed || !GetPrinterW(h, level, buf.data(), needed, &needed)) return {};
  return buf;
}

std::vector<std::uint8_t> driver_info(HANDLE h) {
  DWORD needed = 0;
  if (GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  std::vector<std::uint8_t> buf(needed);
  if (!needed || !GetPrinterDriverW(h, nullptr, 2, buf.data(), needed, &needed)) return {};
  return buf;
}

// The bytes of a DEVMODE (public part and the driver's part), at least a
// whole public record.
std::vector<std::uint8_t> devmode_bytes(const DEVMODEW* dm) {
  if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return {};
  const std::size_t size = static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra;
  std::vector<std::uint8_t> out(std::max(size, sizeof(DEVMODEW)), 0);
  std::memcpy(out.data(), dm, size);
  return out;
}

int event(Dc& dc, int code, ULONG cb_in, PVOID in, ULONG cb_out, PVOID out) {
  PrinterJob& j = *dc.job;
  if (!j.document_event) return DOCUMENTEVENT_UNSUPPORTED;
  return j.document_event(j.printer, dc.handle, code, cb_in, in, cb_out, out);
}

// An event the driver failed: its last error says why. A driver that
// failed without a cause refused the step itself, as a cancel does.
int refused_event(Dc& dc, int code, ULONG cb_in, PVOID in, ULONG cb_out, PVOID out, DWORD& why) {
  SetLastError(NO_ERROR);
  const int result = event(dc, code, cb_in, in, cb_out, out);
  const DWORD e = GetLastError();
  why = result == DOCUMENTEVENT_FAILURE ? (e ? e : ERROR_CANCELLED) : NO_ERROR;
  return result;
}

SURFOBJ* surface_of(Dc& dc) { return dc.job && dc.job->device ? dc.job->device->surface() : nullptr; }

template <typename F>
F fn(Dc& dc, ULONG index) {
  return dc.job->device->driver().get<F>(index);
}

std::shared_ptr<Dc> printer_dc(HDC hdc) {
  auto dc = dc_for(hdc);
  if (dc && dc->kind != DcKind::kPrinter) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc;
}

void close_printer_side(PrinterJob& j) {
  j.device.reset();
  j.driver.reset();
  if (j.printer) ClosePrinter(j.printer);
  j.printer = nullptr;
  if (j.ui_module) FreeLibrary(j.ui_module);
  j.ui_module = nullptr;
  j.document_event = nullptr;
}

}  // namespace

HDC create_printer_dc(LPCWSTR device, const DEVMODEW* pdm, bool info) {
  if (!device || !*device) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = std::make_shared<Dc>();
  dc->kind = info ? DcKind::kInfo : DcKind::kPrinter;
  select_defaults(dc->state);
  dc->job = std::make_unique<PrinterJob>();
  PrinterJob& j = *dc->job;
  j.name = std::u16string(wview(device));
  std::vector<std::uint8_t> app_devmode = devmode_bytes(pdm);
  std::u16string raw = u"RAW";
  PRINTER_DEFAULTSW defaults{raw.data(),
                             app_devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(app_devmode.data()),
                             PRINTER_ACCESS_USE};
  if (!OpenPrinterW(j.name.data(), &j.printer, &defaults)) return nullptr;
  const auto di = driver_info(j.printer);
  const auto pi = di.empty() ? di : printer_info(j.printer, 2);
  if (di.empty() || pi.empty()) {
    const DWORD e = GetLastError();
    close_printer_side(j);
    SetLastError(e ? e : ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  const auto* d2 = reinterpret_cast<const DRIVER_INFO_2W*>(di.data());
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(pi.data());
  j.driver_path = std::u16string(wview(d2->pDriverPath));
  j.ui_path = std::u16string(wview(d2->pConfigFile));
  j.port = std::u16string(wview(p2->pPortName));
  std::u16string driver_name(wview(d2->pName));
  // The user-interface DLL answers the document events when it has them. A
  // DLL the driver names that cannot be loaded makes no DC: the job would
  // print without what its events add.
  if (!j.ui_path.empty()) {
    j.ui_module = LoadLibraryW(j.ui_path.c_str());
    if (!j.ui_module) {
      const DWORD e = GetLastError();
      close_printer_side(j);
      SetLastError(e ? e : ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    j.document_event =
        reinterpret_cast<PFN_DrvDocumentEvent>(loader::exported_entry(j.ui_module, "DrvDocumentEvent"));
  }
  const HDC handle = add_dc(dc);
  dc->handle = handle;
  auto fail = [&](DWORD error) -> HDC {
    close_printer_side(j);
    remove_object(handle);
    SetLastError(error);
    return nullptr;
  };

  // CREATEDCPRE: the driver may answer a DEVMODE of its own for the DC.
  DOCEVENT_CREATEDCPRE pre{driver_name.data(), j.name.data(),
                           app_devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(app_devmode.data()),
                           info ? TRUE : FALSE};
  DEVMODEW* driver_dm = nullptr;
  // The event runs before the DC exists for the application: no DC yet.
  dc->handle = nullptr;
  DWORD why = NO_ERROR;
  const int pre_result =
      refused_event(*dc, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof driver_dm, &driver_dm, why);
  dc->handle = handle;
  if (pre_result == DOCUMENTEVENT_FAILURE) return fail(why);
  if (driver_dm) j.devmode = devmode_bytes(driver_dm);
  else if (!app_devmode.empty()) j.devmode = app_devmode;
  else j.devmode = devmode_bytes(p2->pDevMode);
  auto post = [&] { event(*dc, DOCUMENTEVENT_CREATEDCPOST, sizeof driver_dm, &driver_dm, 0, nullptr); };

  // The graphics DLL's device. A failure after CREATEDCPRE still lets the
  // UI DLL free what it made: CREATEDCPOST, then DELETEDC.
  j.driver = Driver::load(j.driver_path);
  if (j.driver) {
    j.device = Device::enable(j.driver, j.devmode, j.port, j.name, j.printer);
    if (j.device && !j.device->enable_surface()) {
      // The PDEV's disabling must not replace why the surface failed.
      const DWORD e = GetLastError();
      j.device.reset();
      SetLastError(e);
    }
  }
  if (!j.device) {
    const DWORD e = GetLastError();
    post();
    event(*dc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    return fail(e ? e : ERROR_BAD_DRIVER_LEVEL);
  }
  dc->target = make_device_target(*j.device);
  post();
  return handle;
}

void delete_printer_dc(Dc& dc) {
  if (!dc.job) return;
  if (dc.job->in_doc && dc.kind == DcKind::kPrinter) AbortDoc(dc.handle);
  event(dc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
  dc.target.reset();
  close_printer_side(*dc.job);
}

}  // namespace vplat::gdi

using namespace vplat::gdi;

extern "C" {

int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  VPLAT_FAIL_POINT("StartDocW", ERROR_PRINT_CANCELLED, SP_ERROR);
  auto dc = printer_dc(hdc);
  if (!dc) return SP_ERROR;
  PrinterJob& j = *dc->job;
  if (j.in_doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  const DOCINFOW* di = lpdi;
  DWORD why = NO_ERROR;
  if (refused_event(*dc, DOCUMENTEVENT_STARTDOC, sizeof di, &di, 0, nullptr, why) == DOCUMENTEVENT_FAILURE) {
    SetLastError(why);
    return SP_ERROR;
  }
  j.doc_name = lpdi ? std::u16string(vplat::wview(lpdi->lpszDocName)) : std::u16string();
  std::u16string output = lpdi ? std::u16string(vplat::wview(lpdi->lpszOutput)) : std::u16string();
  std::u16string raw = u"RAW";
  DOC_INFO_1W doc{j.doc_name.data(), output.empty() ? nullptr : output.data(), raw.data()};
  const DWORD job = StartDocPrinterW(j.printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!job) return SP_ERROR;
  auto start = fn<PFN_DrvStartDoc>(*dc, INDEX_DrvStartDoc);
  std::u16string name = j.doc_name;
  if (start && !start(surface_of(*dc), name.data(), job)) {
    const DWORD e = GetLastError();
    AbortPrinter(j.printer);
    SetLastError(e);
    return SP_ERROR;
  }
  j.in_doc = true;
  j.job = job;
  LONG job_id = static_cast<LONG>(job);
  if (refused_event(*dc, DOCUMENTEVENT_STARTDOCPOST, sizeof job_id, &job_id, 0, nullptr, why) ==
      DOCUMENTEVENT_FAILURE) {
    AbortDoc(hdc);
    SetLastError(why);
    return SP_ERROR;
  }
  return static_cast<int>(job);
}

int WINAPI StartPage(HDC hdc) {
  VPLAT_FAIL_POINT("StartPage", ERROR_PRINT_CANCELLED, SP_ERROR);
  auto dc = printer_dc(hdc);
  if (!dc) return SP_ERROR;
  PrinterJob& j = *dc->job;
  if (!j.in_doc || j.in_page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  DWORD why = NO_ERROR;
  if (refused_event(*dc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr, why) == DOCUMENTEVENT_FAILURE) {
    SetLastError(why);
    return SP_ERROR;
  }
  if (!StartPagePrinter(j.printer)) return SP_ERROR;
  auto start = fn<PFN_DrvStartPage>(*dc, INDEX_DrvStartPage);
  if (start && !start(surface_of(*dc))) {
    EndPagePrinter(j.printer);
    return SP_ERROR;
  }
  j.in_page = true;
  return 1;
}

int WINAPI EndPage(HDC hdc) {
  VPLAT_FAIL_POINT("EndPage", ERROR_PRINT_CANCELLED, SP_ERROR);
  auto dc = printer_dc(hdc);
  if (!dc) return SP_ERROR;
  PrinterJob& j = *dc->job;
  if (!j.in_page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The UI DLL draws its page overlays in this event, on the open page.
  DWORD why = NO_ERROR;
  if (refused_event(*dc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr, why) == DOCUMENTEVENT_FAILURE) {
    SetLastError(why);
    return SP_ERROR;
  }
  auto send = fn<PFN_DrvSendPage>(*dc, INDEX_DrvSendPage);
  const bool sent = !send || send(surface_of(*dc));
  const DWORD send_error = GetLastError();
  j.in_page = false;
  EndPagePrinter(j.printer);
  if (!sent) {
    SetLastError(send_error);
    return SP_ERROR;
  }
  if (j.abort_proc && !j.abort_proc(hdc, 0)) {
    AbortDoc(hdc);
    SetLastError(ERROR_PRINT_CANCELLED);
    return SP_ERROR;
  }
  return 1;
}

int WINAPI EndDoc(HDC hdc) {
  VPLAT_FAIL_POINT("EndDoc", ERROR_PRINT_CANCELLED, SP_ERROR);
  auto dc = printer_dc(hdc);
  if (!dc) return SP_ERROR;
  PrinterJob& j = *dc->job;
  if (!j.in_doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The first step that fails says why the document failed; the steps
  // after it do not overwrite its error.
  bool failed = false;
  DWORD why = NO_ERROR;
  auto step = [&](bool ok, DWORD error) {
    if (ok || failed) return;
    failed = true;
    why = error;
  };
  auto end_page = [&] {
    const bool done = EndPage(hdc) > 0;
    step(done, GetLastError());
  };
  if (j.in_page) end_page();
  if (!j.in_doc) return SP_ERROR;  // the page's end aborted the document
  // A failed ENDDOC event fails the call, but the document still ends and
  // is not left open.
  DWORD refused = NO_ERROR;
  const int ended = refused_event(*dc, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr, refused);
  step(ended != DOCUMENTEVENT_FAILURE, refused);
  if (j.in_page) end_page();
  if (auto end = fn<PFN_DrvEndDoc>(*dc, INDEX_DrvEndDoc)) {
    const BOOL done = end(surface_of(*dc), 0);
    step(done, GetLastError());
  }
  // A document that failed is thrown away as an aborted one is: what the
  // driver wrote may stop anywhere, and no printer is to read it as a job.
  if (!failed) {
    const BOOL done = EndDocPrinter(j.printer);
    step(done, GetLastError());
  }
  if (failed) AbortPrinter(j.printer);
  j.in_doc = false;
  j.job = 0;
  event(*dc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
  if (failed) SetLastError(why);
  return failed ? SP_ERROR : 1;
}

int WINAPI AbortDoc(HDC hdc) {
  VPLAT_FAIL_POINT("AbortDoc", ERROR_INVALID_HANDLE, SP_ERROR);
  auto dc = printer_dc(hdc);
  if (!dc) return SP_ERROR;
  PrinterJob& j = *dc->job;
  if (!j.in_doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  event(*dc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
  if (auto end = fn<PFN_DrvEndDoc>(*dc, INDEX_DrvEndDoc)) end(surface_of(*dc), ED_ABORTDOC);
  AbortPrinter(j.printer);
  j.in_doc = false;
  j.in_page = false;
  j.job = 0;
  return 1;
}

int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc) {
  VPLAT_FAIL_POINT("SetAbortProc", ERROR_INVALID_HANDLE, SP_ERROR);
  auto dc = printer_dc(hdc);
  if (!dc) return SP_ERROR;
  dc->job->abort_proc = proc;
  return 1;
}

HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
  VPLAT_FAIL_POINT("ResetDCW", ERROR_INVALID_HANDLE, nullptr);
  auto dc = dc_for(hdc);
  if (!dc || !dc->job) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  PrinterJob& j = *dc->job;
  // A device changes between pages only.
  if (j.in_page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::uint8_t> asked = lpdm ? devmode_bytes(lpdm) : j.devmode;
  DEVMODEW* in_dm = asked.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(asked.data());
  DEVMODEW* driver_dm = nullptr;
  if (event(*dc, DOCUMENTEVENT_RESETDCPRE, sizeof in_dm, &in_dm, sizeof driver_dm, &driver_dm) ==
      DOCUMENTEVENT_FAILURE)
    return nullptr;
  std::vector<std::uint8_t> devmode = driver_dm ? devmode_bytes(driver_dm) : asked;
  auto fresh = Device::enable(j.driver, devmode, j.port, j.name, j.printer);
  const bool ok = fresh && fresh->take_over(*j.device) && fresh->enable_surface();
  if (!ok) {
    const DWORD e = GetLastError();
    fresh.reset();
    event(*dc, DOCUMENTEVENT_RESETDCPOST, sizeof driver_dm, &driver_dm, 0, nullptr);
    SetLastError(e ? e : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::unique_ptr<Device> old = std::move(j.device);
  j.device = std::move(fresh);
  j.devmode = std::move(devmode);
  dc->target = make_device_target(*j.device);
  // Inside a document the new device is told of it: it continues the job
  // the old one handed over.
  bool continued = true;
  DWORD start_error = ERROR_SUCCESS;
  if (j.in_doc)
    if (auto start = fn<PFN_DrvStartDoc>(*dc, INDEX_DrvStartDoc)) {
      std::u16string name = j.doc_name;
      continued = start(surface_of(*dc), name.data(), j.job) != FALSE;
      if (!continued) start_error = GetLastError();
    }
  // The UI DLL hands the job to the new device here; the old one goes after.
  event(*dc, DOCUMENTEVENT_RESETDCPOST, sizeof driver_dm, &driver_dm, 0, nullptr);
  old.reset();
  if (!continued) {
    // The job now lives in a device that refused it: it cannot go on.
    AbortDoc(hdc);
    SetLastError(start_error ? start_error : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return hdc;
}

int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  VPLAT_FAIL_POINT("ExtEscape", ERROR_INVALID_HANDLE, -1);
  auto dc = dc_for(hdc);
  if (!dc) return -1;
  if (cjInput < 0 || cjOutput < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!dc->job || !dc->job->device) return 0;  // no driver: nothing is supported
  DOCEVENT_ESCAPE esc{iEscape, cjInput, const_cast<char*>(lpInData)};
  event(*dc, DOCUMENTEVENT_ESCAPE, sizeof esc, &esc, 0, nullptr);
  auto escape = fn<PFN_DrvEscape>(*dc, INDEX_DrvEscape);
  if (!escape) return 0;
  return static_cast<int>(escape(surface_of(*dc), static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput),
                                 const_cast<char*>(lpInData), static_cast<ULONG>(cjOutput), lpOutData));
}

int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
  VPLAT_FAIL_POINT("Escape", ERROR_INVALID_HANDLE, SP_ERROR);
  switch (iEscape) {
    case NEWFRAME: {
      const int r = EndPage(hdc);
      return r > 0 ? StartPage(hdc) : r;
    }
    case STARTDOC: {
      const std::u16string name = pvIn ? vplat::ansi_to_utf16(std::string_view(pvIn, cjIn > 0 ? static_cast<std::size_t>(cjIn) : std::strlen(pvIn)))
                                       : std::u16string();
      DOCINFOW di{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
      return StartDocW(hdc, &di);
    }
    case ENDDOC: return EndDoc(hdc);
    case ABORTDOC: return AbortDoc(hdc);
    case SETABORTPROC: return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<char*>(pvIn)));
    case QUERYESCSUPPORT:
      if (pvIn && cjIn >= 2) {
        const int asked = static_cast<unsigned char>(pvIn[0]) | (static_cast<unsigned char>(pvIn[1]) << 8);
        if (asked == NEWFRAME || asked == STARTDOC || asked == ENDDOC || asked == ABORTDOC || asked == SETABORTPROC ||
            asked == QUERYESCSUPPORT)
          return 1;
      }
      return ExtEscape(hdc, iEscape, cjIn, pvIn, 0, static_cast<LPSTR>(pvOut));
    default:
      return ExtEscape(hdc, iEscape, cjIn, pvIn, 0, static_cast<LPSTR>(pvOut));
  }
}

}  // extern "C"
