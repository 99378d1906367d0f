// A rendering system for the functions' tests: a plug-in over the test's
// printer, DEVMODE and job information (and host, when given); what
// reaches the spooler and the host's stream is kept.
#pragma once

#include <string>

#include "plugin/interfaces.h"
#include "pscommon/job/job_info.h"

namespace tamsrend {

class RecordingSystem final : public RenderingSystem {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  LONG STDMETHODCALLTYPE GetLevel() override { return 2; }
  HRESULT STDMETHODCALLTYPE GetPdev(PDEVOBJ* out) override {
    *out = pdev;
    return pdev ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetCoreInterface(IUnknown** out) override {
    *out = core;
    return core ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetPrinterHandle(HANDLE* out) override {
    *out = printer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDevmode(PDEVMODEW* out) override {
    *out = devmode;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetJobInfo(pscommon::JobInfo** out) override {
    *out = job;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteProperty(const char*, const char*, DWORD, DWORD, const void*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteText(const void* data, DWORD size) override {
    stream.append(static_cast<const char*>(data), size);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteToSpooler(const void* data, DWORD size) override {
    spooler.append(static_cast<const char*>(data), size);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteSpoolBuf(const void* data, DWORD size) override {
    stream.append(static_cast<const char*>(data), size);
    return S_OK;
  }

  HANDLE printer = nullptr;
  PDEVMODEW devmode = nullptr;
  pscommon::JobInfo* job = nullptr;
  // The host's PDEVOBJ and helper, when the test gives them.
  PDEVOBJ pdev = nullptr;
  IUnknown* core = nullptr;
  std::string spooler;
  std::string stream;
};

}  // namespace tamsrend
