// The plug-in object.
#include "plugin/rendering_system.h"

#include <array>
#include <cstring>
#include <string_view>

#include "functions/plugin_functions.h"
#include "plugin/hooks.h"
#include "plugin/oem_pdev.h"
#include "pscommon/devmode/config_overrides.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/log/log.h"
#include "pscommon/module/memory.h"
#include "pscommon/module/messages.h"
#include "pscommon/module/module.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "vplat/bytes.h"
#include "vplat/pshost/plugin_ids.h"
#include "vplat/user/window.h"

namespace tamsrend {
namespace {

// Serves the print host as its PostScript rendering plug-in and the rendering functions as their
// view of the running job. EnablePDEV builds an OemPdev holding the host's own DDI functions,
// Command turns the host's injection points into container events, ResetPDEV moves a document to a
// new PDEV, and DisablePDEV frees what is left. The calls that work on a PDEV leave it in
// current_, which the RenderingSystem methods at the end read, so current_ must be set before a
// function is initialised or dispatched to.
constexpr const char* kContext = "PluginRenderingSystem";
// The private part's signature and version as GetInfo answers them.
constexpr DWORD kSignature = 0x54574D51;  // "QMWT"
constexpr DWORD kVersion = 0x30343030;    // "0040"
constexpr DWORD kInterfaceVersion = 0x10000;
// Enough for a secure-print user name of 256 characters.
constexpr DWORD kUserNameChars = 257;

// True when the configuration enforces $JobType as exactly "Secure"; an entry that is present but
// not enforced gives false. EnablePDEV uses the answer to refuse a device that could not store the
// job.
bool IsSecureOnlyByConfiguration(HANDLE printer) {
  const pscommon::ConfigOverrides overrides(printer);
  // A configuration short of its entries may pin secure print.
  if (overrides.Incomplete()) return true;
  const pscommon::ConfigEntry* entry = overrides.Find("$JobType");
  // strnlen stops at the field's size, so a value that fills the field without a NUL is still read
  // within it.
  return entry && entry->enforced && std::string_view(entry->value, strnlen(entry->value, sizeof entry->value)) ==
                                         "Secure";
}

}  // namespace

PluginRenderingSystem::~PluginRenderingSystem() {
  if (core_) core_->Release();
  if (driver_) driver_->Release();
  pscommon::RunCleanupCallbacks();
}

HRESULT PluginRenderingSystem::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IPrintOemPS) return Answer(static_cast<IPrintOemPS2*>(this), ppv);
  if (riid == IID_IPrintOemPS2) {
    // Remembers that the host knows the second interface; until it has asked for it, Command
    // answers S_OK without dispatching anything.
    ps2_ = true;
    return Answer(static_cast<IPrintOemPS2*>(this), ppv);
  }
  if (riid == IID_RenderingSystem) return Answer(static_cast<RenderingSystem*>(this), ppv);
  return RenderingUnknown::QueryInterface(riid, ppv);
}

// Gets a function container from another module through that module's class factory and
// initialises it against `system`. On success the caller owns one reference; when Initialize
// fails, the container is released and the pointer cleared.
HRESULT PluginRenderingSystem::LoadFunctionServer(HMODULE module, FunctionContainer** container,
                                                  RenderingSystem* system) {
  if (!module || !system || !container) return E_INVALIDARG;
  const auto get = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(module, "DllGetClassObject"));
  if (!get) {
    *container = nullptr;
    return E_FAIL;
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = get(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(nullptr, IID_FunctionContainer, reinterpret_cast<void**>(container));
  // The factory is needed for this one call only, so it is released before the result is tested
  // and both outcomes pass through the release.
  factory->Release();
  if (FAILED(hr)) return hr;
  hr = (*container)->Initialize(system);
  if (FAILED(hr)) {
    (*container)->Release();
    *container = nullptr;
    return hr;
  }
  return S_OK;
}

HRESULT PluginRenderingSystem::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
  if (!pcbNeeded) return E_INVALIDARG;
  *pcbNeeded = sizeof(DWORD);
  // The needed size is already written, so a caller may ask with a null buffer: it gets E_FAIL and
  // a size of 4, then calls again with room for the value.
  if (!pBuffer || cbSize < sizeof(DWORD)) return E_FAIL;
  DWORD value = 0;
  switch (dwMode) {
    case OEMGI_GETSIGNATURE: value = kSignature; break;
    case OEMGI_GETINTERFACEVERSION: value = kInterfaceVersion; break;
    case OEMGI_GETVERSION: value = kVersion; break;
    default: return E_NOTIMPL;
  }
  vbytes::store_u32(static_cast<std::uint8_t*>(pBuffer), value);
  return S_OK;
}

