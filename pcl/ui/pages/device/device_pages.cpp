// The device sheet's pages.
#include "pages/device/device_pages.h"

#include "controls/message_routing.h"

namespace vorlui {

// Forwards the window messages of four dialogs to one shared router, picked at compile time by the
// page index and by whether the dialog is a sheet page or a modal one. No state is kept here; the
// router's answer goes straight back to Windows.
INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kDevicePageIndex, kSheetPage>(page, message, wParam, lParam);
}

INT_PTR CALLBACK DeviceOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kDeviceOptionsPageIndex, kSheetPage>(page, message, wParam, lParam);
}

INT_PTR CALLBACK DeviceFeaturePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kDeviceOwnerButtonPageIndex, kSheetPage>(page, message, wParam, lParam);
}

INT_PTR CALLBACK OwnerDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kOwnerDialogIndex, kModalDialog>(page, message, wParam, lParam);
}

}  // namespace vorlui
