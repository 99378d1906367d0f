// How a document starts, holds the host's output and flushes it.
#include "document/document_info.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "document/core_ps_proxy.h"
#include "plugin/oem_pdev.h"
#include "plugin/rendering_system.h"
#include "pscommon/jobcontrol/jcl_context.h"
#include "pscommon/log/log.h"
#include "pscommon/module/memory.h"
#include "pscommon/module/module.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/pshost/plugin_ids.h"

namespace tamsrend {
namespace {

// Opens a document on a PDEV, holds the host's output in memory until the job header can precede
// it, and sends both to the spooler. StartDocument fills the job information and makes the
// functions; WriteDocumentOutput then appends to the document's buffer until it grows past
// kFlushAbove, finds no room, or the document ends. Flush sends the start, stream and header
// events and writes what was held. The shared state is the OemPdev's DocumentInfo: `direct` means
// output bypasses the buffer, `refused` that later writes fail. Flush sets `direct` first, so its
// work is done once per document.
constexpr const char* kContext = "DocumentInfo";
constexpr DWORD kOptionAnswerBytes = 256;
constexpr DWORD kDisplayNameBytes = 512;
constexpr std::size_t kOutputBinBytes = 256;
constexpr std::size_t kDocumentNameBytes = 520;

// The option the host answers for `feature` (a request of the keyword and
// two NULs), or empty.
std::string_view AskOption(IPrintCorePS2* core, PDEVOBJ pdevobj, std::string_view feature,
                           std::array<char, kOptionAnswerBytes>& answer) {
  if (!core) return {};
  // Zero-filled, so the copied keyword is followed by the two NULs the request counts: "OutputBin"
  // is sent as 9 + 2 = 11 bytes. A keyword may have at most 62 characters.
  std::array<char, 64> request{};
  std::memcpy(request.data(), feature.data(), feature.size());
  DWORD needed = 0;
  answer.fill('\0');
  // One byte less than the buffer is offered, so the last of the 256 stays NUL and ends whatever
  // the host writes.
  if (FAILED(core->GetOptions(pdevobj, 0, request.data(), static_cast<DWORD>(feature.size() + 2), answer.data(),
                              static_cast<DWORD>(answer.size() - 1), &needed)))
    return {};
  const std::string_view name(answer.data(), strnlen(answer.data(), answer.size()));
  // The answer reads keyword, NUL, option. One for another keyword is no answer, and the second
  // test keeps the option's start inside the buffer. The view returned points into `answer`, which
  // must outlive it.
  if (name != feature || name.size() + 1 >= answer.size()) return {};
  const char* option = answer.data() + name.size() + 1;
  return {option, strnlen(option, answer.size() - name.size() - 1)};
}

void ReadPagesPerSheet(PluginRenderingSystem& object, PDEVOBJ pdevobj, pscommon::JobInfo& job) {
  std::array<char, kOptionAnswerBytes> answer{};
  const std::string_view option = AskOption(object.Core(), pdevobj, "%PagePerSheet", answer);
  if (option.empty()) return;
  // "Booklet" counts as two pages per sheet, or one on a raw-only printer; other options are read
  // as a number, "4" giving 4. With no answer the item keeps its value.
  const WORD pages = option == "Booklet" ? (pscommon::IsRawOnlyPrinter(pdevobj->hPrinter) ? 1 : 2)
                                         : static_cast<WORD>(std::atoi(std::string(option).c_str()));
  (void)job.SetWord(pscommon::JobItem::PagesPerSheet, pages);
}

void ReadOutputBin(PluginRenderingSystem& object, PDEVOBJ pdevobj, pscommon::JobInfo& job) {
  std::array<char, kOptionAnswerBytes> answer{};
  const std::string option(AskOption(object.Core(), pdevobj, "OutputBin", answer));
  if (option.empty()) return;
  // 512 bytes are offered, 256 characters; the 257th element is left for the terminator.
  std::array<WCHAR, kDisplayNameBytes / 2 + 1> name{};
  DWORD type = 0;
  DWORD needed = 0;
  if (FAILED(object.Core()->GetOptionAttribute(pdevobj, 0, "OutputBin", option.c_str(), "DisplayName", &type,
                                               reinterpret_cast<PBYTE>(name.data()), kDisplayNameBytes, &needed)))
    return;
  name.back() = 0;
  std::string text;
  // A name of 256 bytes or more is left out, not cut.
  if (pscommon::WideToAnsiString(name.data(), text) && text.size() < kOutputBinBytes)
    (void)job.SetString(pscommon::JobItem::OutputBinName, text);
}

DocumentInfo* MakeDocument() {
  void* block = pscommon::AllocMemory(sizeof(DocumentInfo));
  return block ? new (block) DocumentInfo() : nullptr;
}

}  // namespace

// The container owns both functions and deletes them with itself, so the two pointers are only
// cleared here.
void DropFunctions(OemPdev& pdev) {
  if (pdev.container) pdev.container->Release();
  pdev.container = nullptr;
  pdev.jcl = nullptr;
  pdev.properties = nullptr;
}

bool EnsureCoreInterface(PluginRenderingSystem& object) {
  if (object.Core()) return true;
  IUnknown* driver = object.DriverInterface();
  IPrintCorePS2* host = nullptr;
  if (!driver || FAILED(driver->QueryInterface(IID_IPrintCorePS2, reinterpret_cast<void**>(&host))) || !host)
    return false;
  const PDEVOBJ pdevobj = object.CurrentPdev();
  auto* proxy = new CorePsProxy(host, pdevobj ? pdevobj->hPrinter : nullptr);
  // The proxy took its own reference; this gives back the one from QueryInterface, also when no
  // proxy was made.
  host->Release();
  // Without the proxy, or without the printer's keyword prefix, the
  // plug-in's keywords would not reach the host's features unseen.
  if (!proxy) return false;
  if (!proxy->PrefixKnown()) {
    proxy->Release();
    return false;
  }
  object.SetCore(proxy);
  return true;
}

bool StartDocument(PluginRenderingSystem& object, PDEVOBJ pdevobj, const WCHAR* document_name, DWORD job_id) {
  object.SetCurrentPdev(pdevobj);
  OemPdev* pdev = OemPdevOf(pdevobj);
  if (!pdev) return false;
  const pscommon::PrinterDataStore store(pdevobj->hPrinter);
  const bool features_off = store.IsPSFeatureDisabled(0);
  const bool named = document_name && job_id != 0;
  if (named) {
    if (!pdev->document) {
      pdev->document = MakeDocument();
      // Without the room of its job information the document would take the
      // UI plug-in's (its user, its PIN) as none.
      if (!pdev->document || !pdev->document->job.Valid()) {
        PS_LOG(Error, kContext, "Cannot create the DocumentInfo.");
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
      }
      pdev->document->direct = features_off;
    }
    pscommon::JobInfo& job = pdev->document->job;
    ReadPagesPerSheet(object, pdevobj, job);
    // A name already in the job information wins over the host's.
    if (job.GetString(pscommon::JobItem::DocumentName).empty()) (void)job.SetWideString(pscommon::JobItem::DocumentName, document_name);
    (void)job.ReadSpoolerValues(pdevobj->hPrinter, job_id);
    if (features_off) {
      // No job information comes from the UI plug-in in this mode.
      // A value that cannot be read would go out as its default.
      if (!job.ReadPrinterDataValues(store, pscommon::PrinterDataSource::PrinterData)) {
        PS_LOG(Error, kContext, "The printer's values cannot be read: the job is not printed.");
        return false;
      }
      const std::size_t size = pdevobj->pPublicDM
                                   ? std::size_t{pdevobj->pPublicDM->dmSize} + pdevobj->pPublicDM->dmDriverExtra
                                   : 0;
      pscommon::SetJclOwnerStrings(job, store, {reinterpret_cast<std::uint8_t*>(pdevobj->pPublicDM), size});
    }
    ReadOutputBin(object, pdevobj, job);
  }
  // The PDEV is used again after a finished document: the old functions go, so that new ones are
  // made below, and a refusal is not carried over. The job information just read stays.
  if (pdev->document && pdev->document->ended) {
    DropFunctions(*pdev);
    pdev->document->ended = false;
    pdev->document->refused = false;
    pdev->document->refusal = ERROR_SUCCESS;
    // What the last document left is its own, never this one's.
    pdev->document->output.Clear();
    if (!features_off) pdev->document->direct = false;
  }
  if (!pdev->container) {
    FunctionPair pair;
    FunctionContainer* container = nullptr;
    // A failed CreateContainer has already deleted the pair, so nothing is left to free here.
    if (FAILED(CreateRenderingFunctions(object.System(), &pair)) ||
        FAILED(CreateContainer(object.System(), &pair, &container))) {
      PS_LOG(Error, kContext, "cannot create the Function, StartDoc failed.\n");
      return false;
    }
    pdev->container = container;
    pdev->jcl = pair.jcl;
    pdev->properties = pair.properties;
  }
  // A direct document does not get its events from Flush, which returns at once for it, so its
  // start event is sent here; a buffered one gets it at its first flush.
  if (named && pdev->document->direct) {
    const StartDocArgs args{document_name, job_id};
    if (FAILED(pdev->container->Dispatch(RF_STARTDOC, &args, nullptr))) {
      PS_LOG(Error, kContext, "RF_STARTDOC event failed.\n");
      return false;
    }
  }
  return true;
}

bool Flush(PluginRenderingSystem& object, PDEVOBJ pdevobj) {
  OemPdev* pdev = OemPdevOf(pdevobj);
  if (!pdev || !pdev->document || pdev->document->direct) return true;
  DocumentInfo& document = *pdev->document;
  // Set before the events run: output arriving through WriteDocumentOutput meanwhile goes straight
  // to the spooler, ahead of the held bytes, and a nested Flush returns at once.
  document.direct = true;
  object.SetCurrentPdev(pdevobj);
  const pscommon::PrinterDataStore store(pdevobj->hPrinter);
  if (pdev->container && !store.IsPSFeatureDisabled(0)) {
    std::array<WCHAR, kDocumentNameBytes / 2> name{};
    std::u16string wide;
    const std::string ansi(document.job.GetString(pscommon::JobItem::DocumentName));
    // A name of 260 characters or more, or one that cannot be converted, goes out empty.
    if (pscommon::AnsiToWideString(ansi.c_str(), wide) && wide.size() < name.size())
      std::copy(wide.begin(), wide.end(), name.begin());
    const StartDocArgs args{name.data(), document.job.GetDword(pscommon::JobItem::JobId)};
    (void)pdev->container->Dispatch(RF_STARTDOC, &args, nullptr);
    (void)pdev->container->Dispatch(RF_BEGINSTREAM, nullptr, nullptr);
    (void)pdev->container->Dispatch(RF_JOBHEADER, nullptr, nullptr);
  }
  // Tested after the events, whose results are ignored, so a refusal set while they ran still
  // keeps the held output back.
  if (document.refused) {
    document.output.Clear();
    (void)::AbortPrinter(pdevobj->hPrinter);
    SetLastError(document.refusal);
    return false;
  }
  const auto held = document.output.Bytes();
  DWORD written = 0;
  const bool whole = held.empty() || (::WritePrinter(pdevobj->hPrinter, const_cast<std::uint8_t*>(held.data()),
                                                     static_cast<DWORD>(held.size()), &written) &&
                                      written == held.size());
  document.output.Clear();
  if (!whole) {
    // Read before the log call can change it. A short write may leave no code; ERROR_WRITE_FAULT
    // then stands in, so the refusal has a cause.
    const DWORD cause = GetLastError();
    PS_LOG(Error, kContext, "The held output cannot be written: the job is not printed.");
    document.refused = true;
    document.refusal = cause != ERROR_SUCCESS ? cause : ERROR_WRITE_FAULT;
    SetLastError(document.refusal);
  }
  return whole;
}

bool EndDocument(PluginRenderingSystem& object, PDEVOBJ pdevobj, bool aborted) {
  OemPdev* pdev = OemPdevOf(pdevobj);
  if (!pdev || !pdev->document || pdev->document->direct) return true;
  if (aborted) {
    pdev->document->output.Clear();
    return true;
  }
  return Flush(object, pdevobj);
}

HRESULT WriteDocumentOutput(PluginRenderingSystem& object, PDEVOBJ pdevobj, PVOID buffer, DWORD size,
                            PDWORD written) {
  if (!pdevobj || !buffer || size == 0) return S_OK;
  OemPdev* pdev = OemPdevOf(pdevobj);
  // Tested before `direct`, as a document refused in Flush is direct too and would otherwise reach
  // WritePrinter.
  if (pdev && pdev->document && pdev->document->refused) {
    SetLastError(pdev->document->refusal);
    return E_ACCESSDENIED;
  }
  // A document the host started without a name or a job has no state of
  // ours: its output goes straight through.
  if (!pdev || !pdev->document || pdev->document->direct) {
    if (::WritePrinter(pdevobj->hPrinter, buffer, size, written)) return S_OK;
    const DWORD error = GetLastError();
    // A failure without an error code is still a failure.
    if (error == 0) return E_FAIL;
    // A value with the top bit set is taken as an HRESULT and kept; a Win32 code is wrapped, 5
    // becoming 0x80070005.
    return static_cast<LONG>(error) < 0 ? static_cast<HRESULT>(error)
                                        : static_cast<HRESULT>((error & 0xFFFF) | 0x80070000u);
  }
  if (!pdev->document->output.Append(buffer, size)) {
    // No room to hold them: what is held goes out now, header first, and
    // these bytes straight after it, so that none is lost. The flush leaves
    // the document direct (or refused).
    (void)Flush(object, pdevobj);
    // Goes one level deep at most: the document is now direct or refused, and both cases return
    // before Append.
    return WriteDocumentOutput(object, pdevobj, buffer, size, written);
  }
  if (written) *written = size;
  // The limit is 4,190,208 bytes; exactly that many are still held.
  if (pdev->document->output.Used() > kFlushAbove && !Flush(object, pdevobj)) return E_ACCESSDENIED;
  return S_OK;
}

}  // namespace tamsrend
