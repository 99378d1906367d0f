// The recorder's user-interface DLL: answers the document events, writes
// each into the recorder's log, and does what machine facts ask of it:
//   vrui.copies    at CREATEDCPRE answer a DEVMODE of its own with these copies
//   vrui.escape    1: at STARTDOCPOST send escape 0x7F00 on the DC
//   vrui.overlay   1: at ENDPAGE draw the text "overlay" on the DC
//   vrui.extra     1: at ENDDOC start and end one more page
//   vrui.fail      an event name (for example "STARTDOC") answered with -1
#include <cstdlib>
#include <cstring>
#include <string>

#include "vplat/gdi.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

// Answers the print system's document events and lets a test steer the answers through machine
// facts. DrvDocumentEvent writes one line for each event, with its name from name_of, then answers
// failure if vrui.fail holds that name, and otherwise does the extra work asked for. Its lines go
// through note into the driver's log, so both modules' lines stand there in the order they
// happened. The names returned here are also the values vrui.fail is compared with.
const char* name_of(int code) {
  switch (code) {
    case DOCUMENTEVENT_CREATEDCPRE: return "CREATEDCPRE";
    case DOCUMENTEVENT_CREATEDCPOST: return "CREATEDCPOST";
    case DOCUMENTEVENT_RESETDCPRE: return "RESETDCPRE";
    case DOCUMENTEVENT_RESETDCPOST: return "RESETDCPOST";
    case DOCUMENTEVENT_STARTDOC: return "STARTDOC";
    case DOCUMENTEVENT_STARTPAGE: return "STARTPAGE";
    case DOCUMENTEVENT_ENDPAGE: return "ENDPAGE";
    case DOCUMENTEVENT_ENDDOC: return "ENDDOC";
    case DOCUMENTEVENT_ABORTDOC: return "ABORTDOC";
    case DOCUMENTEVENT_DELETEDC: return "DELETEDC";
    case DOCUMENTEVENT_ESCAPE: return "ESCAPE";
    case DOCUMENTEVENT_ENDDOCPOST: return "ENDDOCPOST";
    case DOCUMENTEVENT_STARTDOCPOST: return "STARTDOCPOST";
    default: return "OTHER";
  }
}

// Finds vrec_note by name at each call instead of linking to it. While vrecord.dll is not loaded
// the line is dropped.
void note(const std::string& line) {
  HMODULE gfx = GetModuleHandleW(u"vrecord.dll");
  auto write = gfx ? reinterpret_cast<void (*)(const char*)>(GetProcAddress(gfx, "vrec_note")) : nullptr;
  if (write) write(line.c_str());
}

std::string fact(const char* name) { return vplat::machine_fact(name).value_or(""); }

}  // namespace

VPLAT_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG, PVOID pvOut) {
  std::string line = std::string("DrvDocumentEvent ") + name_of(iEsc) + (hdc ? " dc" : " nodc") +
                     (hPrinter ? "" : " noprinter");
  if (iEsc == DOCUMENTEVENT_ESCAPE && pvIn && cbIn >= sizeof(DOCEVENT_ESCAPE))
    line += " code=" + std::to_string(static_cast<DOCEVENT_ESCAPE*>(pvIn)->iEscape);
  if (iEsc == DOCUMENTEVENT_STARTDOCPOST && pvIn) line += " job=" + std::to_string(*static_cast<LONG*>(pvIn));
  if (iEsc == DOCUMENTEVENT_STARTDOC && pvIn) {
    // The input is the address of a DOCINFOW pointer, so it takes two steps to reach the
    // structure, and the inner pointer may be null.
    const DOCINFOW* di = *static_cast<const DOCINFOW* const*>(pvIn);
    line += di ? " docinfo" : " nodocinfo";
  }
  note(line);
  // Tested after logging and before any action, so a failed event is still recorded but does
  // nothing else. An absent fact reads as empty and matches no name.
  if (fact("vrui.fail") == name_of(iEsc)) return DOCUMENTEVENT_FAILURE;
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      const std::string copies = fact("vrui.copies");
      auto* pre = static_cast<DOCEVENT_CREATEDCPRE*>(pvIn);
      if (!copies.empty() && pre && pre->pdm && pvOut) {
        // The driver's private bytes follow the public part, so both sizes are needed to copy the
        // whole DEVMODE.
        const std::size_t size = pre->pdm->dmSize + pre->pdm->dmDriverExtra;
        auto* dm = static_cast<DEVMODEW*>(std::malloc(size));
        std::memcpy(dm, pre->pdm, size);
        dm->dmCopies = static_cast<SHORT>(std::atoi(copies.c_str()));
        *static_cast<DEVMODEW**>(pvOut) = dm;
      }
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_CREATEDCPOST:
      // Frees the DEVMODE allocated at CREATEDCPRE, so the two events form a pair on the same
      // allocator. Freeing a null pointer does nothing.
      if (pvIn) std::free(*static_cast<DEVMODEW**>(pvIn));
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOCPOST:
      if (fact("vrui.escape") == "1") {
        // Four bytes go in and eight zeroed ones wait, so the echoed "job!" is still terminated
        // when it is logged.
        char out[8] = {};
        const int r = ExtEscape(hdc, 0x7F00, 4, "job!", sizeof out, out);
        note("vrui escape answered " + std::to_string(r) + " " + out);
      }
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDPAGE:
      if (fact("vrui.overlay") == "1") {
        const BOOL ok = TextOutW(hdc, 10, 10, u"overlay", 7);
        note(std::string("vrui overlay ") + (ok ? "drawn" : "failed"));
      }
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDDOC:
      if (fact("vrui.extra") == "1") {
        const int a = StartPage(hdc);
        const int b = EndPage(hdc);
        note("vrui extra page " + std::to_string(a) + " " + std::to_string(b));
      }
      return DOCUMENTEVENT_SUCCESS;
    default:
      return DOCUMENTEVENT_SUCCESS;
  }
}