HRESULT PluginRenderingSystem::DevMode(DWORD dwMode, POEMDMPARAM p) {
  if (!p) return E_INVALIDARG;
  // A null output pointer gives an empty span whatever cbBufSize says, so the size is not trusted
  // without a buffer behind it.
  const std::span<std::uint8_t> out(static_cast<std::uint8_t*>(p->pOEMDMOut), p->pOEMDMOut ? p->cbBufSize : 0);
  bool done = false;
  switch (dwMode) {
    case OEMDM_SIZE: done = pscommon::GetPrivateDevmodeSize(&p->cbBufSize); break;
    case OEMDM_DEFAULT: {
      const pscommon::PrinterDataStore store(p->hPrinter);
      done = pscommon::InitPrivateDevmode(out) && pscommon::SetDefaultSpecifyDocName(store, out);
      break;
    }
    case OEMDM_CONVERT: done = pscommon::ConvertPrivateDevmode(out, pscommon::DevModeCallInput(*p)); break;
    case OEMDM_MERGE: {
      done = pscommon::MergePrivateDevmode(out, pscommon::DevModeCallInput(*p));
      const pscommon::PrinterDataStore store(p->hPrinter);
      const pscommon::ConfigOverrides overrides(p->hPrinter);
      pscommon::DevmodeValues values(out, &overrides, &store);
      char type[64] = {};
      // A proof is one collated copy, then the rest.
      if (!out.empty() && values.Get("$JobType", pscommon::KeywordValueType::Text, type, sizeof type) &&
          std::string_view(type) == "Proof" && p->pPublicDMOut)
        p->pPublicDMOut->dmCollate = DMCOLLATE_TRUE;
      break;
    }
    default: return E_FAIL;
  }
  return done ? S_OK : E_FAIL;
}

HRESULT PluginRenderingSystem::EnableDriver(DWORD, DWORD, PDRVENABLEDATA pded) {
  if (!pded) return E_INVALIDARG;
  const std::span<DRVFN> hooks = HookTable();
  pded->iDriverVersion = 0x10000;
  pded->c = static_cast<ULONG>(hooks.size());
  // The host gets a pointer to the static table, not a copy. EnablePDEV looks up the same table,
  // so its order must stay that of HookSlot.
  pded->pdrvfn = hooks.data();
  return S_OK;
}

HRESULT PluginRenderingSystem::DisableDriver() {
  if (core_) core_->Release();
  // Cleared after the release, because the destructor releases whatever is still set.
  core_ = nullptr;
  if (driver_) driver_->Release();
  driver_ = nullptr;
  return S_OK;
}

