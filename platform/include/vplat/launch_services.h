// For tests: what this process asked the system to start or to show and
// that the stand-in records instead (CreateProcessW, ShellExecuteW,
// WinHelpW, HtmlHelpW), in order, and the activation contexts it made and
// activated. Deliverables never include this header.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vplat/types.h"

namespace vplat {

struct LaunchRecord {
  enum class Kind { kProcess, kShellExecute, kWinHelp, kHtmlHelp };
  Kind kind = Kind::kProcess;
  // The caller's window (ShellExecuteW, the help calls); null for none.
  HWND window = nullptr;
  // CreateProcessW's application name; ShellExecuteW's file; the help file.
  std::u16string file;
  // CreateProcessW's command line; ShellExecuteW's parameters.
  std::u16string parameters;
  // ShellExecuteW's operation ("open", ...).
  std::u16string verb;
  // CreateProcessW's and ShellExecuteW's directory.
  std::u16string directory;
  // The help command (HELP_ or HH_); ShellExecuteW's show command;
  // CreateProcessW's wShowWindow when its STARTF_USESHOWWINDOW is set.
  UINT command = 0;
  // The help call's data, and the {control id, help id} pairs it points to
  // for HELP_CONTEXTMENU, HELP_WM_HELP and the HH_TP_ commands (up to the 0
  // id).
  ULONG_PTR data = 0;
  std::vector<DWORD> help_pairs;
  // CreateProcessW: creation flags, STARTUPINFOW.cb and dwFlags, and whether
  // handles are inherited.
  DWORD creation_flags = 0;
  DWORD startup_size = 0;
  DWORD startup_flags = 0;
  bool inherit_handles = false;
};

// The starts and help calls since the last clear.
VPLAT_API std::vector<LaunchRecord> launches();
VPLAT_API void clear_launches();

// An activation context's life and its activations, in order; `depth` is the
// thread's nesting after the event (an activation makes it one deeper).
struct ActivationRecord {
  enum class Event { kCreate, kActivate, kDeactivate, kRelease };
  Event event = Event::kCreate;
  HANDLE context = nullptr;
  std::u16string source;  // the module file the context was made from
  std::size_t depth = 0;
};

VPLAT_API std::vector<ActivationRecord> activation_records();
VPLAT_API void clear_activation_records();
// The contexts active on the calling thread, the innermost last.
VPLAT_API std::vector<HANDLE> active_contexts();

}  // namespace vplat
