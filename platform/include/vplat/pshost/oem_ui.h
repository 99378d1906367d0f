// The user-interface side of the host PostScript driver's plug-in model:
// the plug-in's interface (IPrintOemUI, IPrintOemUI2), the host's helper
// interface it receives (IPrintCoreUI2), and the records of the calls.
//
// Slot orders are as written here: IPrintOemUI2 has 20 slots, IPrintCoreUI2
// 16. The ids are in vplat/pshost/plugin_ids.h.
#pragma once

#include "vplat/com/unknown.h"
#include "vplat/pshost/oem.h"
#include "vplat/user/compstui.h"

struct DEVQUERYPRINT_INFO;
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// The host's handle of one sheet (or one call) for its helper interface:
// plug-ins hand it back on every IPrintCoreUI2 call.
struct OEMUIOBJ {
  DWORD cbSize;
  PVOID pOemUIProcs;  // the other host's helper table; null here
};
using POEMUIOBJ = OEMUIOBJ*;

struct OEMCUIPPARAM;
// The plug-in's callback for its items (and the host's) in the host's tree.
using OEMCUIPCALLBACK = LONG(APIENTRY*)(PCPSUICBPARAM pCPSUICBParam, OEMCUIPPARAM* pOEMUIParam);

// CommonUIProp: the plug-in joins the host's item tree. The host calls it
// twice per sheet: first with pOEMOptItems null (the plug-in sets
// cOEMOptItems and may set OEMCUIPCallback and pOEMUserData), then with
// room for cOEMOptItems items, zeroed, to fill.
struct OEMCUIPPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  DWORD dwFlags;
  POPTITEM pDrvOptItems;
  DWORD cDrvOptItems;
  POPTITEM pOEMOptItems;
  DWORD cOEMOptItems;
  PVOID pOEMUserData;
  OEMCUIPCALLBACK OEMCUIPCallback;
};
using POEMCUIPPARAM = OEMCUIPPARAM*;

// CommonUIProp and HideStandardUI modes.
constexpr DWORD OEMCUIP_DOCPROP = 1;
constexpr DWORD OEMCUIP_PRNPROP = 2;

// What a plug-in's DocumentPropertySheets and DevicePropertySheets find
// behind PROPSHEETUI_INFO.lParamInit.
struct OEMUIPSPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  PVOID pOEMUserData;
  DWORD dwFlags;
};
using POEMUIPSPARAM = OEMUIPSPARAM*;

// The record a host item's UserData points to: the host's items are its
// features, and the feature keyword is the record's third word.
struct HOSTITEMDATA {
  ULONG_PTR cbSize;
  ULONG_PTR dwKind;  // a HOSTITEM_KIND_ value
  LPCSTR pszKeyword;
};
constexpr ULONG_PTR HOSTITEM_KIND_GROUP = 0;
constexpr ULONG_PTR HOSTITEM_KIND_FEATURE = 1;

// DrvGetDriverSetting: settings asked by index instead of by feature
// keyword. OEMGDS_PSDM_CUSTOMSIZE answers five DWORDs: width, height, width
// offset, height offset (micrometres) and the feed direction.
constexpr ULONG_PTR OEMGDS_PSDM_CUSTOMSIZE = 6;

// The plug-in. Slots: IUnknown's, then these in this order.
struct IPrintOemUI : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, PDEVQUERYPRINT_INFO pDQPInfo,
                                                    PDEVMODEW pPublicDM, PVOID pOEMDM) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName,
                                                       WORD wCapability, PVOID pOutput, PDEVMODEW pPublicDM,
                                                       PVOID pOEMDM, DWORD dwOld, DWORD* dwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags,
                                                 LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo,
                                                LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM,
                                                      PVOID pOEMDM, ULONG ulQueryMode, PVOID pvProfileData,
                                                      ULONG* pcbProfileData, ULONG* pflProfileData) = 0;
  virtual HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) = 0;
};

struct IPrintOemUI2 : IPrintOemUI {
  virtual HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD dwLevel,
                                                       LPBYTE lpAttributeInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD dwMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn,
                                                  ULONG cbOut, PVOID pvOut, INT* piResult) = 0;
};

// The host's helper. Lists are multi-strings (each string ended by a NUL,
// the list by one more). A buffer too small for an answer gives
// E_OUTOFMEMORY with the size needed in *pcbNeeded.
struct IPrintCoreUI2 : IUnknown {
  // The current option of a feature (a keyword), or a setting by index
  // (OEMGDS_ value passed in place of the keyword).
  virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                                        PDWORD pcbNeeded, PDWORD pdwOptionsReturned) = 0;
  // Sets an installable option of a printer (during an upgrade).
  virtual HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE hPrinter, PCSTR pFeature, PCSTR pOption) = 0;
  // Tells the host that the plug-in changed the selection of one of the
  // host's items.
  virtual HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID pci, PVOID pOptItem, DWORD dwPreviousSelection,
                                                       DWORD dwMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeaturesRequested,
                                               DWORD cbIn, PSTR pmszFeatureOptionBuf, DWORD cbSize,
                                               PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeatureOptionBuf,
                                               DWORD cbIn, PDWORD pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ poemuiobj, DWORD dwFlags,
                                                           PCSTR pszFeatureKeyword, PSTR pmszConstrainedOptionList,
                                                           DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                   PCSTR pszOptionKeyword, PSTR pmszReasonList, DWORD cbSize,
                                                   PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszAttribute,
                                                       PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                       PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                        PCSTR pszAttribute, PDWORD pdwDataType, PBYTE pbData,
                                                        DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                       PCSTR pszOptionKeyword, PCSTR pszAttribute,
                                                       PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                       PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ poemuiobj, DWORD dwFlags, PSTR pmszFeatureList,
                                                 DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                PSTR pmszOptionList, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE hPrinter, DWORD dwLevel, PBYTE pCaps,
                                                           DWORD cbSize, PDWORD pcbNeeded) = 0;
};
