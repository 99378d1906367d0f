// The callback compstui calls for every user action on the plug-in's tree
// sheet: choices go into the feature model, Apply ends the sheet's part
// with OK.
#pragma once

#include "vplat/user/compstui.h"

namespace tamsui {

LONG CALLBACK TreeSheetCallback(PCPSUICBPARAM param);

}  // namespace tamsui
