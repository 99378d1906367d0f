// A user-interface DLL for printing through vorlgfx before vorlui exists:
// it answers the document events as the driver's UI DLL does as far as
// vorlgfx takes it. At CREATEDCPRE it hands GDI the driver's DEVMODE (the
// model's defaults with the application's DEVMODE merged in); at the
// document and page events it sends vorlgfx the private escapes the UI DLL
// sends, in its order: the job-start mark and the settings at STARTDOC, the
// bracketed hand-over of settings, record, texts and job-mode state at
// STARTDOCPOST and RESETDCPOST (with the PJL header table when the settings
// ask the UI to build the headers), the page set-up at STARTPAGE, and the
// overlay questions at ENDPAGE and ENDDOC. It draws no overlay itself: the
// overlay brackets it opens are empty.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/jobheader/pjl_header.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_view.h"
#include "private_escapes.h"
#include "vorldata/setting_ids.h"
#include "vplat/bytes.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi.h"
#include "vplat/windows.h"

namespace {

using vorlgfx::PrivateEscapeCode;

constexpr std::size_t kBlockBytes = vorl::kSettingsBlockSize;
constexpr std::size_t kDevmodeBytes = vorl::kDriverDevmodeSize;
constexpr std::size_t kRecordBytes = vorl::kPrinterDataRecordSize;
constexpr std::uint32_t kFeatureLetterRegion = 0x400000;
// The page set-up record when no paper or margin entry applies.
constexpr std::uint16_t kNoModelPaper = 256;
constexpr std::uint16_t kNoMargin = 46;

std::size_t DevmodeSize(const DEVMODEW* dm) {
  return dm && dm->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD)
             ? static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra
             : 0;
}

// The driver's DEVMODE for a DC, in a malloc block; null when the model
// cannot be read.
DEVMODEW* DriverDevmode(HANDLE printer, const DEVMODEW* app) {
  ModelContext* context = OpenModelDatabase(printer);
  if (!context) return nullptr;
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, kBlockBytes));
  auto* record = static_cast<std::uint8_t*>(std::calloc(1, kRecordBytes));
  WCHAR name[CCHDEVICENAME] = {};
  if (app) std::memcpy(name, app->dmDeviceName, sizeof app->dmDeviceName - sizeof(WCHAR));
  bool ok = block && record && UpgradePrinterData(printer, record, context) &&
            BuildDefaultSettings(context, block, record, name);
  if (ok && app) ok = MergeDevmodeSettings(context, block, app, DevmodeSize(app), record, printer, 2) != 0;
  CloseModelDatabase(context);
  std::free(record);
  if (!ok) {
    std::free(block);
    return nullptr;
  }
  // The DEVMODE is the first part of the block.
  return reinterpret_cast<DEVMODEW*>(std::realloc(block, kDevmodeBytes));
}

// What the UI keeps of a DC's job between its events.
struct JobRecord {
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kBlockBytes);
  std::uint8_t job_mode[vorlgfx::kJobModeBytes] = {};
  std::uint32_t fax = 0;
  std::u16string document;
};

std::mutex& RecordsLock() {
  static std::mutex m;
  return m;
}
std::map<HDC, JobRecord>& Records() {
  static std::map<HDC, JobRecord> r;
  return r;
}

int Escape(HDC dc, PrivateEscapeCode code, const void* in, std::size_t in_bytes, void* out = nullptr,
           std::size_t out_bytes = 0) {
  return ExtEscape(dc, static_cast<int>(vorlgfx::to_u32(code)), static_cast<int>(in_bytes),
                   static_cast<LPCSTR>(in), static_cast<int>(out_bytes), static_cast<LPSTR>(out));
}

bool SendU32(HDC dc, PrivateEscapeCode code, std::uint32_t v, void* out = nullptr, std::size_t out_bytes = 0) {
  std::uint8_t in[4];
  vbytes::store_u32(in, v);
  return Escape(dc, code, in, sizeof in, out, out_bytes) > 0;
}

