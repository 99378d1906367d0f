// tamsui's document events, as the host hands them on from its
// DrvDocumentEvent: one context per printer handle from CREATEDCPRE to
// DELETEDC, the print-time checks of a stored job at STARTDOC, and the job
// information handed to the rendering plug-in at STARTDOCPOST.
#pragma once

#include "vplat/windows.h"

namespace tamsui {

// The event's answer: 1 success, 0 not handled, -1 failure (the job is not
// printed).
int HandleDocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out);

}  // namespace tamsui
