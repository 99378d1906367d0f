// The plug-in's activation context, made once per process from the
// manifest in its own file: its pages carry it, and its modal dialogs run
// inside it, so that they get the common controls the manifest names.
#pragma once

#include "vplat/windows.h"

namespace tamsui {

// The context, made on first use; INVALID_HANDLE_VALUE when it cannot be.
HANDLE ModuleActivationContext();
// At process detach.
void ReleaseModuleActivationContext();

// The context is active on this thread while the scope lives (nothing
// happens when it cannot be made).
class ActivationScope {
 public:
  ActivationScope();
  ~ActivationScope();
  ActivationScope(const ActivationScope&) = delete;
  ActivationScope& operator=(const ActivationScope&) = delete;

 private:
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

}  // namespace tamsui
