// The plug-in object the host makes through the class factory: the host's
// IPrintOemUI2 calls, each carried out by the part of tamsui it names.
// Objects and their factory live in the process heap; the module lock count
// is changed only by LockServer.
#pragma once

#include "vplat/com/unknown.h"
#include "vplat/pshost/oem_ui.h"

namespace tamsui {

class CoreUiProxy;

// The count of LockServer(TRUE) calls not yet matched.
LONG ModuleLockCount();

// The class factory of CLSID_OEMUI with a count of 1; null when the process
// heap cannot give it.
IClassFactory* CreateUiClassFactory();

class OemUi;
// The plug-in object with a count of 1, in the process heap; null when it
// cannot be had.
OemUi* CreateOemUi();

class OemUi final : public IPrintOemUI2 {
 public:
  friend OemUi* CreateOemUi();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) override;
  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) override;
  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, PDEVQUERYPRINT_INFO pDQPInfo, PDEVMODEW pPublicDM,
                                            PVOID pOEMDM) override;
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName,
                                               WORD wCapability, PVOID pOutput, PDEVMODEW pPublicDM, PVOID pOEMDM,
                                               DWORD dwOld, DWORD* dwResult) override;
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) override;
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM, PVOID pOEMDM,
                                              ULONG ulQueryMode, PVOID pvProfileData, ULONG* pcbProfileData,
                                              ULONG* pflProfileData) override;
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) override;
  HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD dwLevel,
                                               LPBYTE lpAttributeInfo) override;
  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD dwMode) override;
  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                          PVOID pvOut, INT* piResult) override;

 private:
  OemUi() = default;
  ~OemUi();

  LONG refs_ = 1;
  IPrintCoreUI2* core_ = nullptr;
  CoreUiProxy* proxy_ = nullptr;
  bool asked_for_ui2_ = false;
};

}  // namespace tamsui