bool SendU16(HDC dc, PrivateEscapeCode code, std::uint16_t v) {
  std::uint8_t in[2];
  vbytes::store_u16(in, v);
  return Escape(dc, code, in, sizeof in) > 0;
}

void PutText(std::vector<std::uint8_t>& block, std::size_t offset, std::size_t bytes, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size() && 2 * i + 2 < bytes; ++i) vbytes::store_u16(&block[offset + 2 * i], text[i]);
}

std::u16string Name(BOOL(WINAPI* read)(LPWSTR, LPDWORD)) {
  WCHAR text[128] = {};
  DWORD size = 128;
  return read(text, &size) ? std::u16string(text) : std::u16string();
}

// The job's texts: the user, the owner as user and host, the document, the
// date and the time.
std::vector<std::uint8_t> AnnotationBlock(const JobRecord& job) {
  std::vector<std::uint8_t> block(vorlgfx::kAnnotationBlockBytes, 0);
  const std::u16string user = Name(GetUserNameW);
  PutText(block, vorlgfx::kAnnotationUser, vorlgfx::kAnnotationUserBytes, user);
  PutText(block, vorlgfx::kAnnotationOwner, vorlgfx::kAnnotationOwnerBytes, user + u"\\" + Name(GetComputerNameW));
  PutText(block, vorlgfx::kAnnotationDocument, vorlgfx::kAnnotationDocumentBytes, job.document);
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char date[16], time[8];
  std::snprintf(date, sizeof date, "%04u/%02u/%02u", t.wYear % 10000u, t.wMonth % 100u, t.wDay % 100u);
  std::snprintf(time, sizeof time, "%02u:%02u", t.wHour % 100u, t.wMinute % 100u);
  PutText(block, vorlgfx::kAnnotationDate, vorlgfx::kAnnotationDateBytes, std::u16string(date, date + std::strlen(date)));
  PutText(block, vorlgfx::kAnnotationTime, vorlgfx::kAnnotationTimeBytes, std::u16string(time, time + std::strlen(time)));
  return block;
}

// One PJL job header for the job, as a header table of one entry.
std::vector<std::uint8_t> HeaderTable(ModelContext* context, JobRecord& job, std::uint8_t* record, HANDLE printer) {
  const int max = GetPjlHeaderMaxSize(context->model, context->base);
  if (max <= 0) return {};
  PjlJobInfo info;
  info.settings = SettingsView::OfBlock(job.block.data(), record);
  info.document_name = job.document.c_str();
  info.printer = printer;
  std::vector<char> header(static_cast<std::size_t>(max));
  const int n = BuildPjlJobHeader(context->model, context->base, &info, header.data(), header.size());
  if (n < 0) return {};
  const std::uint32_t stride = static_cast<std::uint32_t>(max) + 4;
  vbytes::ByteWriter w;
  w.u32(1).u32(stride).u32(vorlgfx::kPjlHeaderTableHead).u32(vorlgfx::kPjlHeaderTableHead + stride);
  w.u32(static_cast<std::uint32_t>(n)).bytes(header.data(), static_cast<std::size_t>(n));
  w.zeros(stride - 4 - static_cast<std::size_t>(n));
  w.u32(info.placeholder_offset);
  return w.take();
}

int OnStartDoc(HDC dc, const DOCINFOW* di) {
  std::lock_guard g(RecordsLock());
  JobRecord& job = Records()[dc];
  job.document = di && di->lpszDocName ? std::u16string(di->lpszDocName).substr(0, 260) : std::u16string();
  std::uint8_t fax[4] = {};
  const bool ok = SendU32(dc, PrivateEscapeCode::JobActive, 1) &&
                  Escape(dc, PrivateEscapeCode::ReadSettings, nullptr, 0, job.block.data(), kBlockBytes) > 0 &&
                  Escape(dc, PrivateEscapeCode::ReadJobMode, nullptr, 0, job.job_mode, sizeof job.job_mode) > 0 &&
                  Escape(dc, PrivateEscapeCode::FaxModel, nullptr, 0, fax, sizeof fax) > 0 &&
                  Escape(dc, PrivateEscapeCode::WriteSettings, job.block.data(), kBlockBytes) > 0;
  job.fax = vbytes::load_u32(fax);
  return ok ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
}

