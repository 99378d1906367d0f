// The application side of the platform's graphics interface: device contexts
// and their objects, drawing, text, bitmaps, and printing.
#pragma once

#include "vplat/gdi/dc.h"
#include "vplat/gdi/draw.h"
#include "vplat/gdi/print.h"
#include "vplat/gdi_types.h"
