// The user name that a job carries in its annotation and its job header.
#pragma once

#include "vplat/windows.h"

namespace vorlui {

// The job's user name into `buffer` (*capacity characters; *capacity takes
// the length of "UnknownUser" when that is given): the caller's name unless
// it is exactly "SYSTEM"; for "SYSTEM" (or when the name cannot be read) the
// Winlogon "DefaultUserName" of at most 1024 bytes. An empty or blank name
// becomes "UnknownUser". FALSE when neither name could be read.
[[nodiscard]] BOOL GetPrintUserName(WCHAR* buffer, DWORD* capacity);

}  // namespace vorlui