// The hand-over at STARTDOCPOST and RESETDCPOST.
int HandOver(HDC dc, HANDLE printer) {
  std::lock_guard g(RecordsLock());
  JobRecord& job = Records()[dc];
  if (Escape(dc, PrivateEscapeCode::ReadSettings, nullptr, 0, job.block.data(), kBlockBytes) <= 0)
    return DOCUMENTEVENT_FAILURE;
  ModelContext* context = OpenModelDatabase(printer);
  if (!context) return DOCUMENTEVENT_FAILURE;
  std::vector<std::uint8_t> record(kRecordBytes);
  bool ok = UpgradePrinterData(printer, record.data(), context);
  std::uint8_t warn[4] = {};
  std::vector<std::uint8_t> name(vorlgfx::kDocumentNameEscapeBytes, 0);
  PutText(name, 0, name.size(), job.document);
  const std::vector<std::uint8_t> annotations = AnnotationBlock(job);
  const int region = GetCountryPaperRegion(HasModelFeature(context->model, kFeatureLetterRegion));
  ok = ok && Escape(dc, PrivateEscapeCode::CopyFileQuestion, nullptr, 0, warn, sizeof warn) > 0 &&
       SendU16(dc, PrivateEscapeCode::TransferLock, 0) &&
       SendU16(dc, PrivateEscapeCode::PaperRegion, static_cast<std::uint16_t>(region)) &&
       Escape(dc, PrivateEscapeCode::DocumentName, name.data(), name.size()) > 0 &&
       Escape(dc, PrivateEscapeCode::WriteSettings, job.block.data(), kBlockBytes) > 0 &&
       Escape(dc, PrivateEscapeCode::WritePrinterRecord, record.data(), kRecordBytes) > 0 &&
       Escape(dc, PrivateEscapeCode::WriteAnnotations, annotations.data(), annotations.size()) > 0 &&
       Escape(dc, PrivateEscapeCode::WriteJobMode, job.job_mode, sizeof job.job_mode) > 0;
  if (ok && job.fax) ok = Escape(dc, PrivateEscapeCode::FaxSendList, nullptr, 0) > 0;
  const SettingsView settings = SettingsView::OfBlock(job.block.data(), record.data());
  if (ok && settings.Int(vorl::DDMID::UiBuildsPjlHeaders).value_or(0) != 0) {
    const std::vector<std::uint8_t> table = HeaderTable(context, job, record.data(), printer);
    ok = !table.empty() && Escape(dc, PrivateEscapeCode::PjlHeaderTable, table.data(), table.size()) > 0;
  }
  CloseModelDatabase(context);
  ok = ok && SendU16(dc, PrivateEscapeCode::TransferLock, 1);
  return ok ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
}

int OnStartPage(HDC dc) {
  std::uint8_t setup[vorlgfx::kPageSetupBytes];
  vbytes::ByteWriter(setup).u16(kNoModelPaper).u16(kNoMargin).u16(kNoMargin).u16(kNoMargin).u16(kNoMargin);
  return Escape(dc, PrivateEscapeCode::PageSetup, setup, sizeof setup) > 0 ? DOCUMENTEVENT_SUCCESS
                                                                            : DOCUMENTEVENT_FAILURE;
}

