// The host's helper for its user-interface plug-in: the object it publishes
// (answering IPrintCoreUI2), and the contexts the plug-in names with its
// poemuiobj: one per sheet, or per call that hands one out.
#pragma once

#include <functional>
#include <memory>

#include "pshost/core/settings.h"
#include "vplat/pshost/oem_ui.h"

namespace vplat::pshost {

// One use of the helper. The plug-in's poemuiobj points at `obj`; a context
// is found again only while it lives, so a stale poemuiobj is refused.
struct UiContext {
  UiContext();
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  OEMUIOBJ obj{sizeof(OEMUIOBJ), nullptr};
  std::unique_ptr<Settings> settings;
  HANDLE printer = nullptr;
  bool printer_sheet = false;  // installable options may be set, document options not
  // Before the helper reads the settings: take in what the plug-in changed
  // in the sheet's DEVMODE. After it changed them: show the change.
  std::function<void()> refresh;
  std::function<void()> changed;
  // DrvUpdateUISetting: one of the host's items has a new selection.
  std::function<HRESULT(const OPTITEM* item, DWORD mode)> update_item;
};

UiContext* find_context(PVOID poemuiobj);

// Makes the module's register of live contexts now. Module-wide objects go
// at unload in the reverse order of their making: one that may still hold
// contexts then calls this before it is made, so that the register outlives
// it.
void make_context_register();

// The object the host publishes to its user-interface plug-in: its IUnknown
// answers IPrintCoreUI2 (the same object). Made with one reference.
IPrintCoreUI2* make_core_ui();

}  // namespace vplat::pshost
