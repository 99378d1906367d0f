// The tooltip windows and their tools.
#include "controls/tooltip_tools.h"

#include "controls/control_event.h"
#include "vplat/user.h"

namespace vorlui {
namespace {

// Builds and sends the tooltip control's messages for a page's tools. A tool is known by its page
// and id together, so text and rectangle calls must repeat the pair it was added with. ToolInfo
// fills the record they share; its rectangle starts empty, so an added tool shows nothing until
// SetTooltipRect gives it an area, usually one from ControlRectOnPage.
TOOLINFOW ToolInfo(HWND page, UINT_PTR tool_id, UINT flags, const WCHAR* text) {
  TOOLINFOW info{};
  // The size without the reserved last member, which older versions of the common controls accept
  // too.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = flags;
  info.hwnd = page;
  info.uId = tool_id;
  info.hinst = GetResourceInstance();
  info.lpszText = const_cast<LPWSTR>(text);
  return info;
}

}  // namespace

HWND CreateTooltipWindow(HWND page, int max_width) {
  HWND tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, page, nullptr, GetResourceInstance(), nullptr);
  if (tooltip && max_width != 0) SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, max_width);
  return tooltip;
}

int AddTooltipTool(HWND page, HWND tooltip, UINT_PTR tool_id, UINT flags, const WCHAR* text) {
  if (!text) return 0;
  TOOLINFOW info = ToolInfo(page, tool_id, flags, text);
  return SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) ? 1 : 0;
}

int SetTooltipText(HWND page, HWND tooltip, UINT_PTR tool_id, UINT flags, const WCHAR* text) {
  if (!text) return 0;
  TOOLINFOW info = ToolInfo(page, tool_id, flags, text);
  SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  return 1;
}

int SetTooltipRect(HWND page, HWND tooltip, UINT_PTR tool_id, UINT flags, const RECT& rect) {
  TOOLINFOW info = ToolInfo(page, tool_id, flags, nullptr);
  info.rect = rect;
  SendMessageW(tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
  return 1;
}

RECT ControlRectOnPage(HWND page, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // Passing two points makes the call treat them as one rectangle, keeping left below right on a
  // mirrored page.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace vorlui
