// The plug-in's four rendering functions, by name and priority: the job
// control handler and the property handler run first (priority 1), the
// document monitor and the procedure server after them (priority 0).
#pragma once

#include "functions/rendering_function.h"

namespace tamsrend {

class JclHandler final : public RenderingFunction {
 public:
  const char* GetName() const override { return "JclHandler"; }
  HRESULT SaveState() override { return S_OK; }
};

class PropertyHandler final : public RenderingFunction {
 public:
  const char* GetName() const override { return "PropertyHandler"; }
  HRESULT SaveState() override { return S_OK; }
  // A property record of `owner` into the document.
  HRESULT WriteProperty(const char* owner, const char* name, DWORD type, DWORD size, const void* data);
};

class DocumentMonitor final : public RenderingFunction {
 public:
  const char* GetName() const override { return "DocumentMonitor"; }
  HRESULT SaveState() override { return S_OK; }
};

class PSProcServer final : public RenderingFunction {
 public:
  const char* GetName() const override { return "PSProcServer"; }
  HRESULT SaveState() override { return S_OK; }
};

}  // namespace tamsrend