// Which overlays are due; their brackets are opened and closed empty.
int Overlays(HDC dc, std::uint32_t at_document_end) {
  std::uint8_t frame[vorlgfx::kPageFrameBytes] = {};
  if (!SendU32(dc, PrivateEscapeCode::PageFrame, at_document_end, frame, sizeof frame)) return DOCUMENTEVENT_SUCCESS;
  const bool watermark = vbytes::load_u32(frame + vorlgfx::kPageFrameSheetDue) != 0 ||
                         vbytes::load_u32(frame + vorlgfx::kPageFramePageDue) != 0;
  const bool annotation = vbytes::load_u32(frame + vorlgfx::kPageFrameAnnotationDue) != 0;
  std::uint8_t before[4];
  bool ok = true;
  if (watermark)
    ok = SendU32(dc, PrivateEscapeCode::WatermarkPass, 1, before, sizeof before) &&
         SendU32(dc, PrivateEscapeCode::WatermarkPass, 0, before, sizeof before);
  if (ok && annotation) {
    std::vector<std::uint8_t> block(vorlgfx::kAnnotationBlockBytes);
    ok = Escape(dc, PrivateEscapeCode::ReadAnnotations, nullptr, 0, block.data(), block.size()) > 0 &&
         SendU32(dc, PrivateEscapeCode::AnnotationPass, 1, before, sizeof before) &&
         SendU32(dc, PrivateEscapeCode::AnnotationPass, 0, before, sizeof before);
  }
  return ok ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    InitModulePaths(module, nullptr);
    LoadDataAccessLibrary(module);
  } else if (reason == DLL_PROCESS_DETACH) {
    UnloadDataAccessLibrary();
    ResetModulePaths();
  }
  return TRUE;
}
VPLAT_DLL_ENTRY(DllMain)

// The driver's default DEVMODE, as the spooler asks for it (the only mode
// the stand-in answers); the print runner starts from it to carry driver
// settings in a job's DEVMODE.
VPLAT_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                           DWORD fMode) {
  if (!pPrinterName || !pcbNeeded || fMode != CDM_DRIVER_DEFAULT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  constexpr LONG kSize = static_cast<LONG>(kDevmodeBytes);
  if (!pdmOut || *pcbNeeded < kSize) {
    *pcbNeeded = kSize;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  HANDLE printer = nullptr;
  if (!OpenPrinterW(pPrinterName, &printer, nullptr)) return FALSE;
  DEVMODEW* dm = DriverDevmode(printer, nullptr);
  ClosePrinter(printer);
  if (!dm) return FALSE;
  std::memcpy(pdmOut, dm, kDevmodeBytes);
  std::free(dm);
  *pcbNeeded = kSize;
  return TRUE;
}

VPLAT_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(pvIn);
      if (!pre || !pvOut || cbOut < sizeof(DEVMODEW*)) return DOCUMENTEVENT_FAILURE;
      DEVMODEW* dm = DriverDevmode(hPrinter, pre->pdm);
      if (!dm) return DOCUMENTEVENT_FAILURE;
      *static_cast<DEVMODEW**>(pvOut) = dm;
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_CREATEDCPOST:
      if (pvIn) std::free(*static_cast<DEVMODEW**>(pvIn));
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC:
      return OnStartDoc(hdc, pvIn ? *static_cast<const DOCINFOW* const*>(pvIn) : nullptr);
    case DOCUMENTEVENT_STARTDOCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
      return HandOver(hdc, hPrinter);
    case DOCUMENTEVENT_STARTPAGE:
      return OnStartPage(hdc);
    case DOCUMENTEVENT_ENDPAGE:
      return Overlays(hdc, 0);
    case DOCUMENTEVENT_ENDDOC:
      return Overlays(hdc, 1);
    case DOCUMENTEVENT_DELETEDC: {
      std::lock_guard g(RecordsLock());
      Records().erase(hdc);
      return DOCUMENTEVENT_SUCCESS;
    }
    default:
      return DOCUMENTEVENT_SUCCESS;
  }
}
