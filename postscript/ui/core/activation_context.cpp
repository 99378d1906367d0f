// The activation context's functions are bound from kernel32 by name: the
// systems before them have none, and the plug-in goes without.
#include "core/activation_context.h"

#include <cstdint>

#include "core/resource_ids.h"
#include "pscommon/module/module.h"

namespace tamsui {
namespace {

HANDLE g_context = INVALID_HANDLE_VALUE;

template <typename F>
F Kernel32(const char* name) {
  return reinterpret_cast<F>(GetProcAddress(GetModuleHandleW(u"kernel32.dll"), name));
}

}  // namespace

HANDLE ModuleActivationContext() {
  if (g_context != INVALID_HANDLE_VALUE) return g_context;
  const auto create = Kernel32<HANDLE(WINAPI*)(PCACTCTXW)>("CreateActCtxW");
  WCHAR path[MAX_PATH] = {};
  if (!create || GetModuleFileNameW(pscommon::GetModuleInstance(), path, MAX_PATH - 1) == 0)
    return INVALID_HANDLE_VALUE;
  ACTCTXW context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = path;
  context.lpResourceName = reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(res::kManifestResource));
  g_context = create(&context);
  return g_context;
}

void ReleaseModuleActivationContext() {
  if (g_context == INVALID_HANDLE_VALUE) return;
  if (const auto release = Kernel32<void(WINAPI*)(HANDLE)>("ReleaseActCtx")) release(g_context);
  g_context = INVALID_HANDLE_VALUE;
}

ActivationScope::ActivationScope() {
  const HANDLE context = ModuleActivationContext();
  const auto activate = Kernel32<BOOL(WINAPI*)(HANDLE, ULONG_PTR*)>("ActivateActCtx");
  active_ = context != INVALID_HANDLE_VALUE && activate && activate(context, &cookie_);
}

ActivationScope::~ActivationScope() {
  if (!active_) return;
  if (const auto deactivate = Kernel32<BOOL(WINAPI*)(DWORD, ULONG_PTR)>("DeactivateActCtx")) deactivate(0, cookie_);
}

}  // namespace tamsui
