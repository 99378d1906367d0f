// vorldata's functions for outside tools that read or change a printer's
// settings without the driver's user interface. A setting is named by a
// function id of their own, which a fixed map turns into a setting id; the
// settings buffers come from a context record that the tool owns. Texts are
// exchanged in the system code page; the secret texts of function ids
// 0x9001-0x9008 are stored in their encoded form and cannot be read back.
// No file of the package calls these functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vplat/devmode.h"
#include "vplat/types.h"

// The tool's context record. vorldata reads only the name (for
// DMA_GetUserSettingInfo) and the two buffer pointers.
struct DmaContext {
  BYTE unused[264];
  // Zero-terminated, in the system code page; a name without its terminator
  // inside the field is refused.
  CHAR name[264];
  // The 1532-byte DEVMODE with the 3836-byte settings extension behind it.
  void* devmode;
  // The printer's 4472-byte settings record.
  void* printer_data;
};
static_assert(offsetof(DmaContext, name) == 264);
static_assert(offsetof(DmaContext, devmode) == 528);
static_assert(offsetof(DmaContext, printer_data) == 536);
static_assert(sizeof(DmaContext) == 544);

// Results of the DMA_ functions.
inline constexpr int kDmaOk = 1;
inline constexpr int kDmaUnknownFunction = -1;
inline constexpr int kDmaIsText = -2;          // use the string functions
inline constexpr int kDmaWrongKind = -3;       // not a text / not a LOGFONT
inline constexpr int kDmaBufferTooSmall = -5;  // also the answer of a size query
inline constexpr int kDmaInputTooLong = -6;
inline constexpr int kDmaIsLogFont = -7;
inline constexpr int kDmaFailed = -10;

// The size of the per-user record the user-setting functions exchange.
inline constexpr DWORD kDmaUserSettingInfoBytes = 980;

// Entry point types and names, as a tool binds them.
using PFN_DMA_GetValue = int (*)(const DmaContext* context, int function_id, DWORD* value);
using PFN_DMA_SetValue = int (*)(const DmaContext* context, int function_id, int value);
using PFN_DMA_GetStringData = int (*)(const DmaContext* context, WORD function_id, CHAR* buffer, DWORD* length);
using PFN_DMA_SetStringData = int (*)(const DmaContext* context, WORD function_id, const CHAR* text,
                                      DWORD length);
using PFN_DMA_GetLogFontData = int (*)(const DmaContext* context, int function_id, LOGFONTA* font, DWORD* size);
using PFN_DMA_SetLogFontData = int (*)(const DmaContext* context, int function_id, const LOGFONTA* font,
                                       DWORD size);
using PFN_DMA_GetUserSettingInfo = int (*)(const DmaContext* context, WCHAR* record, DWORD* length);
using PFN_DMA_SetUserSettingInfo = int (*)(const DmaContext* context, const void* record);

inline constexpr const char* kDmaToolEntryNames[] = {
    "DMA_GetValue",       "DMA_SetValue",       "DMA_GetStringData",       "DMA_SetStringData",
    "DMA_GetLogFontData", "DMA_SetLogFontData", "DMA_GetUserSettingInfo", "DMA_SetUserSettingInfo",
};
