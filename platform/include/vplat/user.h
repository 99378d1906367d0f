// The window manager: windows, messages, dialogs, the predefined controls
// and the common controls, property sheets, the common dialogs, painting,
// system values, message boxes, help and the shell's "open".
#pragma once

#include "vplat/user/commctrl.h"
#include "vplat/user/commdlg.h"
#include "vplat/user/controls.h"
#include "vplat/user/dialog.h"
#include "vplat/user/lists.h"
#include "vplat/user/message.h"
#include "vplat/user/message_box.h"
#include "vplat/user/paint.h"
#include "vplat/user/prsht.h"
#include "vplat/user/shell.h"
#include "vplat/user/system.h"
#include "vplat/user/window.h"
