// The plug-in's PDEV: the host's own functions of the four hooked DDI
// calls, the plug-in object, the document's rendering functions and
// document state, and the imageable area taken at EnablePDEV. One per
// host PDEV, zero-filled from the module's heap, found again through the
// PDEVOBJ's pdevOEM.
#pragma once

#include "document/document_info.h"
#include "functions/function_container.h"
#include "vplat/ddi.h"

namespace tamsrend {

class PluginRenderingSystem;

// The hooked calls, in the order of the hook table.
enum HookSlot { kHookSendPage = 0, kHookEscape = 1, kHookStartDoc = 2, kHookEndDoc = 3, kHookCount = 4 };

struct OemPdev {
  PFN host[kHookCount];
  PluginRenderingSystem* owner;
  FunctionContainer* container;  // counted
  JclHandler* jcl;               // the container's
  PropertyHandler* properties;   // the container's
  DocumentInfo* document;        // owned
  RECTL imageable;
};

// The plug-in's PDEV of a PDEVOBJ, or null.
inline OemPdev* OemPdevOf(PDEVOBJ pdevobj) { return pdevobj ? static_cast<OemPdev*>(pdevobj->pdevOEM) : nullptr; }

// Releases the container (and with it the functions) and clears the three
// fields.
void DropFunctions(OemPdev& pdev);

}  // namespace tamsrend
