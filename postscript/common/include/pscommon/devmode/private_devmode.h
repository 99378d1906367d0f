// The plug-ins' private part of the DEVMODE: 200 bytes that the system's
// PostScript driver keeps behind its own part and hands to both plug-ins,
// holding the '$' keywords. A part is a byte buffer read and written at fixed
// little-endian offsets:
//
//   0 size (DWORD 200)  4 "QMWT"  8 "0040"  then the body from byte 12:
//   body 0 printer type (WORD)       body 2 reserved
//   body 4 printer identity (16)     body 20 flag bits (DWORD)
//   body 24 tray/media code (WORD)   body 26 "$SpecifyDocName" index
//   body 28 "$DocumentName" (25 UTF-16)  body 78 "$StartPrintTime" (minute, hour)
//   body 80 "$IntUserSizeName" (32 UTF-16)  body 144/148 "$IntUserPtWidth"/"Height"
//   body 164 "$BannerSheet" index     body 166 image-rotation mode (WORD)
//   body 168 "$BindMarginLocation" index  body 172/176/180 bind and saddle widths
//   body 184 "$MixSizedOrientation" index  body 186 "$GraphicsMode"/"$ColorBalanceTarget"
//
// Its '$' keywords are read and written through the keyword table
// (devmode_keywords.h); this header holds the part's header, its fixed
// fields and the four operations the host asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pscommon/printerdata/printer_data_store.h"
#include "vplat/devmode.h"
#include "vplat/pshost/oem.h"
#include "vplat/windows.h"

namespace pscommon {

inline constexpr std::size_t kPrivateDevmodeSize = 200;
inline constexpr std::size_t kPrivateHeaderSize = 12;
inline constexpr std::size_t kPrivateBodySize = kPrivateDevmodeSize - kPrivateHeaderSize;
// The signature and the current version, as their bytes.
inline constexpr char kPrivateSignature[4] = {'Q', 'M', 'W', 'T'};
inline constexpr char kPrivateVersion[4] = {'0', '0', '4', '0'};

// Body offsets of the fixed fields.
namespace private_field {
inline constexpr std::size_t kPrinterType = 0;
inline constexpr std::size_t kPrinterId = 4;
inline constexpr std::size_t kFlags = 20;
inline constexpr std::size_t kTrayMediaCode = 24;
inline constexpr std::size_t kImageRotationMode = 166;
}  // namespace private_field

// The flag bits at body offset 20.
namespace private_flag {
inline constexpr DWORD kUseDocumentMonitor = 0x1;
inline constexpr DWORD kStapleNotificationForVigil = 0x2;
inline constexpr DWORD kJobSecure = 0x4;
inline constexpr DWORD kJobProof = 0x8;
inline constexpr DWORD kIntUserSize = 0x10;
inline constexpr DWORD kImageRotation = 0x20;
inline constexpr DWORD kJobDelay = 0x40;
inline constexpr DWORD kDisableFrameNup = 0x200;
inline constexpr DWORD kSaddleMargin = 0x400;
inline constexpr DWORD kMixSizedStapleDocument = 0x800;
inline constexpr DWORD kMixSizedPunchDocument = 0x1000;
inline constexpr DWORD kColorBalanceAdjustment = 0x2000;
}  // namespace private_flag

// True for a part of at least 200 bytes that begins {200, "QMWT", "0040"}.
bool IsCurrentPrivateDevmode(std::span<const std::uint8_t> part);
// The size of a private part (OEMDM_SIZE); false for a null pointer.
[[nodiscard]] bool GetPrivateDevmodeSize(DWORD* size);
// The defaults (OEMDM_DEFAULT) into a part of at least 200 bytes.
[[nodiscard]] bool InitPrivateDevmode(std::span<std::uint8_t> part);
// Takes every keyword of `input` into `output` (OEMDM_MERGE), then the
// input's printer type and identity where the output has none, and always
// its tray/media code. An input that is not a current part of 200 bytes
// (shorter, foreign, of another version) is not read: the output keeps
// what it holds.
[[nodiscard]] bool MergePrivateDevmode(std::span<std::uint8_t> output, std::span<const std::uint8_t> input);
// Brings `input` of any version to the version `output` says (OEMDM_CONVERT):
// a copy between current parts of equal size, else the chain of steps
// 0010 -> 0020 -> 0030 -> 0040 -> 0140. Whatever cannot be converted (no
// signature, an unknown version, an older target, an input shorter than it
// says) leaves the defaults in `output`. False only for an output shorter
// than 200 bytes.
[[nodiscard]] bool ConvertPrivateDevmode(std::span<std::uint8_t> output, std::span<const std::uint8_t> input);
// The caller's part of a DevMode call (OEMDM_CONVERT, OEMDM_MERGE), which
// the host lays at pOEMDMIn inside the caller's DEVMODE: it reaches to the
// end of that DEVMODE's driver-extra bytes, so that an older, larger part is
// read whole, and never further. Without the DEVMODE, as long as the part's
// own header says, up to the largest part a host keeps. Empty without an
// input part, or for one outside its DEVMODE. cbBufSize is the output's size
// and says nothing of the input.
std::span<const std::uint8_t> DevModeCallInput(const OEMDMPARAM& param);
// The private part inside a full DEVMODE of `size` bytes: the first place in
// its driver-extra bytes that begins {200, "QMWT", "0040"} with the whole
// part inside the bytes; empty when there is none.
std::span<std::uint8_t> FindPrivateDevmode(std::span<std::uint8_t> devmode);

// The fixed fields. A part shorter than 200 bytes reads as 0 and is not
// written.
WORD GetDevmodePrinterType(std::span<const std::uint8_t> part);
void SetDevmodePrinterType(std::span<std::uint8_t> part, WORD type);
void SetDevmodePrinterId(std::span<std::uint8_t> part, const std::uint8_t (&identity)[16]);
WORD GetDevmodeTrayMediaCode(std::span<const std::uint8_t> part);
void SetDevmodeTrayMediaCode(std::span<std::uint8_t> part, WORD code);

// "Auto" when the printer's secure-print support type lies in 2 to 7, else
// "Input"; and that value written to "$SpecifyDocName", which fails when a
// read of the store failed (the last error says why).
const char* DefaultSpecifyDocName(const PrinterDataStore& store);
[[nodiscard]] bool SetDefaultSpecifyDocName(const PrinterDataStore& store, std::span<std::uint8_t> part);

}  // namespace pscommon
