// The private escapes between the PCL driver's user interface and vorlgfx:
// one vocabulary for both sides, pclshared/private_escapes.h.
#pragma once

#include "pclshared/private_escapes.h"

namespace vorlgfx {
using namespace vorl::escape;
}  // namespace vorlgfx
