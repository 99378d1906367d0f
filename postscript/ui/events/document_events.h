// tamsui's document events, as the host hands them on from its
// DrvDocumentEvent.
#pragma once

#include "vplat/windows.h"

namespace tamsui {

// The event's answer: 1 success, 0 not handled, -1 failure.
int HandleDocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out);

}  // namespace tamsui
