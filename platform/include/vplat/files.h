// Files of the machine root (CreateFileW and friends, directories, find, temporary files, file mapping) and the INI profile functions.
#pragma once

#include "vplat/errors.h"
#include "vplat/types.h"
