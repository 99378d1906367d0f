// The dialogs the output tab opens (custom paper size, stored-job settings,
// mixed-size finishing) and its printer web page button.
#pragma once

#include "pages/page.h"
#include "vplat/pshost/oem_ui.h"

namespace tamsui {

// Controls of the document tabs that others name.
namespace ctl {
inline constexpr int kJobTypeButton = 10903;
inline constexpr int kMixedSizeButton = 10924;
inline constexpr int kCustomSizeButton = 10925;
inline constexpr int kPrinterStatusButton = 10926;
inline constexpr int kSaddleMarginUpDown = 11313;
inline constexpr int kSaddleMarginUnit = 11316;
}  // namespace ctl

enum class StoredJobKind { None, Secure, Proof, Delay };
StoredJobKind StoredJobKindOf(const char* job_type);
// The dialog template and its help topic; 0 for None.
WORD StoredJobTemplate(StoredJobKind kind);
DWORD StoredJobHelpTopic(StoredJobKind kind);

// The dialogs' page objects; null when they cannot be made.
SubDialog* NewCustomSizeDialog(OEMUIPSPARAM* param, DWORD help_topic);
SubDialog* NewStoredJobDialog(OEMUIPSPARAM* param, StoredJobKind kind, DWORD help_topic);
SubDialog* NewMixedSizeDialog(OEMUIPSPARAM* param, DWORD help_topic);

// The printer type the sheet's private settings name; false without them.
[[nodiscard]] bool SheetPrinterType(const OEMUIPSPARAM* param, WORD* type);

// The Z-fold the mixed-size dialog chooses for a first page's size and
// orientation (the size's class of features/mixed_sizes.h); null for none.
const char* ZFoldOptionFor(const char* page_size, const char* orientation);

// Asks the printer for its network address and opens its web page; false
// when nothing was opened.
bool OpenPrinterWebPage(OEMUIPSPARAM* param, HWND owner);

}  // namespace tamsui
