// The three ways the host lets tamsui into its sheets: CommonUIProp (the
// plug-in joins, hides and watches the host's own item tree),
// DocumentPropertySheets and DevicePropertySheets (the plug-in adds pages:
// its tree sheet of advanced settings over the feature model and the
// document tabs; the printer page). Each sheet's pages share a
// SheetContext kept in the host's heap.
#pragma once

#include <string>

#include "core/sheet_context.h"
#include "vplat/pshost/oem_ui.h"

namespace tamsui {

class CoreUiProxy;

// CommonUIProp for OEMCUIP_DOCPROP and OEMCUIP_PRNPROP: first call, the
// plug-in's data and callback and its item count; second call, its items
// (the user-size item) or, on the device tree, compstui's installable
// options heading and its items hidden.
[[nodiscard]] bool HandleCommonUIProp(DWORD mode, OEMCUIPPARAM* param, IPrintCoreUI2* core);
// The sheet function's reasons; the answer is also stored in info->Result.
LONG HandleDocumentSheets(PPROPSHEETUI_INFO info, LPARAM lParam, CoreUiProxy* proxy);
LONG HandleDeviceSheets(PPROPSHEETUI_INFO info, LPARAM lParam, IPrintCoreUI2* core);

// The tree sheet's title: `format` (its "%s" the PPD's nickname), cut to
// the characters the sheet keeps.
std::u16string TreeSheetTitle(const WCHAR* format, const WCHAR* nickname);
// Hides the item named `name` (a compstui string id or a text) and every
// item below it, up to the next item at its level or above.
void HideHostItemTree(const WCHAR* name, DWORD count, POPTITEM items);
// True when `keyword` is one of the features in the host's printer data
// "FeatureKeyword" (the installable options).
bool IsPpdFeatureKeyword(HANDLE printer, const char* keyword);
// The printer page's template for the printer's capabilities: 10100 with
// job accounting, 10101 with a job owner only; false with neither.
[[nodiscard]] bool GetPrinterPageTemplate(HANDLE printer, WORD* template_id);
bool IsWindowsXPOrLater();
// The process's activation context of the pages, made once from the
// module's manifest; false (the page goes without it) when it cannot be.
bool EnsurePageActivationContext(PROPSHEETPAGEW* page);
// Releases the activation context at the module's detach.
void ReleasePageActivationContext();

// The plug-in's callback of the host's device tree.
LONG APIENTRY DeviceItemCallback(PCPSUICBPARAM param, OEMCUIPPARAM* oem);

}  // namespace tamsui