HRESULT PluginRenderingSystem::EnablePDEV(PDEVOBJ pdevobj, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*,
                                          DRVENABLEDATA* pded, PDEVOEM* pDevOem) {
  if (!pdevobj || !pDevOem) return E_INVALIDARG;
  const pscommon::PrinterDataStore store(pdevobj->hPrinter);
  // With this feature disabled and secure print enforced, a job can only be a stored one, so the
  // PDEV is refused unless there is a user name and the printer has storage.
  if (store.IsPSFeatureDisabled(0) && IsSecureOnlyByConfiguration(pdevobj->hPrinter)) {
    std::array<WCHAR, kUserNameChars> user{};
    // The size is passed in bytes: 257 characters of two bytes are 514.
    const bool named = store.GetSecurePrintUserName(user.data(), static_cast<DWORD>(sizeof user), store.DefaultSource());
    const std::span<const std::uint8_t> part =
        pdevobj->pOEMDM ? std::span(static_cast<const std::uint8_t*>(pdevobj->pOEMDM), pscommon::kPrivateDevmodeSize)
                        : std::span<const std::uint8_t>();
    bool storage = false;
    const bool storage_read = pscommon::ReadStorageInstalled(pdevobj->hPrinter, part, &storage);
    // One failing condition is enough; the branches below sort out which it was, the user name
    // before the storage.
    if (!named || user[0] == 0 || !storage_read || !storage) {
      PS_LOG(Warn, kContext, "Force dis-printing by PreConfig.\n");
      // A name or a device that could not be read fails the device for the
      // read's cause; otherwise the user is told why nothing can print here.
      if (!named && store.ReadFailed()) {
        SetLastError(store.ReadError());
        return E_FAIL;
      }
      // The name is good but the storage could not be read: this fails without a message, since
      // nothing shows that storage is absent.
      if (named && user[0] != 0 && !storage_read) return E_FAIL;
      // A missing or empty name decides the message even when storage is missing too. With a name
      // present and storage read as absent, the storage message is shown.
      const bool no_user = !named || user[0] == 0;
      (void)pscommon::message::Show(GetActiveWindow(),
                                    no_user ? pscommon::message::kNoStoredJobUserRefusal
                                            : pscommon::message::kNoStorageRefusal,
                                    MB_OK | MB_ICONWARNING);
      SetLastError(ERROR_ACCESS_DENIED);
      return E_FAIL;
    }
  }
  current_ = pdevobj;
  void* block = nullptr;
  if (!pscommon::AllocZeroedMemory(&block, sizeof(OemPdev))) {
    PS_LOG(Error, kContext, "cannot allocate OEM PDEV.\n");
    *pDevOem = nullptr;
    return E_FAIL;
  }
  auto* pdev = static_cast<OemPdev*>(block);
  const std::span<DRVFN> hooks = HookTable();
  // Finds the host's own function for each hook by its index; the first match counts.
  // INDEX_DrvStartDoc is entry 2 of the table, so its function lands in host[kHookStartDoc]. A
  // call the host does not list stays null from the zeroed block, and the hook then reports
  // failure.
  for (std::size_t slot = 0; slot < hooks.size(); ++slot)
    for (ULONG i = 0; pded && pded->pdrvfn && i < pded->c; ++i)
      if (pded->pdrvfn[i].iFunc == hooks[slot].iFunc) {
        pdev->host[slot] = pded->pdrvfn[i].pfn;
        break;
      }
  pdev->owner = this;
  pdev->container = nullptr;
  // Copies the rectangle last stored by GetPDEVAdjustment; a later adjustment does not reach this
  // PDEV.
  pdev->imageable = imageable_;
  *pDevOem = pdev;
  return S_OK;
}

HRESULT PluginRenderingSystem::DisablePDEV(PDEVOBJ pdevobj) {
  if (!pdevobj) return E_INVALIDARG;
  OemPdev* pdev = OemPdevOf(pdevobj);
  if (!pdev) return S_OK;
  // The functions go before the document, because they may hold the JobInfo pointer from
  // GetJobInfo, which points into it.
  DropFunctions(*pdev);
  if (pdev->document) {
    // The document lies in a block from the module's allocator, so it is destroyed by hand and
    // then freed, not deleted.
    pdev->document->~DocumentInfo();
    pscommon::FreeMemory(pdev->document);
  }
  pscommon::FreeMemory(pdev);
  // With the field cleared, OemPdevOf answers null and a second DisablePDEV returns S_OK without
  // freeing again.
  pdevobj->pdevOEM = nullptr;
  if (current_ == pdevobj) current_ = nullptr;
  return S_OK;
}

