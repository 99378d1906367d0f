// The plug-in's own interfaces: the view rendering functions have of the
// plug-in (RenderingSystem) and the container of the rendering functions
// (FunctionContainer), with their interface ids and the job events the
// container dispatches.
#pragma once

#include "pscommon/job/job_info.h"
#include "vplat/com/unknown.h"
#include "vplat/pshost/oem_ps.h"

namespace tamsrend {

class RenderingFunction;

// {91B71B91-F738-4559-A585-E2C3EE028CB7}
inline constexpr IID IID_RenderingSystem = {
    0x91B71B91, 0xF738, 0x4559, {0xA5, 0x85, 0xE2, 0xC3, 0xEE, 0x02, 0x8C, 0xB7}};
// {FF01F86A-4A88-443E-80B2-75A3D22F8369}
inline constexpr IID IID_FunctionContainer = {
    0xFF01F86A, 0x4A88, 0x443E, {0x80, 0xB2, 0x75, 0xA3, 0xD2, 0x2F, 0x83, 0x69}};

// Slots after IUnknown's in this order. Every operation with an out
// parameter answers E_INVALIDARG when it is null.
struct RenderingSystem : IUnknown {
  // 2 for the plug-in object; 1 asks the container for saved-state records.
  virtual LONG STDMETHODCALLTYPE GetLevel() = 0;
  // The PDEVOBJ of the call in progress.
  virtual HRESULT STDMETHODCALLTYPE GetPdev(PDEVOBJ* out) = 0;
  // The host's helper (through the proxy), with a reference.
  virtual HRESULT STDMETHODCALLTYPE GetCoreInterface(IUnknown** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPrinterHandle(HANDLE* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDevmode(PDEVMODEW* out) = 0;
  // The job information of the current document.
  virtual HRESULT STDMETHODCALLTYPE GetJobInfo(pscommon::JobInfo** out) = 0;
  // A property record of the current document.
  virtual HRESULT STDMETHODCALLTYPE WriteProperty(const char* owner, const char* name, DWORD type, DWORD size,
                                                  const void* data) = 0;
  // Into the host's output at its current position.
  virtual HRESULT STDMETHODCALLTYPE WriteText(const void* data, DWORD size) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
  // Straight to the spooler, past the host's output.
  virtual HRESULT STDMETHODCALLTYPE WriteToSpooler(const void* data, DWORD size) = 0;
  // Into the host's output at its current position.
  virtual HRESULT STDMETHODCALLTYPE WriteSpoolBuf(const void* data, DWORD size) = 0;
};

// The job events, the first argument of Dispatch.
inline constexpr DWORD RF_STARTDOC = 1;
inline constexpr DWORD RF_ENDDOC = 2;
inline constexpr DWORD RF_BEGINSTREAM = 3;
inline constexpr DWORD RF_ENDSTREAM = 4;
inline constexpr DWORD RF_JOBHEADER = 5;
inline constexpr DWORD RF_PREENDSTREAM = 6;
inline constexpr DWORD RF_INJECT = 7;
inline constexpr DWORD RF_RESERVED = 8;

// The arguments of RF_STARTDOC and RF_INJECT.
struct StartDocArgs {
  const WCHAR* document_name;
  DWORD job_id;
};
struct InjectArgs {
  DWORD index;  // a PSINJECT_ point
};

// Slots after IUnknown's in this order.
struct FunctionContainer : IUnknown {
  // Initialises every function against `system` (again: re-attaches those
  // still taking part).
  virtual HRESULT STDMETHODCALLTYPE Initialize(RenderingSystem* system) = 0;
  // Appends a function; the container owns it from then on.
  virtual HRESULT STDMETHODCALLTYPE Add(LONG priority, RenderingFunction* function) = 0;
  virtual HRESULT STDMETHODCALLTYPE Dispatch(DWORD event, const void* args, void* reserved) = 0;
  // Hands a saved-state record to the functions named `owner`.
  virtual HRESULT STDMETHODCALLTYPE DispatchData(const char* owner, const char* name, DWORD type, DWORD size,
                                                 const void* data) = 0;
};

}  // namespace tamsrend
