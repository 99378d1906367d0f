// The printer identity and the name of the printer's per-user registry key.
//
// Settings that belong to a user rather than to a document live under
// HKEY_CURRENT_USER in one key per printer, named after a 16-byte identity
// made once per printer and kept in its printer data as "PRNID". The key is
// the model database's per-user base path (header item 33) followed directly
// by the identity's 32 upper-case hexadecimal digits.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vplat/windows.h"

// The 16-byte printer identity in its stored byte order.
using PrinterIdentity = std::array<std::uint8_t, 16>;

inline constexpr const WCHAR* kPrinterIdValue = u"PRNID";

// Makes a new identity: the MD5 digest of the 8-byte little-endian value of
// the C time() at creation followed by the UTF-16 bytes of the printer's name
// (GetPrinterW level 1 pName, without its terminator). Nothing is stored.
// 1 on success; 0 for a null output or when the printer information cannot
// be read. Two identities must not be made at the same moment: the time is
// one of only two inputs.
[[nodiscard]] int CreatePrinterId(HANDLE printer, PrinterIdentity* out);

// Reads "PRNID" (REG_BINARY, exactly 16 bytes): 1 on success.
[[nodiscard]] int ReadPrinterId(HANDLE printer, PrinterIdentity* out);

// Writes "PRNID" only when the printer has no such value yet: 1 when the
// value existed or was written; 0 when the test or the write failed. An
// existing identity is never overwritten.
[[nodiscard]] int StorePrinterId(HANDLE printer, const PrinterIdentity& id);

// The identity of the printer, made and stored first when it has none: 1
// with the stored identity in *out.
[[nodiscard]] int EnsurePrinterId(HANDLE printer, PrinterIdentity* out);

// base_path, the 32 digits (two per byte in stored order, high nibble first)
// and, when `subkey` is given, a backslash and the subkey. The base path is
// used as it comes from the model database, without adding a separator.
void FormatPrinterKeyPath(const WCHAR* base_path, const PrinterIdentity& id, const WCHAR* subkey,
                          std::u16string& out);

// Subkeys of the per-user key.
inline constexpr const WCHAR* kStampsSubkey = u"Stamps";
inline constexpr const WCHAR* kStampsOthersSubkey = u"Stamps\\Others";
inline constexpr const WCHAR* kPaperMarginSubkey = u"Paper Margin";

// The per-user path of "Stamps" (which 0) or "Stamps\Others" (which 1); 0
// for another `which` or on failure. The identity is made when missing.
[[nodiscard]] int GetStampsKeyPath(HANDLE printer, std::u16string& out, int which);

// The per-user path of "Paper Margin"; 0 on failure. The identity is made
// when missing.
[[nodiscard]] int GetPaperMarginKeyPath(HANDLE printer, std::u16string& out);
