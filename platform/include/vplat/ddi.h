// The printer-driver interface between the graphics engine and a graphics
// DLL: types and engine objects, the function table and device description,
// fonts and glyph runs, and the engine's services.
#pragma once

#include "vplat/ddi/driver.h"
#include "vplat/ddi/fonts.h"
#include "vplat/ddi/services.h"
#include "vplat/ddi/types.h"