// Moves the document and its functions from the old PDEV to the new one, so that a job goes on
// across a reset. Both PDEVs must carry an OemPdev.
HRESULT PluginRenderingSystem::ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) {
  if (!pdevobjOld || !pdevobjNew) return E_INVALIDARG;
  OemPdev* old_pdev = OemPdevOf(pdevobjOld);
  OemPdev* new_pdev = OemPdevOf(pdevobjNew);
  if (!old_pdev || !new_pdev) return E_INVALIDARG;
  // The new PDEV's own state, if any, gives way to the document's.
  if (new_pdev->document && new_pdev->document != old_pdev->document) {
    new_pdev->document->~DocumentInfo();
    pscommon::FreeMemory(new_pdev->document);
  }
  new_pdev->document = old_pdev->document;
  // Ownership has moved; were the old pointer kept, disabling the old PDEV would free a document
  // still in use.
  old_pdev->document = nullptr;
  if (!old_pdev->container) return S_OK;
  // Releases the new PDEV's own container before its fields are overwritten. The jcl and
  // properties pointers belong to the container and so move together with it.
  DropFunctions(*new_pdev);
  new_pdev->container = old_pdev->container;
  new_pdev->jcl = old_pdev->jcl;
  new_pdev->properties = old_pdev->properties;
  old_pdev->container = nullptr;
  old_pdev->jcl = nullptr;
  old_pdev->properties = nullptr;
  // Must come before Initialize: the functions attach by asking this object for the printer,
  // DEVMODE and job, which are found through current_.
  current_ = pdevobjNew;
  if (FAILED(new_pdev->container->Initialize(System()))) return E_FAIL;
  // The downcast requires that a container kept in an OemPdev is a FunctionContainerObject.
  static_cast<FunctionContainerObject*>(new_pdev->container)->HoldSystem();
  return S_OK;
}

HRESULT PluginRenderingSystem::PublishDriverInterface(IUnknown* pIUnknown) {
  if (!pIUnknown) return E_INVALIDARG;
  // The new reference is taken before the old one is dropped, so publishing the same pointer twice
  // cannot destroy the object in between.
  pIUnknown->AddRef();
  if (driver_) driver_->Release();
  driver_ = pIUnknown;
  return S_OK;
}

// Turns an injection point into container events, with the index passed along in InjectArgs. An
// index without a case of its own gives RF_INJECT alone.
HRESULT PluginRenderingSystem::Command(PDEVOBJ pdevobj, DWORD dwIndex, PVOID, DWORD, PDWORD pdwResult) {
  if (!pdevobj || !pdwResult) return E_INVALIDARG;
  current_ = pdevobj;
  if (!ps2_) return S_OK;
  OemPdev* pdev = OemPdevOf(pdevobj);
  if (!pdev || !pdev->container) return E_FAIL;
  FunctionContainer& container = *pdev->container;
  const InjectArgs inject{dwIndex};
  HRESULT hr = S_OK;
  switch (dwIndex) {
    case PSINJECT_BEGINSTREAM: {
      if (!pdev->document) return E_FAIL;
      const pscommon::PrinterDataStore store(pdevobj->hPrinter);
      // Only in this mode are the stream's begin and the job header dispatched here, in that order
      // and ahead of the injection; the first failure ends the sequence.
      if (store.IsPSFeatureDisabled(0)) {
        // Direct output: the job header still comes before the host's
        // PostScript.
        hr = container.Dispatch(RF_BEGINSTREAM, nullptr, nullptr);
        if (FAILED(hr)) return hr;
        hr = container.Dispatch(RF_JOBHEADER, nullptr, nullptr);
        if (FAILED(hr)) return hr;
      }
      return container.Dispatch(RF_INJECT, &inject, nullptr);
    }
    case PSINJECT_ENDSTREAM:
      // The end runs injection, pre-end, end, each only if the one before succeeded, so the
      // functions can still add text before the stream closes.
      hr = container.Dispatch(RF_INJECT, &inject, nullptr);
      if (SUCCEEDED(hr)) hr = container.Dispatch(RF_PREENDSTREAM, nullptr, nullptr);
      if (SUCCEEDED(hr)) hr = container.Dispatch(RF_ENDSTREAM, nullptr, nullptr);
      return hr;
    default:
      return container.Dispatch(RF_INJECT, &inject, nullptr);
  }
}

