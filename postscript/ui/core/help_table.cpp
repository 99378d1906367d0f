// Help for a control by the control-to-topic table.
#include "core/help_table.h"

#include "vplat/user/shell.h"

namespace tamsui {

bool ShowControlHelp(const WCHAR* help_file, const HelpPair* pairs, HWND control) {
  if (!help_file || !control) return false;
  const DWORD id = static_cast<DWORD>(GetDlgCtrlID(control));
  // The first pair for a control decides, a later one is not reached. A null table runs no step,
  // and the zero control ends the list, so the table must carry it.
  for (const HelpPair* pair = pairs; pair && pair->control != 0; ++pair) {
    if (pair->control != id) continue;
    if (pair->topic == kNoHelpTopic) return false;
    HtmlHelpW(nullptr, help_file, HH_HELP_CONTEXT, pair->topic);
    return true;
  }
  return false;
}

}  // namespace tamsui
