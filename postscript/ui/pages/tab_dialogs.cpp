// The output tab's dialogs and its printer web page.
#include "pages/tab_dialogs.h"

#include <string_view>

#include "core/resource_ids.h"

namespace tamsui {

StoredJobKind StoredJobKindOf(const char* job_type) {
  if (!job_type) return StoredJobKind::None;
  const std::string_view type(job_type);
  if (type == "Secure") return StoredJobKind::Secure;
  if (type == "Proof") return StoredJobKind::Proof;
  if (type == "Delay") return StoredJobKind::Delay;
  return StoredJobKind::None;
}

WORD StoredJobTemplate(StoredJobKind kind) {
  switch (kind) {
    case StoredJobKind::Secure: return res::kSecurePrintTemplate;
    case StoredJobKind::Proof: return res::kProofPrintTemplate;
    case StoredJobKind::Delay: return res::kDelayedPrintTemplate;
    case StoredJobKind::None: break;
  }
  return 0;
}

DWORD StoredJobHelpTopic(StoredJobKind kind) {
  switch (kind) {
    case StoredJobKind::Secure: return 10700;
    case StoredJobKind::Proof: return 10701;
    case StoredJobKind::Delay: return 10702;
    case StoredJobKind::None: break;
  }
  return 0;
}

SubDialog* NewCustomSizeDialog(OEMUIPSPARAM*, DWORD) { return nullptr; }
SubDialog* NewStoredJobDialog(OEMUIPSPARAM*, StoredJobKind, DWORD) { return nullptr; }
SubDialog* NewMixedSizeDialog(OEMUIPSPARAM*, DWORD) { return nullptr; }
bool OpenPrinterWebPage(OEMUIPSPARAM*, HWND) { return false; }

}  // namespace tamsui
