// A small graphics DLL for the tests: it answers the engine like a printer
// driver and writes a line for every call it gets, with the contents of the
// engine objects it was handed, into its log and into the spool job.
//
// Options are machine facts read when a PDEV is made:
//   vrec.hooks        drawing calls hooked on the device surface (default 0x24EB)
//   vrec.fonts        device fonts offered: 0 or 1 ("VRec Mono", default 1)
//   vrec.glyph_art    1: glyph bitmaps drawn as rows of '#' and '.' in the log
//   vrec.dpi          resolution (default 300)
//   vrec.fail         name of a DDI call that answers failure
#pragma once

#include <cstdarg>
#include <string>

#include "vplat/ddi.h"
#include "vplat/windows.h"

namespace vrec {

// The recorder's PDEV.
struct Pdev {
  char tag[4] = {'V', 'R', 'E', 'C'};
  HDEV hdev = nullptr;
  HANDLE printer = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  FLONG hooks = 0x24EB;
  ULONG fonts = 1;
  bool glyph_art = false;
  std::string fail;
  LONG dpi = 300;
  SIZEL printable{0, 0};
  bool in_doc = false;
  std::string settings;  // the DEVMODE's job settings, told again at DrvStartDoc
};

Pdev* pdev_of(DHPDEV d);
Pdev* pdev_of(SURFOBJ* so);
// Whether the option vrec.fail names this call.
bool failing(const Pdev* p, const char* call);

// Appends a line to the log (and to the spool job while a document is open).
void note(Pdev* p, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
std::string vformat(const char* fmt, va_list ap);
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Descriptions of engine objects for the log.
std::string fix(FIX v);
std::string rect(const RECTL& r);
std::string clip_of(CLIPOBJ* pco);
void clip_details(Pdev* p, CLIPOBJ* pco);
std::string brush_of(BRUSHOBJ* pbo);
void path_details(Pdev* p, PATHOBJ* ppo);
std::string surface_of(SURFOBJ* so);
std::string utf8(const WCHAR* s, std::size_t n);

}  // namespace vrec
