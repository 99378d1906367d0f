// Values and facts of a printer by its handle: the support types and the
// network address the plug-ins keep in its printer data, its identity (which
// names its per-user key), the clean-up of per-user keys, its port's
// protocol, and its PRINTER_INFO_2.
#pragma once

#include <cstdint>
#include <vector>

#include "vplat/spooler.h"
#include "vplat/windows.h"

namespace pscommon {

// REG_SZ and REG_DWORD writes of the printer's data; true on success.
[[nodiscard]] bool SetUserModePrinterDriver(HANDLE printer, const WCHAR* file_name);
[[nodiscard]] bool SetNetAddress(HANDLE printer, const WCHAR* text);
[[nodiscard]] bool SetSupportJCL(HANDLE printer, WORD value);
[[nodiscard]] bool SetSupportPagestack(HANDLE printer, WORD value);
[[nodiscard]] bool SetSupportSecurePrint(HANDLE printer, WORD value);
// "OEMNetAddress" into `buffer` of *size bytes: on success *size becomes the
// text's bytes without its terminator; on failure the size the system says.
[[nodiscard]] bool GetNetAddress(HANDLE printer, WCHAR* buffer, DWORD* size);
// False when the value is missing.
[[nodiscard]] bool GetSupportPagestack(HANDLE printer, WORD* value);

// The printer's identity, "OEMPrinterID": read into `identity` (when given)
// when the printer has one; otherwise made (from `identity` when it is given
// and not all zero, else a new UUID), written and copied to `identity`. An
// identity text that is not a UUID counts as none: it could not name a
// per-user key. One that cannot be read is neither read nor made: false.
[[nodiscard]] bool EnsurePrinterId(HANDLE printer, GUID* identity);
// The identity text of the printer (36 characters and the terminator) when it
// has a valid one.
[[nodiscard]] bool ReadPrinterIdText(HANDLE printer, WCHAR (&text)[37]);
// Why a printer's per-user key has no path.
enum class UserKeyFault {
  None,
  NoIdentity,       // the printer has none yet: it has no key of the user's either
  InvalidIdentity,  // its identity is no UUID, which could name another key
  Unread,           // its identity could not be read (the last error says why)
  Unnamed,          // the driver's key could not be named, or the path does not fit
};
// The path of the printer's per-user key under HKEY_CURRENT_USER; false
// with why in `fault`, when given.
[[nodiscard]] bool PerUserKeyPath(HANDLE printer, WCHAR* buffer, std::size_t capacity,
                                  UserKeyFault* fault = nullptr);

// Deletes the printer's per-user key; true when its identity could be read
// and the key was deleted.
[[nodiscard]] bool RemoveUserSettings(HANDLE printer);
// Deletes the per-user keys that belong to no local printer and whose stored
// attributes mark a local printer (0x40); the number deleted. Nothing is
// deleted when a local printer cannot be listed or opened, or its identity
// cannot be read or is no UUID: its key would pass for a stale one.
int RemoveStaleUserSettings();

// False for "FILE:", COM or LPT with digits and a colon, "KVUSB...", USB with
// three digits and then a comma or the end, and "\\..."; true for any other
// port.
bool IsNetworkPort(const WCHAR* port);
// Records the printer's port in "OEMLastCheckedPort" and its protocol in
// "Protocol" (16 for a network port, else 0); false (nothing written) when
// the port is the one last checked (case and a final colon aside), or on a
// failed write.
[[nodiscard]] bool UpdatePortProtocol(HANDLE printer, const WCHAR* port);

// The printer's PRINTER_INFO_2 in a block of the module's allocator (freed
// with FreePrinterInfo), or null.
PRINTER_INFO_2W* GetPrinterInfo2(HANDLE printer);
void FreePrinterInfo(PRINTER_INFO_2W* info);
// The spooler's answer about a printer (GetPrinterW) or its driver
// (GetPrinterDriverW) at `level`, in a block aligned for its records; empty
// when there is no answer of at least `min_size` bytes. The record is at the
// block's start (`InfoRecord`).
std::vector<std::uint64_t> QueryPrinterInfo(HANDLE printer, DWORD level, std::size_t min_size);
std::vector<std::uint64_t> QueryPrinterDriverInfo(HANDLE printer, DWORD level, std::size_t min_size);
template <typename Info>
const Info* InfoRecord(const std::vector<std::uint64_t>& block) {
  return block.empty() ? nullptr : reinterpret_cast<const Info*>(block.data());
}

// The printer prints raw data only (PRINTER_ATTRIBUTE_RAW_ONLY).
bool IsRawOnlyPrinter(HANDLE printer);

}  // namespace pscommon
