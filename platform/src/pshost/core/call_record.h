// The host's record of the calls it makes into its plug-ins, for tests that
// check a plug-in is called in the host's order without a plug-in of their
// own. With the machine fact "pshost.record" set to "1", every call is
// written as one line into the machine's file c:\pshost-calls.log: who was
// called ("ui" or "ps"), the method, its mode or reason, and its answer
// ("ui.CommonUIProp 1 first 0x00000000").
#pragma once

#include <string>
#include <string_view>

#include "vplat/types.h"

namespace vplat::pshost {

inline constexpr std::u16string_view kCallRecordPath = u"c:\\pshost-calls.log";

// Whether the machine asks for the record.
bool recording_calls();
// Appends one line when recording.
void record_call(std::string_view line);
// An HRESULT as the record writes it: "0x" and eight hex digits.
std::string hresult_text(HRESULT hr);

}  // namespace vplat::pshost
