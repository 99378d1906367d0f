// The registry (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER), kept in the machine database.
#pragma once

#include "vplat/errors.h"
#include "vplat/types.h"
