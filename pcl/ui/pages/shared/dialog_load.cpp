// A dialog that could not read its settings.
#include "pages/shared/dialog_load.h"

#include <algorithm>

#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"

namespace vorlui {
namespace {

// Disables a dialog's child windows except the listed ids and then shows a warning, with the list
// carried to the enumeration callback through its LPARAM.
struct Keep {
  std::initializer_list<int> ids;
};

BOOL CALLBACK DisableChild(HWND child, LPARAM lParam) {
  const auto* keep = reinterpret_cast<const Keep*>(lParam);
  const int id = GetDlgCtrlID(child);
  if (std::find(keep->ids.begin(), keep->ids.end(), id) == keep->ids.end()) EnableWindow(child, FALSE);
  return TRUE;
}

}  // namespace

void ShowDialogNotLoaded(HWND dialog, std::initializer_list<int> still_enabled) {
  const Keep keep{still_enabled};
  // The enumeration ends before this call returns, so the callback may use the local list. It
  // comes before the message box, so the controls are already off while the user reads.
  EnumChildWindows(dialog, &DisableChild, reinterpret_cast<LPARAM>(&keep));
  (void)ShowResourceMessageBox(dialog, static_cast<int>(vorlres::id(vorlres::StringId::kMessageCaption)), nullptr,
                               MB_ICONWARNING, static_cast<int>(vorlres::id(vorlres::StringId::kDialogNotLoaded)),
                               nullptr);
}

}  // namespace vorlui
