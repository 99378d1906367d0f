// The document events. The job's prompts and its hand-over to the rendering
// plug-in are not done yet: every event is answered as not handled, so the
// host goes on as it would without a plug-in.
#include "events/document_events.h"

#include "vplat/gdi.h"

namespace tamsui {

int HandleDocumentEvent(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID) { return DOCUMENTEVENT_UNSUPPORTED; }

}  // namespace tamsui
