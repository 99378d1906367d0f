// A dialog whose settings cannot be read when it opens: the user is told,
// every control but the buttons that close it is disabled, and OK then
// closes it as Cancel does, storing nothing.
#pragma once

#include <initializer_list>

#include "vplat/windows.h"

namespace vorlui {

// Tells the user (string 9501) and disables the dialog's controls except
// the ones listed.
void ShowDialogNotLoaded(HWND dialog, std::initializer_list<int> still_enabled);

}  // namespace vorlui
