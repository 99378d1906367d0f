// Help, the shell's "open" (recorded, nothing shown or started) and the
// process's default layout.
#include <atomic>

#include "kernel/launches.h"
#include "user/window.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/user/shell.h"

namespace vplat::user {
namespace {

// Atomic because any thread may set or read the layout without a lock.
std::atomic<DWORD> g_layout{0};

// A help command whose data points to {control id, help id} pairs.
bool has_pairs(UINT command, bool html) {
  // WinHelp and HTML Help number their commands separately, so the API in use decides which pair
  // of commands counts.
  return html ? command == HH_TP_HELP_CONTEXTMENU || command == HH_TP_HELP_WM_HELP
              : command == HELP_CONTEXTMENU || command == HELP_WM_HELP;
}

// Copies the table flat, control id then help id: {100, 5, 101, 6, 0} gives {100, 5, 101, 6}.
std::vector<DWORD> pairs_at(ULONG_PTR data) {
  std::vector<DWORD> out;
  // A caller's table ends with a 0 id; the bound keeps a table without one
  // from being read past any sane length.
  constexpr std::size_t kMostPairs = 4096;
  const auto* p = reinterpret_cast<const DWORD*>(data);
  // A null table gives an empty list. The help id is read only after a non-zero control id, so a
  // table may end in a single 0.
  for (std::size_t i = 0; p && i < kMostPairs && p[2 * i] != 0; ++i) {
    out.push_back(p[2 * i]);
    out.push_back(p[2 * i + 1]);
  }
  return out;
}

void record_help(LaunchRecord::Kind kind, HWND window, LPCWSTR file, UINT command, ULONG_PTR data) {
  LaunchRecord r;
  r.kind = kind;
  r.window = window;
  r.file = wview(file);
  r.command = command;
  r.data = data;
  // The table belongs to the caller, so its pairs are copied during the call. For other commands
  // `data` is kept as a plain number and not read through.
  if (has_pairs(command, kind == LaunchRecord::Kind::kHtmlHelp)) r.help_pairs = pairs_at(data);
  kernel::record_launch(std::move(r));
}

// Null becomes an empty string here; ShellExecuteA restores the null from the original pointer.
std::u16string from_ansi(LPCSTR s) { return s ? ansi_to_utf16(s) : std::u16string(); }

}  // namespace

DWORD process_layout() { return g_layout; }

}  // namespace vplat::user

using namespace vplat;
using namespace vplat::user;

extern "C" {

// TRUE means that the request was recorded; the window handle is stored without a check.
BOOL WINAPI WinHelpW(HWND window, LPCWSTR help_file, UINT command, ULONG_PTR data) {
  VPLAT_FAIL_POINT("WinHelpW", ERROR_FILE_NOT_FOUND, FALSE);
  record_help(LaunchRecord::Kind::kWinHelp, window, help_file, command, data);
  return TRUE;
}

HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
  record_help(LaunchRecord::Kind::kHtmlHelp, caller, file, command, data);
  // No help window is made, so there is no handle to give.
  return nullptr;
}

HINSTANCE WINAPI ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT show) {
  // A failure is reported in the return value, which must be 32 or less; callers compare it with
  // that bound.
  VPLAT_FAIL_POINT("ShellExecuteW", ERROR_FILE_NOT_FOUND, reinterpret_cast<HINSTANCE>(SE_ERR_FNF));
  LaunchRecord r;
  r.kind = LaunchRecord::Kind::kShellExecute;
  r.window = window;
  r.verb = wview(operation);
  r.file = wview(file);
  r.parameters = wview(parameters);
  r.directory = wview(directory);
  // The show command shares the record's `command` field with the help commands, so `kind` tells
  // how to read it.
  r.command = static_cast<UINT>(show);
  kernel::record_launch(std::move(r));
  // The platform answers a value above 32 for success.
  return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(42));
}

HINSTANCE WINAPI ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                               INT show) {
  VPLAT_FAIL_POINT("ShellExecuteA", ERROR_FILE_NOT_FOUND, reinterpret_cast<HINSTANCE>(SE_ERR_FNF));
  // The converted texts are locals because ShellExecuteW receives pointers into them and they must
  // last until it returns.
  const std::u16string op = from_ansi(operation), f = from_ansi(file), p = from_ansi(parameters),
                       d = from_ansi(directory);
  // A null argument is passed on as null, not as an empty text. The call also goes through the
  // fail point of ShellExecuteW.
  return ShellExecuteW(window, operation ? op.c_str() : nullptr, file ? f.c_str() : nullptr,
                       parameters ? p.c_str() : nullptr, directory ? d.c_str() : nullptr, show);
}

BOOL WINAPI SetProcessDefaultLayout(DWORD layout) {
  VPLAT_FAIL_POINT("SetProcessDefaultLayout", ERROR_INVALID_PARAMETER, FALSE);
  // LAYOUT_RTL is the one bit accepted; any other fails and leaves the current layout in place. 0
  // sets it back to the initial value.
  if (layout & ~LAYOUT_RTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  g_layout = layout;
  return TRUE;
}

BOOL WINAPI GetProcessDefaultLayout(DWORD* layout) {
  VPLAT_FAIL_POINT("GetProcessDefaultLayout", ERROR_NOACCESS, FALSE);
  // A null pointer is answered with an error before anything is written.
  if (!layout) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *layout = g_layout;
  return TRUE;
}

}  // extern "C"
