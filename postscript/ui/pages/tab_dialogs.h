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

// Whether a secure or proof job, as its dialog's Cancel left it, lacks a
// text it is kept only with: its user id, or a secure job's PIN. The job
// type then goes back to a normal job. With `unread_is_missing` (the dialog
// could not be made) a text that cannot be read counts as missing.
bool StoredJobLacksItsTexts(FeatureModel* model, const char* job_type, bool unread_is_missing = false);

// The dialogs' page objects; null when they cannot be made.
SubDialog* NewCustomSizeDialog(OEMUIPSPARAM* param, DWORD help_topic);
SubDialog* NewStoredJobDialog(OEMUIPSPARAM* param, StoredJobKind kind, DWORD help_topic);
SubDialog* NewMixedSizeDialog(OEMUIPSPARAM* param, DWORD help_topic);

// The printer type the sheet's private settings name; false without them.
[[nodiscard]] bool SheetPrinterType(const OEMUIPSPARAM* param, WORD* type);

// The mixed-size dialog's own class of a first page's size: 1 for "A3",
// "B4", "Tabloid", "KV16-KAI", "KV16-KAI-GCO", 2 for "A4", "B5", "Letter",
// "KV8-KAI", "KV8-KAI-GCO", 0 for any other (exact; null is none).
int MixedPaperClass(const char* page_size);
// The size of the pages mixed with a first page of `page_size`, by
// MixedPageSizePairs; null when it has no partner.
const char* MixedPartnerSize(const char* page_size);
// The Z-fold the mixed-size dialog chooses for a first page's size and
// orientation, by ZFoldTable over MixedPaperClass; null for none.
const char* ZFoldOptionFor(const char* page_size, const char* orientation);

// Asks the printer for its network address and opens its web page; false
// when nothing was opened.
bool OpenPrinterWebPage(OEMUIPSPARAM* param, HWND owner);

}  // namespace tamsui
