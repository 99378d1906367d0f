// The callback compstui calls for every user action on the plug-in's tree
// sheet: choices go into the feature model, the tree's push buttons show
// the About dialog, put the defaults back or show the help, Apply ends the
// sheet's part with OK; and compstui's shared push button shows the text
// of the item that has the focus.
#pragma once

#include "vplat/user/compstui.h"

namespace tamsui {

LONG CALLBACK TreeSheetCallback(PCPSUICBPARAM param);

// The window properties of the shared push button's relabelling.
inline constexpr const char16_t* kOldProcProperty = u"KvpsOldProc";
inline constexpr const char16_t* kButtonInfoProperty = u"KvpsAdvancedButtonInfo";

}  // namespace tamsui
