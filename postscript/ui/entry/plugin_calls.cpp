// GetInfo and DevMode.
#include "entry/plugin_calls.h"

#include <cstring>
#include <span>

#include "entry/printer_setup.h"
#include "pscommon/devmode/private_devmode.h"

namespace tamsui {

// Ties the DWORD given to the host to the byte signature of the private DEVMODE part, lowest byte
// first: 0x54574D51 stands for the bytes 51 4D 57 54. Changing one without the other stops the
// build.
static_assert(kPluginSignature == (static_cast<DWORD>(pscommon::kPrivateSignature[0]) |
                                   static_cast<DWORD>(pscommon::kPrivateSignature[1]) << 8 |
                                   static_cast<DWORD>(pscommon::kPrivateSignature[2]) << 16 |
                                   static_cast<DWORD>(pscommon::kPrivateSignature[3]) << 24));

bool GetPluginInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (mode < OEMGI_GETSIGNATURE || mode > OEMGI_GETVERSION) {
    if (needed) *needed = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (buffer && needed && IsBadWritePtr(buffer, size)) {
    *needed = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Set before the size check, so a host may call with a null buffer, learn that 4 bytes are
  // needed from the failed call, and call again.
  if (needed) *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  // The range check above leaves three modes, so the last branch can only be OEMGI_GETVERSION.
  const DWORD answer = mode == OEMGI_GETSIGNATURE ? kPluginSignature
                       : mode == OEMGI_GETINTERFACEVERSION ? kInterfaceVersion
                                                           : kPluginVersion;
  std::memcpy(buffer, &answer, sizeof answer);
  return true;
}

bool HandleDevModeCall(DWORD mode, OEMDMPARAM* param) {
  if (!param || mode < OEMDM_SIZE || mode > OEMDM_MERGE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The size query needs no output block, so it is answered before pOEMDMOut is checked. It writes
  // cbBufSize, the field the other modes read as the output's length.
  if (mode == OEMDM_SIZE) return pscommon::GetPrivateDevmodeSize(&param->cbBufSize);
  if (!param->pOEMDMOut) return false;
  const std::span<std::uint8_t> out(static_cast<std::uint8_t*>(param->pOEMDMOut), param->cbBufSize);
  switch (mode) {
    case OEMDM_DEFAULT:
      // The order matters: the printer's values are written into a part that already holds the
      // library's defaults, and a failed first step skips the second.
      return pscommon::InitPrivateDevmode(out) && InitPrivateDevmodeForPrinter(param->hPrinter, out);
    case OEMDM_CONVERT:
    case OEMDM_MERGE: {
      // The input may be an older, larger layout than the output.
      const std::span<const std::uint8_t> input = pscommon::DevModeCallInput(*param);
      return mode == OEMDM_CONVERT ? pscommon::ConvertPrivateDevmode(out, input)
                                   : pscommon::MergePrivateDevmode(out, input);
    }
    default: return false;
  }
}

}  // namespace tamsui
