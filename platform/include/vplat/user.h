// The window manager: windows, messages, dialogs, the predefined controls,
// painting, system values and message boxes.
#pragma once

#include "vplat/user/controls.h"
#include "vplat/user/dialog.h"
#include "vplat/user/message.h"
#include "vplat/user/message_box.h"
#include "vplat/user/paint.h"
#include "vplat/user/system.h"
#include "vplat/user/window.h"
