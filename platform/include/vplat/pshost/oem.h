// What both kinds of plug-in share with the host PostScript driver: the
// plug-in's private DEVMODE part and the DevMode call over it, GetInfo, and
// the host's answers about features, options and attributes.
#pragma once

#include "vplat/devmode.h"
#include "vplat/types.h"

// GetInfo modes.
constexpr DWORD OEMGI_GETSIGNATURE = 1;
constexpr DWORD OEMGI_GETINTERFACEVERSION = 2;
constexpr DWORD OEMGI_GETVERSION = 3;

// DevMode modes: the size of the plug-in's part, its defaults, conversion
// of an older part, and merging a caller's part into a valid one.
constexpr DWORD OEMDM_SIZE = 1;
constexpr DWORD OEMDM_DEFAULT = 2;
constexpr DWORD OEMDM_CONVERT = 3;
constexpr DWORD OEMDM_MERGE = 4;

// The DevMode call's record. The host lays the DEVMODE out as the public
// part, its own part, then each plug-in's part in plug-in order;
// pOEMDMIn/pOEMDMOut point at this plug-in's part of the input and output.
struct OEMDMPARAM {
  DWORD cbSize;
  PVOID pdriverobj;
  HANDLE hPrinter;
  HANDLE hModule;
  PDEVMODEW pPublicDMIn;
  PDEVMODEW pPublicDMOut;
  PVOID pOEMDMIn;
  PVOID pOEMDMOut;
  DWORD cbBufSize;
};
using POEMDMPARAM = OEMDMPARAM*;

// The first bytes of every plug-in's private part: its size, signature and
// version, so that a part can be found again in a DEVMODE.
struct OEM_DMEXTRAHEADER {
  DWORD dwSize;
  DWORD dwSignature;
  DWORD dwVersion;
};
static_assert(sizeof(OEM_DMEXTRAHEADER) == 12);

// Data types of the attribute answers.
enum ATTRIBUTE_DATA_TYPE : DWORD {
  kADT_UNKNOWN = 0,
  kADT_BOOL = 1,
  kADT_INT = 2,
  kADT_LONG = 3,
  kADT_DWORD = 4,
  kADT_ASCII = 5,
  kADT_UNICODE = 6,
  kADT_BINARY = 7,
  kADT_SIZE = 8,
  kADT_RECT = 9,
  kADT_CUSTOMSIZEPARAMS = 10,
};

// One range of the custom page size ("ParamCustomPageSize"): the order of
// the value on the stack and its smallest and largest value, micrometres for
// lengths. Five of them: width, height, width offset, height offset, feed
// direction.
struct CUSTOMSIZEPARAM {
  LONG dwOrder;
  LONG lMinVal;
  LONG lMaxVal;
};
static_assert(sizeof(CUSTOMSIZEPARAM) == 12);

constexpr int CUSTOMPARAM_WIDTH = 0;
constexpr int CUSTOMPARAM_HEIGHT = 1;
constexpr int CUSTOMPARAM_WIDTHOFFSET = 2;
constexpr int CUSTOMPARAM_HEIGHTOFFSET = 3;
constexpr int CUSTOMPARAM_ORIENTATION = 4;
constexpr int CUSTOMPARAM_MAX = 5;

// SetOptions: keep a conflict the new options make, or let the host resolve it.
constexpr DWORD SETOPTIONS_FLAG_RESOLVE_CONFLICT = 0x00000001;
constexpr DWORD SETOPTIONS_FLAG_KEEP_CONFLICT = 0x00000002;
// SetOptions results.
constexpr DWORD SETOPTIONS_RESULT_NO_CONFLICT = 0;
constexpr DWORD SETOPTIONS_RESULT_CONFLICT_RESOLVED = 1;
constexpr DWORD SETOPTIONS_RESULT_CONFLICT_REMAINED = 2;
