// The user-interface plug-in seen through the host's record of its calls
// (pshost/core/call_record.h): an object of the plug-in's interface that
// writes a line for each call and hands it on.
#pragma once

#include "vplat/pshost/oem_ui.h"

namespace vplat::pshost {

// Takes over the caller's reference to `plugin`; the three calls of the
// newer interface reach it only when `newer` says it has them.
IPrintOemUI2* make_recording_ui(IPrintOemUI* plugin, bool newer);

// The line of the plug-in's callback in the host's tree.
void record_item_callback(LONG reason, LONG answer);

}  // namespace vplat::pshost
