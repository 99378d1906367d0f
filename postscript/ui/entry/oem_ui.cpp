// The plug-in object and its class factory.
#include "entry/oem_ui.h"

#include <new>

#include "core/core_ui_proxy.h"
#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "entry/plugin_calls.h"
#include "entry/printer_setup.h"
#include "events/document_events.h"
#include "pages/page.h"
#include "pscommon/module/module.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "sheet/sheet_assembly.h"
#include "vplat/devcaps.h"
#include "vplat/driver_ui.h"
#include "vplat/pshost/plugin_ids.h"

namespace tamsui {
namespace {

// Starts at zero, and living objects and factories add nothing to it, so a zero here does not tell
// whether any of them still exist.
LONG g_module_locks = 0;

// The HRESULT carries no cause: a handler that fails leaves it, where it sets one, in the thread's
// last error.
HRESULT FromResult(bool done) { return done ? S_OK : E_FAIL; }

template <typename T>
T* NewInProcessHeap() {
  // HeapAlloc gives raw bytes or null, and placement new then runs the constructor in them. Such a
  // block must go back through DeleteInProcessHeap, since plain delete would hand it to another
  // allocator.
  void* block = HeapAlloc(GetProcessHeap(), 0, sizeof(T));
  return block ? new (block) T : nullptr;
}

template <typename T>
void DeleteInProcessHeap(T* object) {
  // The destructor has to run while the block is still allocated, so HeapFree comes second.
  object->~T();
  HeapFree(GetProcessHeap(), 0, object);
}

class UiClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    // The decision rests on the value InterlockedDecrement returned, so one thread alone sees zero
    // and frees the factory. As a local, it can still be returned once the object is gone.
    if (left == 0) DeleteInProcessHeap(this);
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    OemUi* object = CreateOemUi();
    if (!object) return E_OUTOFMEMORY;
    // The new object already has a count of 1. A successful QueryInterface makes it 2 and the
    // Release below brings it back to 1, the caller's reference. When the interface is refused,
    // the same Release takes 1 to 0 and destroys the object.
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) InterlockedIncrement(&g_module_locks);
    else InterlockedDecrement(&g_module_locks);
    return S_OK;
  }

 private:
  // The first reference belongs to whoever created the factory, so no AddRef is due after
  // creation.
  LONG refs_ = 1;
};

}  // namespace

LONG ModuleLockCount() { return g_module_locks; }

IClassFactory* CreateUiClassFactory() { return NewInProcessHeap<UiClassFactory>(); }

OemUi* CreateOemUi() {
  // The constructor of OemUi is private and open to this friend function only, so the allocation
  // is written out here: NewInProcessHeap could not reach it.
  void* block = HeapAlloc(GetProcessHeap(), 0, sizeof(OemUi));
  return block ? new (block) OemUi : nullptr;
}

OemUi::~OemUi() {
  // The proxy was made from core_, so it is destroyed before the reference to core_ is given up.
  CoreUiProxy::Destroy(proxy_);
  proxy_ = nullptr;
  if (core_) core_->Release();
  core_ = nullptr;
  pscommon::RunCleanupCallbacks();
}

HRESULT STDMETHODCALLTYPE OemUi::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPrintOemUI || riid == IID_IPrintOemUI2) {
    // Remembered for the object's whole life: CommonUIProp and both property sheet calls refuse to
    // work until it is set. A host that asks only for IPrintOemUI gets the same pointer but not
    // those calls.
    if (riid == IID_IPrintOemUI2) asked_for_ui2_ = true;
    *ppv = static_cast<IPrintOemUI2*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE OemUi::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG STDMETHODCALLTYPE OemUi::Release() {
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) {
    // The private destructor is called by hand from inside the class, then the block is returned
    // to the heap it came from. No member may be touched after this.
    this->~OemUi();
    HeapFree(GetProcessHeap(), 0, this);
  }
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE OemUi::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
  return FromResult(GetPluginInfo(dwMode, pBuffer, cbSize, pcbNeeded));
}

HRESULT STDMETHODCALLTYPE OemUi::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
  return FromResult(HandleDevModeCall(dwMode, pOemDMParam));
}

