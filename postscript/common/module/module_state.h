// The module's state, shared by the files of the module folder: one record
// per module, from its process attach to its detach.
#pragma once

#include <array>

#include "drivershared/handles.h"
#include "pscommon/module/module.h"
#include "pscommon/module/printer_functions.h"
#include "vplat/windows.h"

namespace pscommon {

struct ModuleState {
  HINSTANCE instance = nullptr;
  CRITICAL_SECTION lock{};
  bool lock_made = false;
  UniqueHeap heap;  // none after shut-down
  UniqueLibrary function_module;
  OupmFunctionProc function_entry = nullptr;
  std::array<CleanupCallback, kMaxCleanupCallbacks> cleanup{};
  std::size_t cleanup_count = 0;
  WCHAR directory[MAX_PATH] = {};  // with its final backslash
  WCHAR file_name[MAX_PATH] = {};
};

ModuleState& State();

// Forgets the live blocks of a heap that is being destroyed.
void ForgetBlocksOf(HANDLE heap);

}  // namespace pscommon
