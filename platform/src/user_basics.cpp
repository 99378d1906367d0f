// The window-manager calls of user_basics.h, before the headless window
// manager takes them over: no application window is active, the desktop is
// one fixed handle, and its DCs are memory DCs compatible with the screen.
#include "vplat/user_basics.h"

#include <mutex>
#include <set>

#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/gdi.h"
#include "vplat/kernel.h"

namespace {

const HWND kDesktop = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10010));

struct WindowDcs {
  std::mutex m;
  std::set<HDC> given;
};

WindowDcs& window_dcs() {
  static auto* d = new WindowDcs;
  return *d;
}

}  // namespace

extern "C" {

HWND WINAPI GetActiveWindow() { return nullptr; }

HWND WINAPI GetDesktopWindow() { return kDesktop; }

HDC WINAPI GetDC(HWND hwnd) {
  VPLAT_FAIL_POINT("GetDC", nullptr);
  if (hwnd && hwnd != kDesktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  WindowDcs& d = window_dcs();
  std::lock_guard g(d.m);
  d.given.insert(dc);
  return dc;
}

int WINAPI ReleaseDC(HWND, HDC hdc) {
  WindowDcs& d = window_dcs();
  {
    std::lock_guard g(d.m);
    if (!d.given.erase(hdc)) return 0;
  }
  DeleteDC(hdc);
  return 1;
}

}  // extern "C"
