// The maker's document-monitor client, found through its machine-wide key
// (the monitor program, which must exist, and the client library
// "VdmApi"), loaded while any connection lives. Every call answers 0 when
// the client or its entry is missing.
#pragma once

#include <cstddef>
#include <span>

#include "vdm/vdm_api.h"
#include "vplat/windows.h"

namespace pscommon {

// A connection, 0 when the client is missing or refuses.
[[nodiscard]] vdm::Connection InitializeVigil(DWORD value);
// Ends a connection; the library goes with the last one.
DWORD EndVigilConnection(vdm::Connection connection);
// The job's description: as it is when the client takes the extended data,
// else converted into the older layout. Non-zero when the client took it.
[[nodiscard]] DWORD SubmitVigilData(vdm::Connection connection, vdm::VigilData& data);
[[nodiscard]] DWORD ExecVigil(vdm::Connection connection);
// The connection's job id and client id texts, into buffers of at least
// vdm::kIdTextBytes bytes.
[[nodiscard]] DWORD CreateVigilJobId(vdm::Connection connection, std::span<char> buffer);
[[nodiscard]] DWORD CreateVigilClientId(vdm::Connection connection, std::span<char> buffer);
// A connection can be made (it is ended again at once).
bool IsVigilInstalled();

}  // namespace pscommon
