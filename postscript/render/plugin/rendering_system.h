// The plug-in object the host creates: its IPrintOemPS2 (the host's calls),
// and its RenderingSystem (the rendering functions' view of it).
#pragma once

#include "plugin/interfaces.h"
#include "plugin/rendering_unknown.h"
#include "vplat/pshost/oem_ps.h"

namespace tamsrend {

class PluginRenderingSystem final : public RenderingUnknown,
                                    public IPrintOemPS2,
                                    public RenderingSystem,
                                    public OnProcessHeap {
 public:
  PluginRenderingSystem() = default;

  // IPrintOemPS and IPrintOemPS2 (which marks the object as speaking it),
  // RenderingSystem, then IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return RenderingUnknown::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return RenderingUnknown::Release(); }

  // A class's function container from another module: not used by the
  // package itself.
  HRESULT LoadFunctionServer(HMODULE module, FunctionContainer** container, RenderingSystem* system);

  // IPrintOemPS2.
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
  HRESULT STDMETHODCALLTYPE EnableDriver(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) override;
  HRESULT STDMETHODCALLTYPE DisableDriver() override;
  HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns,
                                       ULONG cjGdiInfo, GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo,
                                       DRVENABLEDATA* pded, PDEVOEM* pDevOem) override;
  HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) override;
  HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) override;
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) override;
  HRESULT STDMETHODCALLTYPE Command(PDEVOBJ pdevobj, DWORD dwIndex, PVOID pData, DWORD cbSize,
                                    PDWORD pdwResult) override;
  HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID pBuf, DWORD cbBuffer, PDWORD pcbWritten) override;
  HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwAdjustType, PVOID pBuf, DWORD cbBuffer,
                                              BOOL* pbAdjustmentDone) override;

  // RenderingSystem.
  LONG STDMETHODCALLTYPE GetLevel() override { return 2; }
  HRESULT STDMETHODCALLTYPE GetPdev(PDEVOBJ* out) override;
  HRESULT STDMETHODCALLTYPE GetCoreInterface(IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE GetPrinterHandle(HANDLE* out) override;
  HRESULT STDMETHODCALLTYPE GetDevmode(PDEVMODEW* out) override;
  HRESULT STDMETHODCALLTYPE GetJobInfo(pscommon::JobInfo** out) override;
  HRESULT STDMETHODCALLTYPE WriteProperty(const char* owner, const char* name, DWORD type, DWORD size,
                                          const void* data) override;
  HRESULT STDMETHODCALLTYPE WriteText(const void* data, DWORD size) override { return WriteSpoolBuf(data, size); }
  HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteToSpooler(const void* data, DWORD size) override;
  HRESULT STDMETHODCALLTYPE WriteSpoolBuf(const void* data, DWORD size) override;

  // The call in progress names its PDEVOBJ.
  void SetCurrentPdev(PDEVOBJ pdevobj) { current_ = pdevobj; }
  PDEVOBJ CurrentPdev() const { return current_; }
  IUnknown* DriverInterface() const { return driver_; }
  // Takes the reference the caller holds on `core`.
  void SetCore(IPrintCorePS2* core) { core_ = core; }
  IPrintCorePS2* Core() const { return core_; }
  RenderingSystem* System() { return this; }

 private:
  // Runs the module's cleanup callbacks, so that outside libraries loaded
  // for a job go with the object.
  ~PluginRenderingSystem() override;

  IPrintCorePS2* core_ = nullptr;  // counted
  PDEVOBJ current_ = nullptr;
  IUnknown* driver_ = nullptr;  // counted
  bool ps2_ = false;
  RECTL imageable_{};
};

}  // namespace tamsrend
