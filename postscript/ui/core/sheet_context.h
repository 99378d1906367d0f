// What the pages of one open sheet of tamsui share (SheetContext), and what
// the plug-in keeps with the host's own tree (CoreItemUserData).
#pragma once

#include <cstddef>

#include "core/help_table.h"
#include "vplat/pshost/oem_ui.h"
#include "vplat/user/prsht.h"

namespace tamsui {

class FeatureModel;
class DocumentTabPage;

// The host's items whose selections are saved and restored.
inline constexpr std::size_t kMaxSavedHostItems = 256;
// CoreItemUserData flags: the user-size item is wanted.
inline constexpr DWORD kUserSizeWanted = 0x1;

// The plug-in's data with the host's tree (OEMCUIPPARAM.pOEMUserData), in the
// host's heap: the host's helper, the selection of each host item as it was
// when the tree became active, and the user-size flags.
struct CoreItemUserData {
  IPrintCoreUI2* core;
  DWORD saved_selections[kMaxSavedHostItems];
  DWORD user_size_flags;
};

enum class SheetKind : DWORD { Document = 1, Device = 2 };

// One open sheet, in the host's heap (OEMUIPSPARAM.pOEMUserData).
struct SheetContext {
  HANDLE host_sheet;
  PFNCOMPROPSHEET host_sheet_function;
  DWORD unused;
  LONG_PTR tree_sheet;  // the plug-in's tree sheet; on the device sheet, the printer page
  LONG_PTR output_tab;
  LONG_PTR image_quality_tab;
  LONG_PTR options_tab;
  HMODULE resource_module;
  WCHAR help_file[MAX_PATH];
  HelpPair* help_table;
  void* printer_page_state;
  IPrintCoreUI2* core;
  SheetKind kind;
  POPTITEM host_items;
  DWORD host_item_count;
  PDEVMODEW public_devmode;
  bool permission;
  FeatureModel* feature_model;
  DocumentTabPage* pages[5];
  bool new_common_controls;
  // Its set-up went through: a sheet that then never shows one of its tabs
  // could not be shown.
  bool set_up;
  // The sheet was given up for a read of the printer's data that failed:
  // the user is told once.
  bool read_failure_told;
};

}  // namespace tamsui
