// The test plug-in pair of the host PostScript driver.
//
// Every call is written as a line into the machine's file c:\vpstest.log
// ("ui.GetInfo 1", "ps.Command 101", ...), so that a test reads the order
// without loading the module. Machine facts steer it:
//   vpstest.hide     "0": HideStandardUI refuses
//   vpstest.items    number of items CommonUIProp adds (default 1)
//   vpstest.set      a "feature option" pair the user-interface plug-in sets
//                    through the host at the sheet's INIT
//   vpstest.keep     "1": DllCanUnloadNow answers S_FALSE
//   vpstest.v1       "1": the objects answer only the first interfaces
//                    (IPrintOemUI, IPrintOemPS)
//   vpstest.fail     name of a call that answers E_FAIL ("EnablePDEV", ...);
//                    "DocumentEvent": a DC's first event answers failure
//   vpstest.turn     "1": each page is turned by half on its paper in its setup
#pragma once

#include <atomic>
#include <string>

#include "vplat/com/object.h"
#include "vplat/pshost/oem_ps.h"
#include "vplat/pshost/oem_ui.h"
#include "vplat/pshost/plugin_ids.h"

namespace vpstest {

void note(const std::string& line);
std::string fact(const char* name);
bool failing(const char* call);
std::string hr_text(HRESULT hr);

// Live objects of the module and server locks; DllCanUnloadNow counts both.
extern std::atomic<long> g_objects;
extern std::atomic<long> g_locks;

// The plug-in's private DEVMODE part: the header and one value.
struct TestDevmode {
  OEM_DMEXTRAHEADER header;
  DWORD value;
};
constexpr DWORD kSignature = 0x54534554;  // "TEST"
constexpr DWORD kDefaultValue = 7;
HRESULT devmode(const char* who, DWORD mode, POEMDMPARAM param);
// GetInfo: the signature, the interface version 0x10000 and the version 1.
HRESULT info(const char* who, DWORD mode, PVOID buffer, DWORD size, PDWORD needed);

IUnknown* make_ui();
IUnknown* make_render();

}  // namespace vpstest