HRESULT PluginRenderingSystem::WritePrinter(PDEVOBJ pdevobj, PVOID pBuf, DWORD cbBuffer, PDWORD pcbWritten) {
  return WriteDocumentOutput(*this, pdevobj, pBuf, cbBuffer, pcbWritten);
}

HRESULT PluginRenderingSystem::GetPDEVAdjustment(PDEVOBJ, DWORD dwAdjustType, PVOID pBuf, DWORD cbBuffer, BOOL*) {
  // Other adjustment types and buffers shorter than a RECTL are ignored but still answered S_OK.
  if (dwAdjustType == PDEV_ADJUST_PAPER_MARGIN_TYPE && pBuf && cbBuffer >= sizeof(RECTL))
    std::memcpy(&imageable_, pBuf, sizeof(RECTL));
  return S_OK;
}

// ---------------------------------------------------------------- RenderingSystem

HRESULT PluginRenderingSystem::GetPdev(PDEVOBJ* out) {
  if (!out) return E_INVALIDARG;
  *out = current_;
  return current_ ? S_OK : E_FAIL;
}

HRESULT PluginRenderingSystem::GetCoreInterface(IUnknown** out) {
  if (!out) return E_INVALIDARG;
  *out = core_;
  if (!core_) return E_FAIL;
  // The caller gets a reference of its own and must release it.
  core_->AddRef();
  return S_OK;
}

HRESULT PluginRenderingSystem::GetPrinterHandle(HANDLE* out) {
  if (!out) return E_INVALIDARG;
  *out = current_ ? current_->hPrinter : nullptr;
  return *out ? S_OK : E_FAIL;
}

HRESULT PluginRenderingSystem::GetDevmode(PDEVMODEW* out) {
  if (!out) return E_INVALIDARG;
  *out = current_ ? current_->pPublicDM : nullptr;
  return *out ? S_OK : E_FAIL;
}

HRESULT PluginRenderingSystem::GetJobInfo(pscommon::JobInfo** out) {
  if (!out) return E_INVALIDARG;
  // The answer points into the document of the current PDEV and is not counted; it is valid only
  // as long as that document.
  const OemPdev* pdev = OemPdevOf(current_);
  *out = pdev && pdev->document ? &pdev->document->job : nullptr;
  return *out ? S_OK : E_FAIL;
}

HRESULT PluginRenderingSystem::WriteProperty(const char* owner, const char* name, DWORD type, DWORD size,
                                             const void* data) {
  const OemPdev* pdev = OemPdevOf(current_);
  // The property handler belongs to the container, so a PDEV without functions cannot write
  // properties.
  if (!pdev || !pdev->properties) return E_FAIL;
  return pdev->properties->WriteProperty(owner, name, type, size, data);
}

HRESULT PluginRenderingSystem::WriteToSpooler(const void* data, DWORD size) {
  if (!data) return E_INVALIDARG;
  if (!current_) return E_FAIL;
  DWORD written = 0;
  // The leading :: picks the spooler's function; without it the member WritePrinter of this class
  // would be found.
  return ::WritePrinter(current_->hPrinter, const_cast<void*>(data), size, &written) ? S_OK : E_FAIL;
}

HRESULT PluginRenderingSystem::WriteSpoolBuf(const void* data, DWORD size) {
  if (!data) return E_INVALIDARG;
  // Needs both the host's helper and a current PDEV, as the helper writes into that PDEV's output.
  if (!core_ || !current_) return E_FAIL;
  DWORD written = 0;
  return core_->DrvWriteSpoolBuf(current_, const_cast<void*>(data), size, &written);
}

}  // namespace tamsrend