HRESULT STDMETHODCALLTYPE OemUi::PublishDriverInterface(IUnknown* pIUnknown) {
  // A repeated publish keeps the first core interface and takes no second reference, which the
  // destructor's single Release relies on.
  if (core_) return S_OK;
  // QueryInterface stores its reference straight into core_. A host without IPrintCoreUI2 leaves
  // it null, and CommonUIProp then answers with the message about the host.
  if (!pIUnknown || pIUnknown->QueryInterface(IID_IPrintCoreUI2, reinterpret_cast<void**>(&core_)) < 0 || !core_) {
    core_ = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OemUi::CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) {
  if (asked_for_ui2_ && core_) return FromResult(HandleCommonUIProp(dwMode, pOemCUIPParam, core_));
  // The number of the text is passed in place of a string pointer, in the manner of
  // MAKEINTRESOURCE.
  ShowResourceMessage(nullptr, reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(res::kIncompatibleHost)),
                      MB_ICONWARNING);
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OemUi::DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (!asked_for_ui2_) return E_NOTIMPL;
  // The proxy is made on the first call that brings lParamInit and is kept for later calls, so it
  // stays tied to the printer handle of that first call.
  if (!proxy_ && core_ && pPSUIInfo && pPSUIInfo->lParamInit) {
    // A sheet never set up has nothing to end, and its cause stays.
    if (pPSUIInfo->Reason == PROPSHEETUI_REASON_DESTROY) return S_OK;
    const auto* uips = reinterpret_cast<const OEMUIPSPARAM*>(pPSUIInfo->lParamInit);
    proxy_ = CoreUiProxy::Create(uips->hPrinter, core_);
    if (!proxy_ && pPSUIInfo->Reason == PROPSHEETUI_REASON_INIT) {
      // The sheet cannot be set up without it: the user is told why, and
      // the allocation's error stays the cause.
      const DWORD error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
      TellNotShown(nullptr, error);
      // Showing the message may change the last error, so the saved one is set again. If Create
      // left 0, the caller finds ERROR_NOT_ENOUGH_MEMORY (8).
      SetLastError(error);
      return E_FAIL;
    }
  }
  // The proxy can still be null here, for instance when no core interface was published. Only a
  // positive result counts as done: 1 gives S_OK, 0 or -1 gives E_FAIL.
  return FromResult(HandleDocumentSheets(pPSUIInfo, lParam, proxy_) > 0);
}

HRESULT STDMETHODCALLTYPE OemUi::DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (!asked_for_ui2_) return E_NOTIMPL;
  return FromResult(HandleDeviceSheets(pPSUIInfo, lParam, core_) > 0);
}

HRESULT STDMETHODCALLTYPE OemUi::DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemUi::DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD wCapability, PVOID, PDEVMODEW, PVOID,
                                                    DWORD, DWORD*) {
  // Neither answer writes the output or the result count; only the return value tells
  // DC_MEDIAREADY from the other capabilities.
  return wCapability == DC_MEDIAREADY ? E_NOTIMPL : S_OK;
}

HRESULT STDMETHODCALLTYPE OemUi::UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) {
  return FromResult(UpgradePrinterSettings(dwLevel, pDriverUpgradeInfo));
}

HRESULT STDMETHODCALLTYPE OemUi::PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD, LPARAM) {
  return FromResult(HandlePrinterEvent(pPrinterName, iDriverEvent));
}

HRESULT STDMETHODCALLTYPE OemUi::DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM) {
  // The level decides the structure's layout, so pDriverInfo is read as DRIVER_INFO_3W for level 3
  // alone. The outcome of the set-up is dropped, and the host gets S_OK in any case.
  if (dwDriverEvent == DRIVER_EVENT_INITIALIZE && dwLevel == 3 && pDriverInfo) {
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(pDriverInfo);
    // The driver's own name names the printer to set up; without a printer
    // of that name nothing is set up.
    if (info->cVersion == 3) (void)HandlePrinterEvent(info->pName, PRINTER_EVENT_INITIALIZE);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OemUi::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, PVOID, ULONG*, ULONG*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OemUi::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemUi::UpdateExternalFonts(HANDLE, HANDLE, PWSTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemUi::QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemUi::HideStandardUI(DWORD dwMode) { return dwMode == OEMCUIP_DOCPROP ? S_OK : E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE OemUi::DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                               PVOID pvOut, INT* piResult) {
  const pscommon::PrinterDataStore store(hPrinter);
  // Checked at every event before any context is looked up or made, so a disabled printer gets
  // none of the job checks.
  if (store.IsPSFeatureDisabled(0)) {
    if (piResult) *piResult = 0;
    return E_NOTIMPL;
  }
  const int result = HandleDocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
  // The event's own outcome travels here, apart from the HRESULT: a refused STARTDOC gives -1 in
  // piResult together with S_OK.
  if (piResult) *piResult = result;
  return S_OK;
}

}  // namespace tamsui
