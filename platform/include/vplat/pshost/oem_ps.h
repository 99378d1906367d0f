// The rendering side of the host PostScript driver's plug-in model: the
// plug-in's interface (IPrintOemPS, IPrintOemPS2), the host's helper
// interface it receives (IPrintCorePS2), the plug-in's view of a device
// (DEVOBJ), and the points of the host's PostScript where the plug-in is
// asked to add its own (Command with a PSINJECT_ index).
//
// Slot orders are as written here: IPrintOemPS2 has 14 slots, IPrintCorePS2
// 10. The ids are in vplat/pshost/plugin_ids.h.
#pragma once

#include "vplat/com/unknown.h"
#include "vplat/ddi.h"
#include "vplat/pshost/oem.h"

// The device as a plug-in sees it. The host's PDEV begins with it, so the
// SURFOBJ.dhpdev of a hooked DDI call is the plug-in's PDEVOBJ.
struct DEVOBJ {
  PVOID pdevOEM;         // what the plug-in's EnablePDEV answered
  HANDLE hEngine;        // the engine's device
  HANDLE hPrinter;       // the spooler's printer handle
  HANDLE hOEM;           // the plug-in module
  PDEVMODEW pPublicDM;   // the job's DEVMODE
  PVOID pOEMDM;          // the plug-in's part of it
  PVOID pDrvProcs;       // the other host's helper table; null here
};
using PDEVOBJ = DEVOBJ*;
using PDEVOEM = PVOID;

// Points of the host's document where Command is called, in this order
// within a document: BEGINSTREAM before anything, DOCSUPPLIEDRES after the
// host's %%DocumentSuppliedResources: line (a plug-in adds "%%+" lines),
// BEGINDEFAULTS/ENDDEFAULTS around the defaults, ENDPROLOG before
// %%EndProlog, BEGINSETUP/ENDSETUP inside the setup, then per page
// BEGINPAGESETUP/ENDPAGESETUP inside the page setup, TRAILER after
// %%Trailer, and ENDSTREAM after everything.
constexpr DWORD PSINJECT_BEGINSTREAM = 1;
constexpr DWORD PSINJECT_DOCSUPPLIEDRES = 6;
constexpr DWORD PSINJECT_BEGINDEFAULTS = 12;
constexpr DWORD PSINJECT_ENDDEFAULTS = 13;
constexpr DWORD PSINJECT_BEGINPROLOG = 14;
constexpr DWORD PSINJECT_ENDPROLOG = 15;
constexpr DWORD PSINJECT_BEGINSETUP = 16;
constexpr DWORD PSINJECT_ENDSETUP = 17;
constexpr DWORD PSINJECT_TRAILER = 18;
constexpr DWORD PSINJECT_ENDSTREAM = 20;
constexpr DWORD PSINJECT_BEGINPAGESETUP = 101;
constexpr DWORD PSINJECT_ENDPAGESETUP = 102;

// GetPDEVAdjustment: the imageable area, a RECTL in micrometres on the paper.
constexpr DWORD PDEV_ADJUST_PAPER_MARGIN_TYPE = 1;

// The plug-in. Slots: IUnknown's, then these in this order.
struct IPrintOemPS : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
  // Answers the DDI functions the plug-in hooks (DRVFN rows).
  virtual HRESULT STDMETHODCALLTYPE EnableDriver(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisableDriver() = 0;
  // `pded` holds the host's own DDI functions, which a hook calls on.
  virtual HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns,
                                               HSURF* phsurfPatterns, ULONG cjGdiInfo, GDIINFO* pGdiInfo,
                                               ULONG cjDevInfo, DEVINFO* pDevInfo, DRVENABLEDATA* pded,
                                               PDEVOEM* pDevOem) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) = 0;
  virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
  virtual HRESULT STDMETHODCALLTYPE Command(PDEVOBJ pdevobj, DWORD dwIndex, PVOID pData, DWORD cbSize,
                                            PDWORD pdwResult) = 0;
};

struct IPrintOemPS2 : IPrintOemPS {
  // Every byte of the host's output goes through here when the plug-in
  // speaks IPrintOemPS2.
  virtual HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID pBuf, DWORD cbBuffer, PDWORD pcbWritten) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwAdjustType, PVOID pBuf,
                                                      DWORD cbBuffer, BOOL* pbAdjustmentDone) = 0;
};

// The host's helper. Lists are multi-strings as with IPrintCoreUI2.
struct IPrintCorePS2 : IUnknown {
  // Writes into the host's output at the current position (through the
  // plug-in's WritePrinter like every other byte of the host's output).
  virtual HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize,
                                                     DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pmszFeaturesRequested, DWORD cbIn,
                                               PSTR pmszFeatureOptionBuf, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszAttribute,
                                                       PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                       PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                        PCSTR pszAttribute, PDWORD pdwDataType, PBYTE pbData,
                                                        DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptionAttribute(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                       PCSTR pszOptionKeyword, PCSTR pszAttribute,
                                                       PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                       PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFeatures(PDEVOBJ pdevobj, DWORD dwFlags, PSTR pmszFeatureList, DWORD cbSize,
                                                 PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                PSTR pmszOptionList, DWORD cbSize, PDWORD pcbNeeded) = 0;
};
