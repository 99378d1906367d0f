// Modules (LoadLibrary and friends) and resources (strings, dialog templates, bitmaps, icons, binary resources).
#pragma once

#include "vplat/errors.h"
#include "vplat/types.h"
