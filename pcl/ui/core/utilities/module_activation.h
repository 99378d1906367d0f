// vorlui's activation context, active while a ScopedActivation lives: the
// pages, compstui and the system modules vorlui loads take the controls and
// modules the driver's manifest asks for.
#pragma once

#include "pclcommon/base/module_setup.h"
#include "vplat/windows.h"

namespace vorlui {

class ScopedActivation {
 public:
  ScopedActivation() {
    ACTCTXW context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_HMODULE_VALID;
    context.hModule = GetDriverModuleHandle();
    if (!context.hModule) return;
    handle_ = CreateActCtxW(&context);
    if (handle_ == INVALID_HANDLE_VALUE) {
      handle_ = nullptr;
      return;
    }
    if (!ActivateActCtx(handle_, &cookie_)) cookie_ = 0;
  }
  ~ScopedActivation() {
    if (cookie_) DeactivateActCtx(0, cookie_);
    if (handle_) ReleaseActCtx(handle_);
  }
  ScopedActivation(const ScopedActivation&) = delete;
  ScopedActivation& operator=(const ScopedActivation&) = delete;

 private:
  HANDLE handle_ = nullptr;
  ULONG_PTR cookie_ = 0;
};

}  // namespace vorlui
